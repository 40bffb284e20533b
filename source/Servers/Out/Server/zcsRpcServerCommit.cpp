// Committing a client's change list. Once the store has accepted it, no later failure undoes it.

#include "source/Servers/Out/Server/zcsRpcServer.h"

#include "source/Common/zcsChangeList.h"
#include "source/Common/zcsInputStream.h"
#include "source/Servers/Out/Server/zcsCallMemory.h"
#include "source/Servers/Out/Server/zcsRpcChangeRecorder.h"

namespace {

constexpr u32 kMostAddedObjects = 10000;

/// Makes a step that ran out of memory end the commit as an allocation of its own would.
HRESULT ThrowIfOutOfMemory(HRESULT result)
{
    if (result == E_OUTOFMEMORY)
        throw std::bad_alloc();
    return result;
}

RefPtr<IzcsChangeList> NewClientList()
{
    return MakeRef<CzcsChangeList>(kClientSource, GUID_NULL, nullptr);
}

} // namespace

HRESULT CzcsRpcContext::CommitChanges(u32 identity, u32 clientChangesSize, const u8* clientChanges, u8** serverChanges,
                                      u32* serverChangesSize, u32* changeNumber, BOOL returnChangedObjects,
                                      u32* changedObjectCount, u8** changedObjects, u32* changedObjectsSize)
{
    static constexpr AllocationSite kClientListSite{kFile, 605};
    static constexpr AllocationSite kStoreChangesSite{kFile, 629};
    static constexpr AllocationSite kRefusedListSite{kFile, 774};

    const auto replyWith = [](IzcsChangeList* list, const AllocationSite& site, u8** buffer, u32* size) {
        CzcsOutputStream stream;
        ZCS_RETURN_IF_FAILED(SerializeChangesToStream(list, stream));
        return CopyToReply(stream, site, buffer, size);
    };

    *changeNumber = 0;
    *serverChanges = nullptr;
    *serverChangesSize = 0;
    *changedObjectCount = 0;
    *changedObjectsSize = 0;
    return ServeUnlessBusy(
        "HRESULT CzcsRpcContext::CommitChanges(u32, u32, const unsigned char*, unsigned char**, u32*, u32*, BOOL, u32*, unsigned char**, u32*)",
        [&] {
            RefPtr<IzcsAtomicCommit> store;
            ZCS_RETURN_IF_FAILED(QueryStore(store));

            ZCS_RETURN_IF_FAILED(ReserveCallMemory(std::size_t{kChangeListMemoryPerByte} * clientChangesSize));
            CzcsInputStream input;
            input.SetBuffer(clientChangesSize, clientChanges);
            kClientListSite.Check();
            const auto clientList = MakeRef<CzcsChangeList>(kClientSource, GUID_NULL, nullptr);
            ZCS_RETURN_IF_FAILED(clientList->Load(&input));
            ZCS_RETURN_IF_FAILED(ReserveCallMemory(kAddedChildMemory * clientList->CountAddedChildren()));

            XUser user;
            ZCS_RETURN_IF_FAILED(GetUser(identity, user));

            XStoreLock storeLock(*this, user);
            XStamp stamp(*this, user, changeNumber);
            RefPtr<IzcsChangeList> storeList;
            const HRESULT committed = ThrowIfOutOfMemory(stamp.Commit(store.Get(), clientList.Get(), storeList.Out()));
            if (FAILED(committed)) {
                storeLock.Unlock();
                ZCS_RETURN_IF_FAILED(
                    UnlessOutOfMemory(replyWith(clientList.Get(), kRefusedListSite, serverChanges, serverChangesSize)));
                return committed;
            }

            const XKeptWriteReplies kept;
            storeList = OrEmpty(storeList);
            const bool storeChanged = storeList->IsDirty() == S_OK;
            ReplyPtr<u8> storeChanges;
            u32 storeChangesSize = 0;
            if (storeChanged) {
                clientList->AppendChanges(storeList.Get());
                ZCS_RETURN_IF_FAILED(UnlessOutOfMemory(
                    replyWith(storeList.Get(), kStoreChangesSite, storeChanges.Out(), &storeChangesSize)));
            }

            ThrowIfOutOfMemory(clientList->ApplyChanges(this));
            ThrowIfOutOfMemory(storeList->ApplyChanges(this));
            const HRESULT replied = ThrowIfOutOfMemory(
                ReplyWithAddedObjects(returnChangedObjects ? clientList.Get() : nullptr, storeList.Get(),
                                      changedObjectCount, changedObjects, changedObjectsSize));

            const HRESULT stamped = stamp.AfterWrite(clientList.Get(), /*evenIfUnchanged=*/true);
            storeLock.Unlock();
            m_Manager->ForgetQueuedObjects();
            ZCS_RETURN_IF_FAILED(
                FanOutCommit(clientList.Get(), {clientChanges, clientChangesSize}, storeChanged, stamp.Number()));

            *serverChanges = storeChanges.Detach();
            *serverChangesSize = storeChangesSize;
            if (FAILED(stamped))
                return stamped;
            return *changedObjectCount != 0 ? replied : committed;
        });
}

RefPtr<IzcsChangeList> CzcsRpcContext::OrEmpty(RefPtr<IzcsChangeList> changes)
{
    return changes ? std::move(changes) : NewClientList();
}

// A null client list leaves the client's own additions out.
HRESULT CzcsRpcContext::ReplyWithAddedObjects(IzcsChangeList* clientList, IzcsChangeList* storeList, u32* count,
                                              u8** buffer, u32* size)
{
    static constexpr AllocationSite kArraySite{kFile, 669};

    CzcsRpcChangeRecorder::Objects added;
    CzcsRpcChangeRecorder recorder(added);
    if (clientList)
        clientList->NotifyChanges(&recorder);
    storeList->NotifyChanges(&recorder);
    if (added.empty())
        return S_OK;

    *count = std::min(added.size(), kMostAddedObjects);
    const AllocPtr<IzcsObject*> reported = kArraySite.Alloc<IzcsObject*>(*count);
    for (u32 i = 0; i < *count; ++i)
        reported[i] = added[i].Get();
    return SerializeObjectsToBuffer(*count, reported.Get(), buffer, size);
}

// The others get the client's own bytes, unless the list has gained the store's changes and can be saved with them.
// A null stamp leaves the change number as the client gave it.
HRESULT CzcsRpcContext::FanOutCommit(IzcsChangeList* list, std::span<const u8> asReceived, bool storeChanged,
                                     const u32* stamp)
{
    static constexpr AllocationSite kStampedCopySite{kFile, 727};

    if (storeChanged) {
        if (stamp)
            list->SetChangeNumber(*stamp);
        CzcsOutputStream stream;
        const HRESULT saved = SerializeChangesToStream(list, stream);
        if (SUCCEEDED(saved)) {
            NotifyOtherClients(stream.Size(), stream.Data(), /*excludeOriginator=*/TRUE);
            return S_OK;
        }
        ZCS_RETURN_IF_FAILED(UnlessOutOfMemory(saved));
    }

    if (stamp) {
        const AllocPtr<u8> stamped = kStampedCopySite.Alloc<u8>(asReceived.size());
        std::ranges::copy(asReceived, stamped.Get());
        zcsSetChangeListBufferChangeNumber(stamped.Get(), *stamp);
        NotifyOtherClients(asReceived.size(), stamped.Get(), /*excludeOriginator=*/TRUE);
    } else {
        NotifyOtherClients(asReceived.size(), asReceived.data(), /*excludeOriginator=*/TRUE);
    }
    return S_OK;
}
