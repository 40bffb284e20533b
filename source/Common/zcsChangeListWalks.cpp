// Playing a change list to a target, a sink, a dumper or a cascader.
#include "source/Common/zcsChangeList.h"

namespace {

constexpr AllocationSite kCascadeAddedSite{kChangeListFile, 431};
constexpr AllocationSite kCascadeRemovedSite{kChangeListFile, 439};
constexpr AllocationSite kCascadeModifiedSite{kChangeListFile, 451};

/// Where applying a section differs from applying the composites.
struct ApplyRules {
    const char* signature;
    GrowthSite site;
    bool alwaysRollsBack; ///< even after ZCS_E_NO_ROLLBACK
};

constexpr ApplyRules kSectionRules{
    "HRESULT CzcsChangeList::ApplyChanges(const std::map<zcsID, CzcsChange*, std::less<zcsID>, std::allocator<std::pair<const zcsID, CzcsChange*> > >&, IzcsChangeTarget*)",
    {kChangeListFile, 1299},
    false,
};

constexpr ApplyRules kCompositeRules{
    "HRESULT CzcsChangeList::ApplyChanges(const std::list<CzcsChange*, std::allocator<CzcsChange*> >&, IzcsChangeTarget*)",
    {kChangeListFile, 1341},
    true,
};

/// The result of the last record applied. After a failure those before it are reverted, newest first.
template <typename Records>
HRESULT ApplyOrRollBack(const Records& records, IzcsChangeTarget* target, const ApplyRules& rules)
{
    // Lives outside the lambda so that the rollback below still knows how far the run got when an
    // exception ended it. It points at the first record not yet applied.
    auto appliedEnd = records.begin();
    const HRESULT result = CatchOutOfMemory(rules.signature, [&] {
        HRESULT last = S_OK;
        while (appliedEnd != records.end()) {
            last = RecordOf(*appliedEnd).ApplyChange(target);
            ZCS_RETURN_IF_FAILED(last);
            // Moves on before the fault site is passed, so that a failure there finds the record
            // just applied among those to be reverted.
            ++appliedEnd;
            rules.site.Pass();
        }
        return last;
    });

    // With records A, B and C and a failure in C, appliedEnd rests on C, so B and then A are
    // reverted and C is not. The results of these reverts are dropped; the caller gets the first
    // failure.
    if (FAILED(result) && (rules.alwaysRollsBack || result != ZCS_E_NO_ROLLBACK)) {
        while (appliedEnd != records.begin())
            RecordOf(*--appliedEnd).RevertChange(target);
    }
    return result;
}

// Unlike the rollback above, this stops at the first record that cannot be reverted and answers
// with that failure.
template <typename Records>
HRESULT RevertFromLast(const Records& records, IzcsChangeTarget* target)
{
    return VisitRecords(records.rbegin(), records.rend(),
                        [&](CzcsChange& record) { return record.RevertChange(target); });
}

/// One element for each record; null for an empty section.
template <typename Record, typename Transform>
auto ToArray(const ChangeSection<Record>& section, const AllocationSite& site, Transform transform)
{
    using Element = std::invoke_result_t<Transform, Record&>;
    // An empty section allocates nothing, and the transform below then writes nothing through the
    // null pointer.
    AllocPtr<Element> array = section.empty() ? AllocPtr<Element>() : site.Alloc<Element>(section.size());
    std::ranges::transform(section, array.Get(), [&](const auto& entry) { return transform(RecordOf(entry)); });
    return array;
}

} // namespace

struct CzcsChangeList::XTransformChangeToModify {
    zcsModification operator()(CzcsModifyObjectChange& record) const
    {
        return {record.GetObject(), record.Count(), record.Attributes(), record.NewValues()};
    }
};

// EndChanges gets the result of ApplyRecords even when that is a failure, and its own answer is
// the result of the call. It is not reached when BeginChanges fails. A clean list answers S_FALSE
// without touching the target.
HRESULT CzcsChangeList::ApplyChanges(IzcsChangeTarget* target)
{
    const std::scoped_lock guard(m_Lock);
    if (IsDirty() != S_OK)
        return S_FALSE;

    ZCS_RETURN_IF_FAILED(target->BeginChanges());
    return target->EndChanges(ApplyRecords(target));
}

// Objects are added before any are modified, and removed only after that. Each call rolls back its
// own section alone, and the first failure keeps the later sections from running.
HRESULT CzcsChangeList::ApplyRecords(IzcsChangeTarget* target)
{
    ZCS_RETURN_IF_FAILED(ApplyOrRollBack(m_Added, target, kSectionRules));
    ZCS_RETURN_IF_FAILED(ApplyOrRollBack(m_AddedChildren, target, kSectionRules));
    // Must come before m_Modified is applied, because a modification hands its removed mark to the
    // target in ApplyChange.
    MarkRemovedObjects();
    ZCS_RETURN_IF_FAILED(ApplyOrRollBack(m_Modified, target, kSectionRules));
    ZCS_RETURN_IF_FAILED(ApplyOrRollBack(m_Removed, target, kSectionRules));
    return ApplyOrRollBack(m_Composites, target, kCompositeRules);
}

