#include "platform/store/Edit.h"

#include <algorithm>
#include <bit>

namespace zcsin {

namespace {

/// The places of an array that are not taken yet, as a Fenwick tree.
class FreePlaces {
public:
    explicit FreePlaces(u32 count) : m_Free(count + 1)
    {
        for (u32 node = 1; node <= count; ++node)
            m_Free[node] = node & -node;
    }

    /// Takes the free place that has `rank` free places before it.
    u32 Take(u32 rank)
    {
        u32 place = 0;
        for (u32 span = std::bit_floor(m_Free.size()); span != 0; span /= 2) {
            if (place + span >= m_Free.size())
                continue;
            if (u32& free = m_Free[place + span]; free > rank) {
                --free;
            } else {
                rank -= free;
                place += span;
            }
        }
        return place;
    }

private:
    std::vector<u32> m_Free;
};

} // namespace

void Edit::Replace(Value value, Step step)
{
    m_Value = std::move(value);
    m_Step = step;
    m_Insertions.clear();
}

void Edit::Insert(u32 position, const zcsID& child, Step step)
{
    m_Insertions.push_back({position, child, step});
}

Value Edit::Finish(const Removals& removals)
{
    const auto isRemoved = [&](const zcsID& id, Step madeAt) {
        const auto removal = removals.find(id);
        return removal != removals.end() && removal->second > madeAt;
    };
    const auto isStale = [&](const _zcsReference& reference) { return isRemoved(reference.id, m_Step); };

    const std::span<const _zcsReference> old = ReferencesIn(m_Value.get());
    if (m_Insertions.empty() && std::ranges::none_of(old, isStale))
        return m_Value;

    MarkOwn();
    if (m_Value && m_Value->type == zcsReferenceType)
        return ReferenceValue(GUID_NULL);

    // The last child stands where it was put; each earlier one counts its position over the places still free.
    std::vector<const Insertion*> inserted(Length());
    FreePlaces places(Length());
    std::for_each(m_Insertions.rbegin(), m_Insertions.rend(),
                  [&](const Insertion& insertion) { inserted[places.Take(insertion.position)] = &insertion; });

    std::vector<_zcsReference> references;
    auto nextOld = old.begin();
    for (const Insertion* insertion : inserted) {
        const _zcsReference reference = insertion ? _zcsReference{insertion->child, GUID_NULL, 0} : *nextOld++;
        if (!isRemoved(reference.id, insertion ? insertion->step : m_Step))
            references.push_back(reference);
    }
    return ReferenceArrayValue(references);
}

} // namespace zcsin
