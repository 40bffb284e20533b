#include "platform/store/ObjectTable.h"

#include "platform/store/Fault.h"
#include "platform/store/ObjectEnumerator.h"
#include "platform/store/Text.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <shared_mutex>

namespace zcsin {

namespace {

template <typename Key>
SharedEntry Lookup(const std::map<Key, SharedEntry>& entries, const Key& key)
{
    const auto found = entries.find(key);
    return found == entries.end() ? nullptr : found->second;
}

/// The links of the values in `state` that `other` does not share, sorted and each once.
std::vector<Link> LinksOnlyIn(const State& state, const State& other, NeoID referrer)
{
    std::vector<Link> links;
    for (const Field& field : state) {
        if (!RefersToObjects(field.value->type) || field.value == FindValue(other, field.attribute))
            continue;
        for (const _zcsReference& reference : ReferencesIn(field.value.get())) {
            if (reference.id != GUID_NULL)
                links.push_back({reference.id, referrer, field.attribute});
        }
    }
    std::ranges::sort(links);
    links.erase(std::unique(links.begin(), links.end()), links.end());
    return links;
}

/// What the heap takes for a block of `bytes`: a header beside it, a rounding up to 16 bytes, and never less than four
/// pointers. A small block costs several times its size, and a state may hold a great many of them.
constexpr std::size_t BlockBytes(std::size_t bytes)
{
    constexpr std::size_t kGrain = 16;
    return std::max(4 * sizeof(void*), (bytes + sizeof(void*) + kGrain - 1) / kGrain * kGrain);
}

/// The block that make_shared makes for one `T` and the count of its owners.
template <typename T>
constexpr std::size_t SharedBlockBytes = BlockBytes(sizeof(T) + 2 * sizeof(void*));

template <typename Element>
std::size_t ElementBytes(const zcsArray<Element>& array)
{
    return array.size() ? BlockBytes(std::size_t{array.size()} * sizeof(Element)) : 0;
}

std::size_t TextBytes(const WCHAR* text)
{
    return text ? BlockBytes((std::char_traits<WCHAR>::length(text) + 1) * sizeof(WCHAR)) : 0;
}

std::size_t PayloadBytes(const _zcsValue& value)
{
    switch (value.type) {
    case zcsStringType:
        return TextBytes(value.string);
    case zcsReferenceType:
    case zcsFastReferenceType:
        return value.reference ? BlockBytes(sizeof(_zcsReference)) : 0;
    case zcsGuidType:
        return value.guid ? BlockBytes(sizeof(GUID)) : 0;
    case zcsBlobType:
        return ElementBytes(value.blob);
    case zcsI32ArrayType:
        return ElementBytes(value.i32Array);
    case zcsU32ArrayType:
        return ElementBytes(value.u32Array);
    case zcsF64ArrayType:
        return ElementBytes(value.f64Array);
    case zcsReferenceArrayType:
        return ElementBytes(value.referenceArray);
    case zcsGuidArrayType:
        return ElementBytes(value.guidArray);
    case zcsStringArrayType: {
        std::size_t bytes = ElementBytes(value.stringArray);
        for (const WCHAR* text : value.stringArray)
            bytes += TextBytes(text);
        return bytes;
    }
    default:
        return 0;
    }
}

} // namespace

std::size_t BytesOf(const State& state)
{
    std::size_t bytes = SharedBlockBytes<State> + (state.capacity() ? BlockBytes(state.capacity() * sizeof(Field)) : 0);
    for (const Field& field : state)
        bytes += field.value ? SharedBlockBytes<OwnedValue> + PayloadBytes(*field.value) : 0;
    return bytes;
}

std::size_t BytesOf(const Entry& entry)
{
    return SharedBlockBytes<Entry> + BytesOf(*entry.state);
}

ObjectTable::Batch::Batch(std::vector<Revision> revisions) : m_Revisions(std::move(revisions))
{
    for (const Revision& revision : m_Revisions) {
        if (revision.kind == Revision::kAdded) {
            m_ByID.emplace(revision.entry->id, revision.entry);
            m_ByNumber.emplace_hint(m_ByNumber.end(), revision.entry->number, revision.entry);
        }
        Relink(revision);
    }
}

void ObjectTable::Batch::Relink(const Revision& revision)
{
    const State none;
    const State& before = *revision.entry->state;
    const State& after = revision.state ? *revision.state : none;
    const std::vector<Link> oldLinks = LinksOnlyIn(before, after, revision.entry->number);
    const std::vector<Link> newLinks = LinksOnlyIn(after, before, revision.entry->number);
    std::ranges::set_difference(oldLinks, newLinks, std::back_inserter(m_OldLinks));
    std::ranges::set_difference(newLinks, oldLinks, std::inserter(m_NewLinks, m_NewLinks.end()));
}

SharedEntry ObjectTable::Find(const zcsID& id) const
{
    const std::shared_lock guard(m_Lock);
    return Lookup(m_ByID, id);
}

SharedEntry ObjectTable::Find(NeoID number) const
{
    const std::shared_lock guard(m_Lock);
    return Lookup(m_ByNumber, number);
}

SharedState ObjectTable::StateOf(const Entry& entry) const
{
    const std::shared_lock guard(m_Lock);
    return entry.state;
}

std::vector<Version> ObjectTable::FindAll(std::span<const zcsID> ids) const
{
    std::vector<Version> versions;
    versions.reserve(ids.size());
    const std::shared_lock guard(m_Lock);
    for (const zcsID& id : ids) {
        const SharedEntry entry = Lookup(m_ByID, id);
        versions.push_back({entry, entry ? entry->state : nullptr});
    }
    return versions;
}

std::vector<Version> ObjectTable::OfClass(const zcsID& classID) const
{
    std::vector<Version> versions;
    const std::shared_lock guard(m_Lock);
    if (classID == GUID_NULL)
        versions.reserve(m_ByID.size());
    for (const auto& [id, entry] : m_ByID) {
        if (entry->objectClass.AnswersTo(classID))
            versions.push_back({entry, entry->state});
    }
    return versions;
}

std::size_t ObjectTable::Count() const
{
    const std::shared_lock guard(m_Lock);
    return m_ByID.size();
}

std::vector<SharedEntry> ObjectTable::Targets(const Entry& entry, zcsAttributeID attribute) const
{
    std::vector<SharedEntry> targets;
    const std::shared_lock guard(m_Lock);
    for (const _zcsReference& reference : ReferencesIn(FindValue(*entry.state, attribute).get()))
        targets.push_back(Lookup(m_ByID, reference.id));
    return targets;
}

std::vector<Link> ObjectTable::LinksTo(const zcsID& target) const
{
    const auto first = m_Links.lower_bound({target, 0, 0});
    return {first, std::find_if(first, m_Links.end(), [&](const Link& link) { return link.target != target; })};
}

void ObjectTable::Publish(Batch batch) noexcept
{
    for (const Link& link : batch.m_OldLinks)
        m_Links.erase(link);
    m_Links.merge(batch.m_NewLinks);

    // The old states go into the batch, and are freed with it when the readers are running again.
    {
        const std::scoped_lock guard(m_Lock);
        for (Revision& revision : batch.m_Revisions) {
            if (revision.kind == Revision::kRemoved) {
                m_ByID.erase(revision.entry->id);
                m_ByNumber.erase(revision.entry->number);
            } else {
                revision.entry->state.swap(revision.state);
            }
        }
        m_ByID.merge(batch.m_ByID);
        m_ByNumber.merge(batch.m_ByNumber);
    }

    // The batch still holds each removed entry, so none is freed under the keeping lock.
    for (const Revision& revision : batch.m_Revisions) {
        if (revision.kind == Revision::kRemoved)
            HandOver(*revision.entry);
    }
}

void ObjectTable::HandOver(Entry& removed) const noexcept
{
    const std::scoped_lock guard(m_KeepLock);
    removed.removed = true;
    for (Selected* place = std::exchange(removed.selectedBy, nullptr); place;) {
        Selected& kept = *place;
        place = std::exchange(kept.next, nullptr);
        kept.previous = nullptr;
        kept.selection->Removed(kept);
    }
}

void ObjectTable::Select(std::span<Selected> places) const
{
    const std::scoped_lock guard(m_KeepLock);
    for (Selected& place : places) {
        if (!place.entry)
            continue;
        if (place.entry->removed) {
            place.entry.reset();
            continue;
        }
        place.next = std::exchange(place.entry->selectedBy, &place);
        if (place.next)
            place.next->previous = &place;
    }
}

void ObjectTable::Unselect(std::span<Selected> places) const noexcept
{
    const std::scoped_lock guard(m_KeepLock);
    for (Selected& place : places) {
        if (place.previous)
            place.previous->next = place.next;
        else if (place.entry && place.entry->selectedBy == &place)
            place.entry->selectedBy = place.next;
        if (place.next)
            place.next->previous = place.previous;
        place.previous = place.next = nullptr;
    }
}

void ObjectTable::Restore(const std::vector<Version>& objects)
{
    std::vector<Revision> revisions;
    revisions.reserve(objects.size());
    for (const Version& object : objects)
        revisions.push_back({Revision::kAdded, object.entry, object.state});

    Batch batch(std::move(revisions));
    if (batch.m_ByID.size() != objects.size())
        ThrowMalformed("two objects have the same ID");
    for (const Link& link : batch.m_NewLinks) {
        if (!batch.m_ByID.contains(link.target))
            ThrowMalformed("object " + GuidText(link.target) + " is referred to and missing");
    }
    Publish(std::move(batch));
}

} // namespace zcsin