void CzcsChangeList::MarkRemovedObjects()
{
    for (const auto& [id, removal] : m_Removed) {
        if (CzcsModifyObjectChange* modification = m_Modified.Find(id))
            modification->SetObjectRemoved();
    }
}

// Counts through nested lists too. A list with 2 added children that nests one with 3, which nests
// one with 1, answers 6. Each level takes its own lock.
std::size_t CzcsChangeList::CountAddedChildren()
{
    const std::scoped_lock guard(m_Lock);
    std::size_t count = m_AddedChildren.size();
    for (const auto& composite : m_Composites) {
        // The lists that a saved list nests are loaded as lists of this class.
        if (auto* nested = dynamic_cast<CzcsChangeList*>(composite->GetChangeList()))
            count += nested->CountAddedChildren();
    }
    return count;
}

// Composites were applied last and so are reverted first; additions go last, after the
// modifications made to them. The first failure ends the call.
HRESULT CzcsChangeList::RevertChanges(IzcsChangeTarget* target)
{
    const std::scoped_lock guard(m_Lock);
    if (IsDirty() != S_OK)
        return S_FALSE;

    ZCS_RETURN_IF_FAILED(RevertFromLast(m_Composites, target));
    ZCS_RETURN_IF_FAILED(RevertFromLast(m_Removed, target));
    ZCS_RETURN_IF_FAILED(RevertFromLast(m_Modified, target));
    return RevertFromLast(m_Added, target);
}

HRESULT CzcsChangeList::NotifyChanges(IzcsChangeNotify* sink)
{
    const std::scoped_lock guard(m_Lock);
    if (IsDirty() != S_OK)
        return S_FALSE;

    const auto notify = [&](CzcsChange& record) { return record.NotifyChange(sink); };
    sink->NotifyBeginChange(m_Source.id);
    // The results of these walks are dropped. A record that fails ends the walk of its own section
    // only; the later sections and NotifyEndChange still follow.
    VisitRecords(m_Added, notify);
    VisitRecords(m_AddedChildren, notify);
    VisitRecords(m_Modified, notify);
    VisitRecords(m_Removed, notify);
    VisitRecords(m_Composites, notify);
    sink->NotifyEndChange(m_Source.id);
    return S_OK;
}

// EndDump is called even when BeginDump failed, and then gets that failure. A clean list is not
// turned away, so it gives a begin and an end with nothing between.
HRESULT CzcsChangeList::DumpChanges(IzcsChangeDumper* dumper)
{
    const HRESULT begun = dumper->BeginDump();
    return dumper->EndDump(FAILED(begun) ? begun : DumpRecords(dumper));
}

HRESULT CzcsChangeList::DumpRecords(IzcsChangeDumper* dumper)
{
    const auto dump = [&](CzcsChange& record) { return record.DumpChange(m_Source, dumper); };
    ZCS_RETURN_IF_FAILED(VisitRecords(m_Added, dump));
    ZCS_RETURN_IF_FAILED(VisitRecords(m_Modified, dump));
    ZCS_RETURN_IF_FAILED(VisitRecords(m_Removed, dump));
    return VisitRecords(m_Composites, dump);
}

HRESULT CzcsChangeList::CascadeChanges(IzcsChangeCascader* cascader, IzcsChangeList** followOn)
{
    const std::scoped_lock guard(m_Lock);
    if (IsDirty() != S_OK)
        return S_FALSE;

    return CatchOutOfMemory(
        "virtual HRESULT CzcsChangeList::CascadeChanges(IzcsChangeCascader*, IzcsChangeList**)", [&] {
            const auto objectOf = [](CzcsChange& record) { return record.GetObject(); };
            // The arrays are complete before the cascader is called, so running out of memory here
            // leaves it uncalled. They last only until the lambda returns.
            const auto added = ToArray(m_Added, kCascadeAddedSite, objectOf);
            const auto removed = ToArray(m_Removed, kCascadeRemovedSite, objectOf);
            const auto modified = ToArray(m_Modified, kCascadeModifiedSite, XTransformChangeToModify());

            const HRESULT result = cascader->Cascade(m_Source, m_Added.size(), added.Get(), m_Removed.size(),
                                                     removed.Get(), m_Modified.size(), modified.Get(), followOn);
            ZCS_RETURN_IF_FAILED(result);
            ZCS_RETURN_IF_FAILED(CascadeComposites(cascader, followOn ? *followOn : nullptr));
            return result;
        });
}

// Each composite's list cascades into a follow-on list of its own, which is then appended to the
// outer one.
HRESULT CzcsChangeList::CascadeComposites(IzcsChangeCascader* cascader, IzcsChangeList* followOn)
{
    return VisitRecords(m_Composites, [&](CzcsChange& record) {
        RefPtr<IzcsChangeList> nested;
        ZCS_RETURN_IF_FAILED(record.CascadeChange(m_Source, cascader, nested.Out()));
        // Tested before followOn, so that a caller without a follow-on list gets E_UNEXPECTED only
        // when a nested cascade has changes to hand over.
        if (!nested || nested->IsDirty() != S_OK)
            return S_OK;
        if (!followOn)
            return E_UNEXPECTED;
        followOn->AppendChanges(nested.Get());
        return S_OK;
    });
}
