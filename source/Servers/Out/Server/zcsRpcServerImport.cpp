// The requests in which the store makes the changes: importing a file, and running the resource experts.

#include "source/Servers/Out/Server/zcsRpcServer.h"

#include "source/Servers/Out/Server/zcsTrace.h"

namespace {

/// A client that has no data for the experts sends one null GUID.
bool IsNullGuid(std::span<const u8> data)
{
    return data.size() == sizeof(GUID) && std::ranges::all_of(data, [](u8 byte) { return byte == 0; });
}

} // namespace

HRESULT CzcsRpcContext::ImportFromFile(u32 identity, const WCHAR* path, u8** buffer, u32* size, u32* changeNumber)
{
    static constexpr const char* kSignature =
        "HRESULT CzcsRpcContext::ImportFromFile(u32, const WCHAR*, unsigned char**, u32*, u32*)";
    static constexpr AllocationSite kReplySite{kFile, 906};

    *size = 0;
    return ServeUnlessBusy(kSignature, [&] {
        RefPtr<IzcsAtomicImport> store;
        ZCS_RETURN_IF_FAILED(QueryStore(store));

        XUser user;
        ZCS_RETURN_IF_FAILED(GetUser(identity, user));

        XStoreLock storeLock(*this, user);
        XStamp stamp(*this, user, changeNumber);
        RefPtr<IzcsChangeList> changes;
        const HRESULT imported = stamp.Import(store.Get(), path, changes.Out());
        if (FAILED(imported) || !changes || changes->IsDirty() != S_OK)
            return imported;

        changes->ApplyChanges(this);
        const HRESULT stamped = stamp.AfterWrite(changes.Get(), /*evenIfUnchanged=*/true);
        stamp.Label(changes.Get());
        storeLock.Unlock();
        m_Manager->ForgetQueuedObjects();

        const HRESULT queued = QueueOnStore(changes.Get());
        ZCS_RETURN_IF_FAILED(ReplyAndFanOut(changes.Get(), kReplySite, buffer, size));
        return FAILED(stamped) ? stamped : queued;
    });
}

HRESULT CzcsRpcContext::RunResourceExperts(u32 identity, u32 count, zcsID* ids, u32 dataSize, const u8* data,
                                           BOOL forObjects, u8** buffer, u32* size, u32* changeNumber)
{
    static constexpr AllocationSite kReplySite{kFile, 1039};

    const CzcsTimingBlock timing("zcssvr::CzcsRpcContext::RunResourceExperts", "resource experts");
    *size = 0;
    return ServeUnlessBusy(
        "HRESULT CzcsRpcContext::RunResourceExperts(u32, u32, zcsID*, u32, unsigned char*, BOOL, unsigned char**, u32*, u32*)",
        [&] {
            if (count == 1 && ids[0] == GUID_NULL)
                count = 0;
            if (IsNullGuid({data, dataSize})) {
                dataSize = 0;
                data = nullptr;
            }

            RefPtr<IzcsAtomicSynchronize> store;
            ZCS_RETURN_IF_FAILED(QueryStore(store));

            XUser user;
            ZCS_RETURN_IF_FAILED(GetUser(identity, user));

            XStoreLock storeLock(*this, user);
            XStamp stamp(*this, user, changeNumber);
            RefPtr<IzcsChangeList> changes;
            const HRESULT ran =
                stamp.RunResourceExperts(store.Get(), forObjects, count, ids, dataSize, data, changes.Out());
            ZCS_RETURN_IF_FAILED(ran);

            changes = OrEmpty(changes);
            const HRESULT stamped = stamp.AfterWrite(changes.Get(), /*evenIfUnchanged=*/false);
            stamp.Label(changes.Get());
            storeLock.Unlock();
            if (changes->IsDirty() != S_OK) {
                *buffer = nullptr;
                return FAILED(stamped) ? stamped : ran;
            }

            const HRESULT queued = QueueOnStore(changes.Get());
            changes->ApplyChanges(this);
            m_Manager->ForgetQueuedObjects();
            ZCS_RETURN_IF_FAILED(ReplyAndFanOut(changes.Get(), kReplySite, buffer, size));
            return FAILED(stamped) ? stamped : queued;
        });
}

HRESULT CzcsRpcContext::QueueOnStore(IzcsChangeList* changes)
{
    RefPtr<IzcsServerSynchronizedConfiguration> store;
    ZCS_RETURN_IF_FAILED(QueryStore(store));
    return store->QueueChanges(changes);
}

HRESULT CzcsRpcContext::ReplyAndFanOut(IzcsChangeList* changes, const AllocationSite& site, u8** buffer, u32* size)
{
    const XKeptWriteReplies kept;
    {
        CzcsOutputStream stream;
        if (const HRESULT saved = SerializeChangesToStream(changes, stream); FAILED(saved))
            return UnlessOutOfMemory(saved);
        CopyToReply(stream, site, buffer, size);
    }
    // The others hear the reply's own bytes, so that a large list is not held a third time while it is queued.
    NotifyOtherClients(*size, *buffer, /*excludeOriginator=*/TRUE);
    return S_OK;
}
