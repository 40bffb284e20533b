#include "platform/store/ObjectEnumerator.h"

#include <algorithm>

namespace zcsin {

Selection::Selection(Store& store, const std::vector<Version>& selected) : m_Store(&store), m_Places(selected.size())
{
    for (std::size_t i = 0; i < selected.size(); ++i)
        m_Places[i] = {.entry = selected[i].entry, .selection = this};
    m_Store->Objects().Select(m_Places);
}

Selection::~Selection()
{
    m_Store->Objects().Unselect(m_Places);
}

void Selection::SetKeeper(RefPtr<IzcsEnumKeeper> keeper)
{
    // The keeper that this one replaces goes after the lock.
    const auto guard = m_Store->Objects().Keeping();
    std::swap(m_Keeper, keeper);
}

u32 Selection::Left(u32 cursor) const
{
    const auto guard = m_Store->Objects().Keeping();
    return static_cast<u32>(
        std::count_if(m_Places.begin() + cursor, m_Places.end(), [](const Selected& place) { return place.entry; }));
}

std::vector<SharedEntry> Selection::Next(u32& cursor, u32 count) const
{
    std::vector<SharedEntry> entries;
    entries.reserve(std::min<std::size_t>(count, m_Places.size() - cursor));
    const auto guard = m_Store->Objects().Keeping();
    for (; cursor < m_Places.size() && entries.size() < count; ++cursor) {
        if (m_Places[cursor].entry)
            entries.push_back(m_Places[cursor].entry);
    }
    return entries;
}

bool Selection::Skip(u32& cursor, u32 count) const
{
    const auto guard = m_Store->Objects().Keeping();
    for (u32 skipped = 0; cursor < m_Places.size() && skipped < count; ++cursor)
        skipped += m_Places[cursor].entry ? 1 : 0;
    return std::any_of(m_Places.begin() + cursor, m_Places.end(), [](const Selected& place) { return place.entry; });
}

void Selection::Removed(Selected& place) noexcept
{
    if (!m_Keeper || FAILED(m_Keeper->Keep(BytesOf(*place.entry))))
        place.entry.reset();
}

HRESULT ObjectEnumerator::Create(Store& store, const std::vector<Version>& selected, IzcsEnumObject** out)
{
    if (!out)
        return E_POINTER;
    *out = MakeRef<ObjectEnumerator>(std::make_shared<Selection>(store, selected), 0).Detach();
    return S_OK;
}

HRESULT ObjectEnumerator::Next(u32 count, IzcsObject** objects, u32* fetched)
{
    const std::scoped_lock guard(m_Lock);
    if (fetched)
        *fetched = count == 0 ? m_Selection->Left(m_Cursor) : 0;
    if (count == 0 || !objects)
        return count == 0 && fetched ? S_OK : E_INVALIDARG;

    const std::vector<SharedEntry> entries = m_Selection->Next(m_Cursor, count);
    std::vector<RefPtr<IzcsObject>> handles(entries.size());
    std::ranges::transform(entries, handles.begin(),
                           [&](const SharedEntry& entry) { return m_Selection->HandleTo(entry); });
    std::ranges::transform(handles, objects, &RefPtr<IzcsObject>::Detach);
    if (fetched)
        *fetched = static_cast<u32>(handles.size());
    return handles.size() == count ? S_OK : S_FALSE;
}

HRESULT ObjectEnumerator::Skip(u32 count)
{
    const std::scoped_lock guard(m_Lock);
    return m_Selection->Skip(m_Cursor, count) ? S_OK : S_FALSE;
}

HRESULT ObjectEnumerator::Reset()
{
    const std::scoped_lock guard(m_Lock);
    m_Cursor = 0;
    return S_OK;
}

HRESULT ObjectEnumerator::Clone(IzcsEnumObject** clone)
{
    if (!clone)
        return E_POINTER;
    const std::scoped_lock guard(m_Lock);
    *clone = MakeRef<ObjectEnumerator>(m_Selection, m_Cursor).Detach();
    return S_OK;
}

HRESULT ObjectEnumerator::SetKeeper(IzcsEnumKeeper* keeper)
{
    m_Selection->SetKeeper(RefPtr<IzcsEnumKeeper>(keeper));
    return S_OK;
}

} // namespace zcsin
