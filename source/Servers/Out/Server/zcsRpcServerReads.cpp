// The requests that read. None of them waits for the store's user lock.

#include "source/Servers/Out/Server/zcsRpcServer.h"

#include "source/Servers/Out/Server/zcsObjectArray.h"

namespace {

/// Hands out everything that an enumerator yields as one array: counted in a first pass, and copied in a second.
template <typename Enumerator, typename Item>
HRESULT ReplyWithAll(Enumerator& items, const AllocationSite& site, Item** array, u32* count)
{
    Item item;
    u32 fetched = 0;
    u32 total = 0;
    HRESULT next;
    while ((next = items.Next(1, &item, &fetched)) == S_OK)
        ++total;
    ZCS_RETURN_IF_FAILED(next);
    ZCS_RETURN_IF_FAILED(items.Reset());

    ReplyPtr<Item> reply = AllocateReply<Item>(site, total);
    u32 stored = 0;
    while (stored < total && (next = items.Next(1, &reply[stored], &fetched)) == S_OK)
        ++stored;
    ZCS_RETURN_IF_FAILED(next);

    *array = reply.Detach();
    *count = stored;
    return S_OK;
}

} // namespace

HRESULT CzcsRpcContext::GetClass(u32 identity, zcsID classID, u8** buffer, u32* size)
{
    static constexpr AllocationSite kReplySite{kFile, 307};

    *size = 0;
    return Serve("HRESULT CzcsRpcContext::GetClass(u32, zcsID, unsigned char**, u32*)", [&] {
        XUser user;
        ZCS_RETURN_IF_FAILED(GetUser(identity, user));

        RefPtr<IzcsObject> classObject;
        ZCS_RETURN_IF_FAILED(Obtained(m_Configuration->GetClass(&classID, classObject.Out()), classObject));

        CzcsReplyMeter meter;
        CzcsOutputStream stream(meter);
        stream.Reserve(kReplyReserve);
        const HRESULT saved = SerializeClassToStream(classObject.Get(), stream);
        if (SUCCEEDED(saved))
            CopyToReply(stream, kReplySite, buffer, size);
        return saved;
    });
}

HRESULT CzcsRpcContext::GetObject(u32 identity, zcsID objectID, u8** buffer, u32* size)
{
    static constexpr AllocationSite kServerIdentitySite{kFile, 345};

    *size = 0;
    return Serve("HRESULT CzcsRpcContext::GetObject(u32, zcsID, unsigned char**, u32*)", [&] {
        if (objectID == JOV_SERVER_IDENTITY_GUID) {
            CzcsOutputStream stream;
            ZCS_RETURN_IF_FAILED(stream.WriteGuid(m_ServerIdentity));
            return CopyToReply(stream, kServerIdentitySite, buffer, size);
        }

        bool isRemoteCategory = false;
        m_Manager->IsRemoteCategoryID(objectID, &isRemoteCategory);
        if (isRemoteCategory)
            return ZCS_E_OBJECT_NOT_FOUND;

        XUser user;
        ZCS_RETURN_IF_FAILED(GetUser(identity, user));

        RefPtr<IzcsObject> object;
        ZCS_RETURN_IF_FAILED(Obtained(m_Configuration->GetObject(&objectID, object.Out()), object));
        return SerializeObjectToBuffer(object.Get(), buffer, size);
    });
}

HRESULT CzcsRpcContext::GetObjects(u32 /*identity*/, u32 count, zcsID* objectIDs, zcsID* classIDs, u8** buffer,
                                   u32* size)
{
    static constexpr AllocationSite kArraySite{kFile, 412};

    if (!size)
        return E_POINTER;
    if (!objectIDs || !classIDs || count == 0 || !FitsObjectArray(count))
        return E_INVALIDARG;

    *size = 0;
    return Serve("HRESULT CzcsRpcContext::GetObjects(u32, u32, zcsID*, zcsID*, unsigned char**, u32*)", [&] {
        RefPtr<IzcsFastStorage> storage;
        ZCS_RETURN_IF_FAILED(QueryStore(storage));

        const ObjectArray objects = NewObjectArray(kArraySite, count);
        ZCS_RETURN_IF_FAILED(storage->GetObjects(count, objectIDs, classIDs, objects.get()));
        return SerializeObjectsToBuffer(count, objects.get(), buffer, size);
    });
}

HRESULT CzcsRpcContext::ResolveObject(NeoID number, zcsID id, RefPtr<IzcsObject>& object)
{
    RefPtr<IzcsInternalStorage> storage;
    ZCS_RETURN_IF_FAILED(QueryStore(storage));

    HRESULT result =
        number != 0 ? storage->GetObject(number, object.Out()) : m_Configuration->GetObject(&id, object.Out());
    if (result == ZCS_E_OBJECT_NOT_FOUND) {
        result = m_Configuration->GetClass(&id, object.Out());
        if (result == ZCS_E_CLASS_NOT_FOUND)
            return ZCS_E_OBJECT_NOT_FOUND;
    }
    return Obtained(result, object);
}

