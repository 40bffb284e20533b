// A change list as the sink and the target of another: merging, compacting and removing conflicts.
#include "source/Common/zcsChangeList.h"

namespace {

constexpr RecordingSites kAddSites{1127, 1131};
constexpr RecordingSites kRemoveSites{1165, 1169};
constexpr RecordingSites kModifySites{1209, 1216};

// The change number and the group name play no part, so lists that differ only in those still
// count as neighbours of one source.
bool HaveOneSource(IzcsChangeList* first, IzcsChangeList* second)
{
    _zcsChangeSource a{};
    _zcsChangeSource b{};
    first->GetSource(&a);
    second->GetSource(&b);
    return a.kind == b.kind && a.id == b.id && ku::qlb::osdep::Compare(a.name, b.name) == 0;
}

} // namespace

HRESULT CzcsChangeList::MergeChanges(IzcsChangeList* other)
{
    const std::scoped_lock guard(m_Lock);

    // NotifyChanges keeps its sink's failures to itself.
    m_MergeRanOutOfMemory = false;
    // The other list calls back into the Notify methods below, which take no lock themselves and
    // rely on the one held here. They leave a lack of memory in the flag, which is why it is reset
    // before the call and read after it.
    const HRESULT result = other->NotifyChanges(this);
    return m_MergeRanOutOfMemory ? E_OUTOFMEMORY : result;
}

template <typename Body>
HRESULT CzcsChangeList::Merge(const char* signature, Body body)
{
    const HRESULT result = CatchOutOfMemory(signature, body);
    // This also catches an E_OUTOFMEMORY that the body returns without throwing, as MergeValues
    // might.
    if (result == E_OUTOFMEMORY)
        m_MergeRanOutOfMemory = true;
    return result;
}

HRESULT CzcsChangeList::NotifyAddObjectChange(IzcsObject* object)
{
    return Merge("virtual HRESULT CzcsChangeList::NotifyAddObjectChange(IzcsObject*)",
                 [&] { return RecordAddition(object, FALSE, kAddSites); });
}

HRESULT CzcsChangeList::NotifyRemoveObjectChange(IzcsObject* object)
{
    return Merge("virtual HRESULT CzcsChangeList::NotifyRemoveObjectChange(IzcsObject*)", [&] {
        ZCS_RETURN_IF_FAILED(RecordRemoval(object, kRemoveSites));
        // Success is S_FALSE whether the removal was recorded or cancelled an addition.
        return S_FALSE;
    });
}

HRESULT CzcsChangeList::NotifyModifyObjectChange(IzcsObject* object, u32 count, const zcsAttributeID* attributes,
                                                 const _zcsValue* values)
{
    constexpr const char* kSignature =
        "virtual HRESULT CzcsChangeList::NotifyModifyObjectChange(IzcsObject*, u32, const zcsAttributeID*, const zcsValue*)";
    if (count == 0)
        return S_OK;
    return Merge(kSignature, [&] {
        if (CzcsModifyObjectChange* held = m_Modified.Find(IDOf(*object)))
            return held->MergeValues(count, attributes, values);

        auto record = kModifySites.create.New<CzcsModifyObjectChange>();
        // The record is filed only once it is complete, so a failure in either step leaves
        // m_Modified as it was.
        ZCS_RETURN_IF_FAILED(record->Init(object));
        ZCS_RETURN_IF_FAILED(record->MergeValues(count, attributes, values));
        return kModifySites.File(m_Modified, std::move(record));
    });
}

bool CzcsChangeList::MergeNeighbours()
{
    auto* composites = m_Composites.Get();
    if (!composites)
        return true;

    bool allMerged = true;
    // The last list that was kept. The pointer is borrowed from its record, which stays in
    // `composites` while later ones are erased.
    IzcsChangeList* previous = nullptr;
    for (auto record = composites->begin(); record != composites->end();) {
        const HRESULT compacted = (*record)->Compact();
        if (FAILED(compacted))
            break;
        if (compacted == S_FALSE)
            allMerged = false;

        IzcsChangeList* list = (*record)->GetChangeList();
        // Only direct neighbours merge, so the order of changes from different sources is kept.
        // Lists of sources A, A, B, A become A, B, A and the answer is false; A, A, A become one
        // list and the answer is true.
        if (!previous || !HaveOneSource(previous, list)) {
            if (previous)
                allMerged = false;
            previous = list;
            ++record;
            continue;
        }

        // A list that was appended twice has nothing to tell itself.
        if (list != previous && FAILED(previous->MergeChanges(list)))
            return false;
        record = composites->erase(record);
    }
    return allMerged;
}

HRESULT CzcsChangeList::Compact()
{
    if (!MergeNeighbours())
        return S_FALSE;
    // Only an envelope around exactly one list is unwrapped. MergeNeighbours runs first because it
    // can bring several lists down to that one.
    if (m_Source.kind != kEnvelopeSource || m_Composites.size() != 1)
        return S_OK;

    IzcsChangeList* wrapped = (*m_Composites.begin())->GetChangeList();
    if (FAILED(MergeChanges(wrapped)))
        return S_FALSE;
    // The source has to be copied before the clear, which drops the record that `wrapped` was
    // borrowed from. The change number and group name remain those of the envelope.
    wrapped->GetSource(&m_Source);
    m_Composites.clear();
    return S_OK;
}

HRESULT CzcsChangeList::RemoveConflicts(IzcsChangeList* other)
{
    // The other list replays its changes into the Do methods below, which edit the sections
    // without locking.
    const std::scoped_lock guard(m_Lock);
    return other->ApplyChanges(this);
}

HRESULT CzcsChangeList::DoAddObjectChange(zcsID, zcsID objectID, BOOL, IzcsObject**)
{
    m_Removed.erase(objectID);
    return S_FALSE;
}

HRESULT CzcsChangeList::DoRemoveObjectChange(zcsID objectID, zcsID, IzcsObject**)
{
    // The other list removes the object as well, so neither a removal nor modified values of it
    // need to stay here.
    m_Removed.erase(objectID);
    m_Modified.erase(objectID);
    return S_FALSE;
}

HRESULT CzcsChangeList::DoModifyObjectChange(zcsID objectID, zcsID, u32 count, const zcsAttributeID* attributes,
                                             const _zcsValue* newValues, _zcsValue*, u32*, IzcsObject**)
{
    m_Removed.erase(objectID);
    CzcsModifyObjectChange* held = m_Modified.Find(objectID);
    // A true answer drops the whole record; otherwise it stays with the values that it still has.
    if (held && held->RemoveConflictingValues(count, attributes, newValues))
        m_Modified.erase(objectID);
    return S_OK;
}
