#include "platform/store/Transaction.h"

#include "platform/store/ExchangeFile.h"
#include "platform/store/Fault.h"
#include "platform/store/Store.h"
#include "source/Common/zcsChangeList.h"

#include <rpcHost.h>

#include <limits>

namespace zcsin {

namespace {

/// Not kBroadcastSource: whoever asked for the change tells the other clients.
constexpr u32 kStoreSource = 2;

/// What giving a stored object a new state makes while the commit runs, for each byte that the object holds: its
/// edits, the new state, its persisted form and the database's copy, and the value that goes back to the client. A
/// child put at the front of a long reference array, the worst measured, makes 8.3 times the object; a small change to
/// an object of large values 2.
constexpr std::size_t kWriteMemoryPerHeldByte = 12;

/// What the reservation of a record that changes an object covers already, so that commits of many small objects are
/// not held twice over.
constexpr std::size_t kCoveredByRecord = 4096;

void Put(State& state, zcsAttributeID attribute, const Value& value)
{
    const auto place = std::ranges::lower_bound(state, attribute, {}, &Field::attribute);
    if (place != state.end() && place->attribute == attribute)
        place->value = value;
    else
        state.insert(place, {attribute, value});
}

} // namespace

Transaction::Transaction(Store& store, Author author)
    : m_Store(store),
      m_Writing(store.m_WriteLock),
      m_Author(author),
      m_Contents(store.m_Contents),
      m_LastNumber(m_Contents.lastNumber)
{}

SharedEntry Transaction::Find(const zcsID& id) const
{
    if (const auto added = m_Added.find(id); added != m_Added.end())
        return added->second;
    return m_Removals.contains(id) ? nullptr : m_Contents.objects.Find(id);
}

HRESULT Transaction::Find(const zcsID& id, const zcsID& classID, SharedEntry& entry) const
{
    entry = Find(id);
    if (!entry)
        return ZCS_E_OBJECT_NOT_FOUND;
    if (entry->objectClass.AnswersTo(classID))
        return S_OK;
    return m_Store.Classes().FindClass(classID) ? ZCS_E_OBJECT_NOT_FOUND : ZCS_E_CLASS_NOT_FOUND;
}

Transaction::Draft& Transaction::DraftOf(const SharedEntry& entry)
{
    return m_Drafts.try_emplace(m_Drafts.end(), entry->number, Draft{entry, Revision::kModified, {}})->second;
}

// A small record can give a large object a new state, so what that makes is held against the memory limit before it is
// drafted, and refused as busy if memory could not hold it.
HRESULT Transaction::HoldRoomToWrite(const SharedEntry& entry)
{
    if (m_Drafts.contains(entry->number))
        return S_OK;
    const std::size_t held = HeldSize(*entry->state);
    if (held < kCoveredByRecord)
        return S_OK;
    const std::size_t room = held > SIZE_MAX / kWriteMemoryPerHeldByte ? SIZE_MAX : kWriteMemoryPerHeldByte * held;
    return RpcHostReserveCallMemory(room) ? S_OK : ZCS_E_BUSY;
}

Edit& Transaction::EditOf(const SharedEntry& entry, zcsAttributeID attribute)
{
    return DraftOf(entry).edits.try_emplace(attribute, FindValue(*entry->state, attribute)).first->second;
}

// The Host object's ID is the store's to give, to an object of the Host class: by its expert, or by importing what an
// export of that object wrote.
bool Transaction::IsReserved(const zcsID& id, const zcsID& classID) const
{
    const bool storesOwn = id == kHostObjectID && classID == kHostClassID && m_Author == Author::Store;
    return (id == kHostObjectID || id == kHostExpertID) && !storesOwn;
}

HRESULT Transaction::Add(const zcsID& id, const zcsID& classID, SharedEntry& entry)
{
    const Class* objectClass = m_Store.Classes().FindClass(classID);
    if (!objectClass)
        return ZCS_E_CLASS_NOT_FOUND;
    if (id == GUID_NULL || Find(id) || m_Store.Classes().FindClass(id) || IsReserved(id, classID))
        return E_INVALIDARG;
    if (m_LastNumber == std::numeric_limits<NeoID>::max())
        return E_FAIL;

    entry = std::make_shared<Entry>(id, *objectClass, ++m_LastNumber);
    m_Added.emplace(id, entry);
    DraftOf(entry).kind = Revision::kAdded;
    return S_OK;
}

HRESULT Transaction::Set(const SharedEntry& entry, zcsAttributeID attribute, Value value)
{
    if (!entry->objectClass.Has(attribute, value->type))
        return E_INVALIDARG;
    for (const _zcsReference& reference : ReferencesIn(value.get())) {
        if (reference.id != GUID_NULL && !Find(reference.id))
            return ZCS_E_OBJECT_NOT_FOUND;
    }

    ZCS_RETURN_IF_FAILED(HoldRoomToWrite(entry));
    Edit& edit = EditOf(entry, attribute);
    edit.Replace(std::move(value), ++m_Step);
    if (m_Author == Author::Store)
        edit.MarkOwn();
    return S_OK;
}

void Transaction::Remove(const SharedEntry& entry)
{
    m_Removals[entry->id] = ++m_Step;
    if (m_Added.erase(entry->id))
        m_Drafts.erase(entry->number);
    else
        DraftOf(entry).kind = Revision::kRemoved;
}

HRESULT Transaction::Ensure(const zcsID& id, const zcsID& classID, SharedEntry& entry)
{
    entry = Find(id);
    return entry && entry->objectClass.id == classID ? S_OK : Add(id, classID, entry);
}

HRESULT Transaction::Update(const SharedEntry& entry, zcsAttributeID attribute, Value value)
{
    const Value committed = FindValue(*entry->state, attribute);
    return committed && AreIdentical(*committed, *value) ? S_OK : Set(entry, attribute, std::move(value));
}

HRESULT Transaction::AddChild(const SharedEntry& parent, _zcsChildPathEntry place, const zcsID& id, SharedEntry& child)
{
    const Attribute* attribute = parent->objectClass.Find(place.attribute);
    if (!attribute || attribute->childClass == GUID_NULL)
        return E_INVALIDARG;

    ZCS_RETURN_IF_FAILED(HoldRoomToWrite(parent));
    Edit& edit = EditOf(parent, place.attribute);
    const bool isArray = attribute->type == zcsReferenceArrayType;
    const u32 end = isArray ? edit.Length() : 0;
    const u32 position = place.value == kAtEnd ? end : static_cast<u32>(place.value);
    if (position > end)
        return S_FALSE;

    ZCS_RETURN_IF_FAILED(Add(id, attribute->childClass, child));
    if (isArray)
        edit.Insert(position, id, ++m_Step);
    else
        edit.Replace(ReferenceValue(id), ++m_Step);
    edit.MarkOwn();
    return S_OK;
}

HRESULT Transaction::DraftReferrers()
{
    for (const auto& [id, step] : m_Removals) {
        for (const Link& link : m_Contents.objects.LinksTo(id)) {
            const SharedEntry referrer = m_Contents.objects.Find(link.referrer);
            ZCS_RETURN_IF_FAILED(HoldRoomToWrite(referrer));
            EditOf(referrer, link.attribute);
        }
    }
    return S_OK;
}

Revision Transaction::Finish(Draft& draft, IzcsChangeList& ownChanges)
{
    if (draft.kind == Revision::kRemoved)
        return {draft.kind, draft.entry, nullptr};

    if (draft.kind == Revision::kAdded && m_Author == Author::Store)
        Require(ownChanges.AppendAddObject(m_Store.HandleTo(draft.entry).Get(), FALSE));

    State state = *draft.entry->state;
    for (auto& [attribute, edit] : draft.edits) {
        const Value value = edit.Finish(m_Removals);
        Put(state, attribute, value);
        if (edit.IsOwn())
            Require(ownChanges.AppendModifyObject(m_Store.HandleTo(draft.entry).Get(), attribute, nullptr, value.get(),
                                                  FALSE));
    }
    return {draft.kind, draft.entry, std::make_shared<State>(std::move(state))};
}

HRESULT Transaction::Commit(IzcsChangeList** ownChanges, const Stamp* stamp)
{
    ZCS_RETURN_IF_FAILED(DraftReferrers());

    RefPtr<IzcsChangeList> changes = MakeRef<CzcsChangeList>(kStoreSource, GUID_NULL, u"zcsin");
    std::vector<Revision> revisions;
    revisions.reserve(m_Drafts.size());
    // Each draft goes as soon as it is done with, while the processor's cache still holds it.
    for (auto draft = m_Drafts.begin(); draft != m_Drafts.end(); draft = m_Drafts.erase(draft))
        revisions.push_back(Finish(draft->second, *changes));

    std::optional<Groups::Raise> raised;
    u32 changeNumber = 0;
    if (stamp) {
        if (stamp->evenIfUnchanged || changes->IsDirty() == S_OK)
            raised.emplace(m_Store.m_Groups.Raised(stamp->group));
        changeNumber = raised ? raised->Number() : m_Store.m_Groups.ChangeNumber(stamp->group);
    }

    // An object that was added and removed again leaves no revision, but its number is used up all the same.
    const bool numbersGiven = m_LastNumber != m_Contents.lastNumber;
    if (!revisions.empty() || numbersGiven || raised) {
        ObjectTable::Batch batch(std::move(revisions));
        const std::optional<GroupNumber> number = raised ? std::optional(raised->ToWrite()) : std::nullopt;
        m_Store.m_Database->Write(batch.Revisions(), numbersGiven ? std::optional(m_LastNumber) : std::nullopt,
                                  number ? &*number : nullptr);
        const auto charging = m_Store.m_Exports.ChargeReplaced(batch.Revisions());
        m_Contents.objects.Publish(std::move(batch));
        m_Contents.lastNumber = m_LastNumber;
        if (raised)
            m_Store.m_Groups.Keep(*raised);
    }
    if (stamp)
        *stamp->number = changeNumber;
    *ownChanges = changes.Detach();
    return S_OK;
}

} // namespace zcsin