HRESULT CzcsRpcContext::GetReference(u32 identity, NeoID number, zcsID objectID, zcsID /*classID*/,
                                     zcsAttributeID attribute, u8** buffer, u32* size)
{
    *size = 0;
    return Serve(
        "HRESULT CzcsRpcContext::GetReference(u32, NeoID, zcsID, zcsID, zcsAttributeID, unsigned char**, u32*)", [&] {
            XUser user;
            ZCS_RETURN_IF_FAILED(GetUser(identity, user));

            RefPtr<IzcsObject> object;
            ZCS_RETURN_IF_FAILED(ResolveObject(number, objectID, object));

            RefPtr<IzcsObject> target;
            const HRESULT result = object->GetReference(attribute, target.Out());
            if (FAILED(result) || !target)
                return result;
            return SerializeObjectsToBuffer(1, target.InOut(), buffer, size);
        });
}

HRESULT CzcsRpcContext::GetReferences(u32 identity, NeoID number, zcsID objectID, zcsID classFilter,
                                      zcsAttributeID attribute, u32* count, u8** buffer, u32* size)
{
    static constexpr AllocationSite kFilteredArraySite{kFile, 494};
    static constexpr AllocationSite kArraySite{kFile, 505};

    *count = 0;
    *size = 0;
    return Serve(
        "HRESULT CzcsRpcContext::GetReferences(u32, NeoID, zcsID, zcsID, zcsAttributeID, u32*, unsigned char**, u32*)",
        [&] {
            XUser user;
            ZCS_RETURN_IF_FAILED(GetUser(identity, user));

            RefPtr<IzcsObject> object;
            ZCS_RETURN_IF_FAILED(ResolveObject(number, objectID, object));

            RefPtr<IzcsFastObject> filter;
            if (classFilter != GUID_NULL)
                ZCS_RETURN_IF_FAILED(Query(object.Get(), filter));
            const auto fetch = [&](u32 capacity, IzcsObject** targets, u32* fetched) {
                return filter ? filter->GetReferencesOfClass(attribute, capacity, classFilter, targets, fetched)
                              : object->GetReferences(attribute, capacity, targets, fetched);
            };

            u32 capacity = 0;
            ZCS_RETURN_IF_FAILED(fetch(0, nullptr, &capacity));
            if (capacity == 0)
                return S_OK;

            // A commit may come between the two calls.
            const ObjectArray targets = NewObjectArray(filter ? kFilteredArraySite : kArraySite, capacity);
            u32 fetched = 0;
            ZCS_RETURN_IF_FAILED(fetch(capacity, targets.get(), &fetched));
            fetched = std::min(fetched, capacity);

            ZCS_RETURN_IF_FAILED(SerializeObjectsToBuffer(fetched, targets.get(), buffer, size));
            *count = fetched;
            return S_OK;
        });
}

HRESULT CzcsRpcContext::ExportToFile(u32 /*identity*/, u32 count, zcsID* ids, const WCHAR* path)
{
    return Serve("HRESULT CzcsRpcContext::ExportToFile(u32, u32, zcsID*, const WCHAR*)", [&] {
        const bool everything = count == 1 && ids[0] == GUID_NULL;
        return everything ? m_Configuration->ExportToFile(0, nullptr, path)
                          : m_Configuration->ExportToFile(count, ids, path);
    });
}

HRESULT CzcsRpcContext::GetDictionaries(u32 /*identity*/, zcsDictionaryDependency** dependencies, u32* count)
{
    static constexpr AllocationSite kReplySite{kFile, 1105};

    *count = 0;
    return Serve("HRESULT CzcsRpcContext::GetDictionaries(u32, zcsDictionaryDependency**, u32*)", [&] {
        RefPtr<IzcsDictionaryDependencies> dictionaries;
        ZCS_RETURN_IF_FAILED(QueryStore(dictionaries));

        RefPtr<IzcsEnumDictionaryDependency> records;
        ZCS_RETURN_IF_FAILED(Obtained(dictionaries->EnumDependencies(records.Out()), records));
        return ReplyWithAll(*records, kReplySite, dependencies, count);
    });
}

HRESULT CzcsRpcContext::GetDictionaryClasses(u32 /*identity*/, zcsID dictionaryID, zcsID** classIDs, u32* count)
{
    static constexpr AllocationSite kReplySite{kFile, 1154};

    *count = 0;
    return Serve("HRESULT CzcsRpcContext::GetDictionaryClasses(u32, zcsID, zcsID**, u32*)", [&] {
        RefPtr<IzcsDictionaryMapping> mapping;
        ZCS_RETURN_IF_FAILED(QueryStore(mapping));

        RefPtr<IzcsEnumID> ids;
        ZCS_RETURN_IF_FAILED(Obtained(mapping->EnumClassIDs(dictionaryID, ids.Out()), ids));
        return ReplyWithAll(*ids, kReplySite, classIDs, count);
    });
}

HRESULT CzcsRpcContext::GetExpertName(const char* signature, HRESULT (IzcsServerStatus::*get)(WCHAR*), WCHAR* name)
{
    return Serve(signature, [&] {
        if (!name)
            return E_POINTER;
        RefPtr<IzcsServerStatus> status;
        if (FAILED(Query(m_TransactionLock.Get(), status)))
            return E_NOINTERFACE;
        return (status.Get()->*get)(name);
    });
}

HRESULT CzcsRpcContext::GetLastPastDueExpert(WCHAR* name)
{
    return GetExpertName("HRESULT CzcsRpcContext::GetLastPastDueExpert(wchar_t*)",
                         &IzcsServerStatus::GetLastPastDueExpert, name);
}

HRESULT CzcsRpcContext::GetCurrentExpert(WCHAR* name)
{
    return GetExpertName("HRESULT CzcsRpcContext::GetCurrentExpert(wchar_t*)", &IzcsServerStatus::GetCurrentExpert,
                         name);
}
