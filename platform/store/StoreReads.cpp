/*
 * Answers lookups, queries and exports from the object table and the dictionaries, and leaves the
 * write lock alone, so that reads go on beside a commit. Lookups wrap the entry they find in a
 * handle, whose reference passes to the caller. Enumerations of objects and of their IDs share
 * Select, which takes a class's versions from the table and drops those the query does not match.
 * ExportToFile gathers a snapshot within a memory budget, then writes the file from it.
 */
#include "platform/store/Enumerator.h"
#include "platform/store/ExchangeFile.h"
#include "platform/store/Fault.h"
#include "platform/store/Files.h"
#include "platform/store/Object.h"
#include "platform/store/ObjectEnumerator.h"
#include "platform/store/ObjectQuery.h"
#include "platform/store/Store.h"

namespace zcsin {

namespace {

using IDEnumerator = Enumerator<IzcsEnumID, zcsID>;
using DependencyEnumerator = Enumerator<IzcsEnumDictionaryDependency, zcsDictionaryDependency>;

/// What an export holds besides its snapshot: the file's buffer, and a piece of a value in the making, twice.
constexpr std::size_t kExportHolds = FileWriter::kBufferSize + (64 << 10);
/// What each chosen object of an export holds while it is found: a node of the set that sorts the IDs, the ID again,
/// and its place in the snapshot.
constexpr std::size_t kChosenObjectCost = 64 + sizeof(zcsID) + sizeof(Version);

// The set drops repeated IDs as it sorts, so an object named twice is exported once: {B, A, B}
// becomes {A, B}.
std::vector<zcsID> SortedOnce(std::span<const zcsID> ids)
{
    const std::set<zcsID> sorted(ids.begin(), ids.end());
    return {sorted.begin(), sorted.end()};
}

} // namespace

RefPtr<IzcsObject> Store::HandleTo(SharedEntry entry)
{
    return entry ? MakeRef<Object>(*this, std::move(entry)) : nullptr;
}

// Detach gives the handle's reference to the caller, who has to release it. For an empty entry
// *object becomes null, and that null selects ZCS_E_OBJECT_NOT_FOUND.
HRESULT Store::HandOut(SharedEntry entry, IzcsObject** object)
{
    if (!object)
        return E_POINTER;
    *object = HandleTo(std::move(entry)).Detach();
    return *object ? S_OK : ZCS_E_OBJECT_NOT_FOUND;
}

HRESULT Store::GetClass(const zcsID* id, IzcsObject** classObject)
{
    if (!id || !classObject)
        return E_POINTER;
    const Class* found = m_Dictionaries.FindClass(*id);
    *classObject = found ? MakeRef<ClassObject>(*this, *found).Detach() : nullptr;
    return found ? S_OK : ZCS_E_CLASS_NOT_FOUND;
}

HRESULT Store::GetObject(const zcsID* id, IzcsObject** object)
{
    return id ? HandOut(Objects().Find(*id), object) : E_POINTER;
}

HRESULT Store::GetObject(NeoID number, IzcsObject** object)
{
    return HandOut(Objects().Find(number), object);
}

HRESULT Store::GetObjects(u32 count, const zcsID* ids, const zcsID* classIDs, IzcsObject** objects)
{
    if (!ids || !classIDs || !objects)
        return E_POINTER;

    const std::vector<Version> found = Objects().FindAll({ids, count});
    std::vector<RefPtr<IzcsObject>> handles(count);
    for (u32 i = 0; i < count; ++i) {
        // A missing object, or one that does not answer to the class asked for, leaves its slot
        // null. The call still returns S_OK, so callers have to look at each slot.
        if (found[i].entry && found[i].entry->objectClass.AnswersTo(classIDs[i]))
            handles[i] = HandleTo(found[i].entry);
    }
    // The caller's array is touched only now. Should making a handle throw, the vector releases
    // those made before it and the array stays as it was.
    std::ranges::transform(handles, objects, &RefPtr<IzcsObject>::Detach);
    return S_OK;
}

HRESULT Store::CreateQuery(zcsID classID, i32 /*flag*/, i32 combine, IzcsQuery** query)
{
    if (!query)
        return E_POINTER;
    const Class* selected = m_Dictionaries.FindClass(classID);
    *query = selected ? MakeRef<ObjectQuery>(*selected, combine != 0).Detach() : nullptr;
    return selected ? S_OK : ZCS_E_CLASS_NOT_FOUND;
}

HRESULT Store::CreateQuery2(zcsID classID, i32 flag, i32 combine, IzcsQuery** query)
{
    return CreateQuery(classID, flag, combine, query);
}

HRESULT Store::Select(IzcsQuery* query, std::vector<Version>& selected) const
{
    // The cast gives null for a null query as well as for one that is not an ObjectQuery; the next
    // test refuses only the latter.
    const auto* own = dynamic_cast<const ObjectQuery*>(query);
    if (query && !own)
        return E_INVALIDARG;

    // Without a query the class is GUID_NULL, which stands for all objects, as in an export of the
    // whole store.
    selected = Objects().OfClass(own ? own->ClassID() : GUID_NULL);
    if (own)
        std::erase_if(selected, [&](const Version& version) { return !own->Matches(*version.state); });
    return S_OK;
}

HRESULT Store::EnumObjects(IzcsQuery* query, IzcsEnumObject** objects)
{
    std::vector<Version> selected;
    ZCS_RETURN_IF_FAILED(Select(query, selected));
    return ObjectEnumerator::Create(*this, selected, objects);
}

HRESULT Store::EnumObjectIDs(IzcsQuery* query, IzcsEnumID** ids)
{
    std::vector<Version> selected;
    ZCS_RETURN_IF_FAILED(Select(query, selected));
    std::vector<zcsID> items(selected.size());
    std::ranges::transform(selected, items.begin(), [](const Version& version) { return version.entry->id; });
    return IDEnumerator::Create(std::move(items), ids);
}

HRESULT Store::EnumObjectIDs2(IzcsQuery* query, IzcsEnumID** ids)
{
    return EnumObjectIDs(query, ids);
}

HRESULT Store::EnumDependencies(IzcsEnumDictionaryDependency** dependencies)
{
    return DependencyEnumerator::Create(m_Dictionaries.Dependencies(), dependencies);
}

HRESULT Store::EnumClassIDs(zcsID dictionaryID, IzcsEnumID** classIDs)
{
    if (!m_Dictionaries.Contains(dictionaryID))
        return ZCS_E_OBJECT_NOT_FOUND;
    return IDEnumerator::Create(m_Dictionaries.ClassIDs(dictionaryID), classIDs);
}

HRESULT Store::ExportToFile(u32 count, const zcsID* ids, const WCHAR* path)
{
    if (count != 0 && !ids)
        return E_POINTER;
    return Guarded([&] {
        const ExchangeFile file(path);
        BudgetCharge charge;
        charge.Take(kExportHolds);
        // The running export holds the snapshot that Replace reads below, so it has to live until
        // the file is written. Meanwhile Transaction::Commit passes its revisions to m_Exports
        // through ChargeReplaced.
        RunningExports::Export running(m_Exports, charge, [&] {
            // Charged before it is made, so that many exports at once cannot each make one and only then be refused.
            std::size_t snapshot = 0;
            charge.Adjust(snapshot, count == 0 ? Objects().Count() * sizeof(Version) : count * kChosenObjectCost);
            std::vector<Version> objects =
                count == 0 ? Objects().OfClass(GUID_NULL) : Objects().FindAll(SortedOnce({ids, count}));
            // The estimate gives way to what the vector really takes, counted by capacity because
            // spare slots use memory too.
            charge.Adjust(snapshot, objects.capacity() * sizeof(Version));
            if (std::ranges::any_of(objects, [](const Version& object) { return !object.entry; }))
                throw Fault(ZCS_E_OBJECT_NOT_FOUND, "there is no such object");
            // Reached only when each object was found: a single unknown ID fails the export before
            // Replace is called.
            return objects;
        });
        // Written from a snapshot without a lock, so that commits go on meanwhile.
        file.Replace([&](FileWriter& writer) {
            WriteExchangeFile(running.Objects(), writer, [&](std::size_t index) { running.LetGo(index); });
        });
        return S_OK;
    });
}

} // namespace zcsin
