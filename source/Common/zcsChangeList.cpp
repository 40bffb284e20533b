// A change list's source and state, and the questions that it answers.
#include "source/Common/zcsChangeList.h"

#include "source/Common/zcsEnumObjectSequence.h"

#include <unordered_set>

namespace {

constexpr GrowthSite kDirtyAddedSite{kChangeListFile, 578};
constexpr GrowthSite kDirtyChildSite{kChangeListFile, 583};
constexpr GrowthSite kDirtyModifiedSite{kChangeListFile, 599};
constexpr AllocationSite kEnumeratorSite{kChangeListFile, 611};
constexpr AllocationSite kGroupNameSite{kChangeListFile, 833};

using Objects = ku::qlb::Vector<IzcsObject*>;

// A record may hold no object, so `wanted` has to cope with null, and `objects` can receive it.
template <typename Record, typename Wanted>
void Collect(const ChangeSection<Record>& section, const GrowthSite& site, Objects& objects, Wanted wanted)
{
    for (const auto& [id, record] : section) {
        if (wanted(record->GetObject())) {
            site.Pass();
            objects.push_back(record->GetObject());
        }
    }
}

} // namespace

CzcsChangeList::CzcsChangeList(u32 kind, const GUID& id, const WCHAR* name) : m_Source{kind, id, {}}
{
    SetSourceName(name);
}

HRESULT CzcsChangeList::QueryInterface(const GUID& iid, void** out)
{
    return AnswerQuery<IzcsChangeList, IzcsChangeTarget>(this, iid, out);
}

void CzcsChangeList::SetSourceName(const WCHAR* name)
{
    // Zeroing the whole array first leaves nothing of a longer earlier name behind. The loop stops
    // one short of the array, so the last unit stays zero: of 16 units, at most 15 are copied.
    std::ranges::fill(m_Source.name, 0);
    for (std::size_t i = 0; name && i + 1 < std::size(m_Source.name) && name[i]; ++i)
        m_Source.name[i] = name[i];
}

HRESULT CzcsChangeList::GetSource(_zcsChangeSource* source)
{
    *source = m_Source;
    return S_OK;
}

HRESULT CzcsChangeList::SetSource(_zcsChangeSource source)
{
    m_Source = source;
    // The name comes from the parameter, not from m_Source, because SetSourceName wipes
    // m_Source.name before it reads its argument. This pass also cuts a name that fills the array
    // without a terminator.
    SetSourceName(source.name);
    return S_OK;
}

HRESULT CzcsChangeList::GetChangeNumber(u32* number)
{
    if (!number)
        return E_POINTER;
    *number = m_ChangeNumber;
    return S_OK;
}

HRESULT CzcsChangeList::SetChangeNumber(u32 number)
{
    m_ChangeNumber = number;
    return S_OK;
}

HRESULT CzcsChangeList::GetGroupName(WCHAR** name)
{
    if (!name)
        return E_POINTER;

    return CatchOutOfMemory("virtual HRESULT CzcsChangeList::GetGroupName(wchar_t**)", [&] {
        // The extra unit is the terminator, so a list without a group name hands out an allocated
        // string of one unit, not null.
        const u32 units = ku::qlb::osdep::ViewOf(GroupName()).size() + 1;
        AllocPtr<WCHAR> copy = kGroupNameSite.Alloc<WCHAR>(units);
        std::copy_n(GroupName(), units, copy.Get());
        *name = copy.Detach();
        return S_OK;
    });
}

HRESULT CzcsChangeList::SetGroupName(const WCHAR* name)
{
    // An empty name is refused here, whereas LoadHeader may pass one to SetGroupNameOrNone, where
    // it means no group.
    if (!name || !*name)
        return E_INVALIDARG;
    SetGroupNameOrNone(name);
    return S_OK;
}

const WCHAR* CzcsChangeList::GroupName() const
{
    return m_GroupName ? m_GroupName->c_str() : u"";
}

void CzcsChangeList::SetGroupNameOrNone(const WCHAR* name)
{
    m_GroupName = name && *name ? std::make_unique<ku::qlb::String>(name) : nullptr;
}

HRESULT CzcsChangeList::Enable(BOOL enabled)
{
    const std::scoped_lock guard(m_Lock);
    m_Enabled = enabled != FALSE;
    return S_OK;
}

HRESULT CzcsChangeList::Lock(BOOL take)
{
    // The lock is recursive: each take needs its own release, from the same thread.
    if (take)
        m_Lock.lock();
    else
        m_Lock.unlock();
    return S_OK;
}

HRESULT CzcsChangeList::IsDirty()
{
    const std::scoped_lock guard(m_Lock);
    const bool clean =
        m_Added.empty() && m_AddedChildren.empty() && m_Modified.empty() && m_Removed.empty() && m_Composites.empty();
    // Both answers are success codes, so callers have to compare with S_OK. A nested list counts
    // by being there, even if it has been cleared since.
    return clean ? S_FALSE : S_OK;
}

HRESULT CzcsChangeList::ClearChanges()
{
    const std::scoped_lock guard(m_Lock);
    m_Added.clear();
    m_AddedChildren.clear();
    m_Modified.clear();
    m_Removed.clear();
    m_Composites.clear();
    return S_OK;
}

HRESULT CzcsChangeList::QueryRemovedObject(IzcsObject* object)
{
    const std::scoped_lock guard(m_Lock);
    return m_Removed.contains(IDOf(*object)) ? S_OK : S_FALSE;
}

HRESULT CzcsChangeList::QueryDirtyObject(IzcsObject* object)
{
    const std::scoped_lock guard(m_Lock);
    const zcsID id = IDOf(*object);
    // Nested lists are not searched, so an object that only they changed gets S_FALSE.
    return m_Modified.contains(id) || m_Added.contains(id) || m_AddedChildren.contains(id) ? S_OK : S_FALSE;
}

HRESULT CzcsChangeList::EnumDirtyObjects(IzcsEnumObject** objects)
{
    const std::scoped_lock guard(m_Lock);
    *objects = nullptr;
    return CatchOutOfMemory("virtual HRESULT CzcsChangeList::EnumDirtyObjects(IzcsEnumObject**)", [&] {
        Objects dirty;
        const auto every = [](IzcsObject*) { return true; };
        Collect(m_Added, kDirtyAddedSite, dirty, every);
        Collect(m_AddedChildren, kDirtyChildSite, dirty, every);

        // Only modified objects are checked against those already collected. With A and B added
        // and B and C modified, the result is A, B, C, because the insert of B reports false.
        // Modified records without an object add at most one null between them.
        std::unordered_set<IzcsObject*> seen(dirty.begin(), dirty.end());
        Collect(m_Modified, kDirtyModifiedSite, dirty, [&](IzcsObject* object) { return seen.insert(object).second; });
        // A list that holds only removals or nested lists also ends here, although IsDirty answers
        // S_OK for it.
        if (dirty.empty())
            return S_FALSE;

        kEnumeratorSite.Check();
        *objects = MakeRef<CzcsEnumObjectSequence<Objects>>(std::move(dirty)).Detach();
        return S_OK;
    });
}
