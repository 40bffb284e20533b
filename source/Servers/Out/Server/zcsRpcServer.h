#pragma once

#include "ku/qlb/Mutex.h"
#include "ku/qlb/osdep/Event.h"
#include "ku/qlb/osdep/NamedEvent.h"
#include "source/Common/zcsStoreServices.h"
#include "source/Servers/Out/Server/zcsContextOwner.h"
#include "source/Servers/Out/Server/zcsHoldings.h"
#include "source/Servers/Out/Server/zcsReply.h"
#include "source/Servers/Out/Server/zcsRpcClientNotifier.h"

#include <list>
#include <memory>
#include <set>
#include <vector>

class CzcsRpcEnum;

/// Held open from start-up to clean-up. While it is missing or set, requests answer E_OUTOFMEMORY.
extern std::unique_ptr<ku::qlb::osdep::NamedEvent> g_LockdownEvent;

/// Asking for this object gives the server's identity.
inline constexpr zcsID JOV_SERVER_IDENTITY_GUID = zcsGuid("{81AFD9FD-BA78-4475-927D-40162E760F4A}");

/// The server's state for one client, and that client's requests. Several of them may run at once.
///
/// The manager owns a context; whoever else uses one holds a loan of it. Reply buffers have the layouts of zcsReply.h.
/// The store's user lock comes before m_SentLock, and m_UserLock is never held together with another. m_GrantLock is
/// held while the store answers a transaction call, and comes before the store's own locks.
class CzcsRpcContext final
    : public Uncounted<IzcsChangeTarget, IzcsServerSynchronizedConfiguration, IzcsChangeListNotifier> {
public:
    /// Keeps the context from being destroyed.
    using Loan = std::shared_ptr<CzcsRpcContext>;

    /// A registered user's names, which every request that uses the user shares rather than copies. They count
    /// against what the client holds until the last of those requests has let them go, also once the user has been
    /// unregistered.
    struct XNames {
        ku::qlb::String userName;
        ku::qlb::String groupName;
        CzcsHeldShare share;
    };

    struct XUser {
        u32 identity = 0;
        zcsID global{};
        std::shared_ptr<const XNames> names; // null for no names
        u32 flags = 0;

        const ku::qlb::String& UserName() const;
        const ku::qlb::String& GroupName() const;

        /// Whether this user's writes carry the change number of its group.
        bool WantsStamping() const;
    };

    /// The objects that one reply is the first to carry in full. Until the reply is kept, only the reply itself may
    /// carry them again as a bare GUID; a reply that is dropped leaves them unsent.
    class XFirstSends : ku::qlb::Noncopyable {
    public:
        /// Throws std::bad_alloc.
        explicit XFirstSends(CzcsRpcContext& context);
        ~XFirstSends();

        /// Counts them as sent, once the reply is sure to leave.
        void Keep();

    private:
        friend class CzcsRpcContext;

        /// Takes them out of the context's replies and the index. The caller holds the context's m_SentLock.
        void LetGo();

        CzcsRpcContext& m_Context;
        std::list<std::set<zcsID>>::iterator m_IDs; // in m_Context.m_Unsent
        bool m_Kept = false;
    };

    CzcsRpcContext(IzcsContextOwner* manager, zcsID serverIdentity);
    virtual ~CzcsRpcContext();

    /// Takes the context's share of what its client holds, which its users' shares come from. For the owner alone,
    /// before the first request.
    void Hold(CzcsHeldShare share) { m_Share = std::move(share); }
    const std::shared_ptr<CzcsHoldings>& Holdings() const { return m_Share.Holdings(); }

    /// A name as it comes back from the narrow code page, which is how the notification channel and the holdings know
    /// it.
    static ku::qlb::String ThroughCodePage(const WCHAR* name);

    /// Binds the context to its client and to the store. After a failure it is fit only to be destroyed.
    HRESULT Initialize(const WCHAR* clientName, u32 mode, const WCHAR* storagePath, u32 clientVersion,
                       u32* serverVersion);

    /// Null once the context has been retired and every loan is back.
    Loan Lend() const { return m_Lender.lock(); }

    /// Waits until every loan is back. For the owner alone; the destructor does it at the latest.
    void Retire();

    HRESULT QueryInterface(const GUID& iid, void** out) override;

    /// Adds no reference.
    IzcsConfiguration* GetConfiguration() const { return m_Configuration.Get(); }
    const ku::qlb::String& GetClientName() const { return m_ClientName; }
    CzcsRemSocketClientNotifier& GetClientNotifier() { return m_ClientNotifier; }

    // Users: zcsRpcServerUsers.cpp

    /// A user that is registered already keeps its identity, names and flags. ZCS_E_HOLDS_TOO_MUCH for a new one that
    /// the client has no room for.
    HRESULT RegisterUser(zcsID global, const WCHAR* userName, const WCHAR* groupName, u32 flags, u32* identity);
    HRESULT UnregisterUser(u32 identity);
    HRESULT GetUser(u32 identity, XUser& user);

    // Reads: zcsRpcServerReads.cpp

    HRESULT GetClass(u32 identity, zcsID classID, u8** buffer, u32* size);
    HRESULT GetObject(u32 identity, zcsID objectID, u8** buffer, u32* size);
    HRESULT GetObjects(u32 identity, u32 count, zcsID* objectIDs, zcsID* classIDs, u8** buffer, u32* size);
    HRESULT GetReference(u32 identity, NeoID number, zcsID objectID, zcsID classID, zcsAttributeID attribute,
                         u8** buffer, u32* size);
    HRESULT GetReferences(u32 identity, NeoID number, zcsID objectID, zcsID classFilter, zcsAttributeID attribute,
                          u32* count, u8** buffer, u32* size);
    HRESULT ExportToFile(u32 identity, u32 count, zcsID* ids, const WCHAR* path);
    HRESULT GetDictionaries(u32 identity, zcsDictionaryDependency** dependencies, u32* count);
    HRESULT GetDictionaryClasses(u32 identity, zcsID dictionaryID, zcsID** classIDs, u32* count);

    /// `name` has room for kExpertNameCapacity units.
    HRESULT GetLastPastDueExpert(WCHAR* name);
    HRESULT GetCurrentExpert(WCHAR* name);

    // Queries: zcsRpcServerQueries.cpp

    HRESULT Enum(u32 identity, BOOL secondForm, BOOL idsOnly, u32 querySize, const u8* queryData,
                 std::unique_ptr<CzcsRpcEnum>& enumerator);
    HRESULT EnumObjects(u32 identity, u32 querySize, const u8* queryData, u32* count, u8** buffer, u32* size);

    // Writes: zcsRpcServerCommit.cpp and zcsRpcServerImport.cpp

    /// When the store refuses the list, `serverChanges` holds that list with the result of each record.
    HRESULT CommitChanges(u32 identity, u32 clientChangesSize, const u8* clientChanges, u8** serverChanges,
                          u32* serverChangesSize, u32* changeNumber, BOOL returnChangedObjects, u32* changedObjectCount,
                          u8** changedObjects, u32* changedObjectsSize);

    /// Both write *changeNumber only for a user who wants stamping.
    HRESULT ImportFromFile(u32 identity, const WCHAR* path, u8** buffer, u32* size, u32* changeNumber);
    HRESULT RunResourceExperts(u32 identity, u32 count, zcsID* ids, u32 dataSize, const u8* data, BOOL forObjects,
                               u8** buffer, u32* size, u32* changeNumber);

    // Objects sent: zcsRpcServerReplies.cpp

    /// S_FALSE when `consultSent` found that the client holds the object, and only its GUID was written.
    HRESULT SerializeObjectToStream(IzcsObject* object, CzcsOutputStream& stream, BOOL consultSent,
                                    XFirstSends& firstSends);

    /// The next table that holds one of these objects carries it in full again.
    HRESULT ForgetObjects(const std::vector<zcsID>& ids);

    /// The same, and in every other context once the write that changed it has the manager forget what it queued.
    HRESULT ForgetObject(zcsID id);

    // As a change target, the context only forgets the objects that change.

    HRESULT BeginChanges() override { return S_OK; }
    HRESULT DoAddObjectChange(zcsID, zcsID, BOOL, IzcsObject**) override { return S_OK; }
    HRESULT DoAddChildObjectChange(zcsID, zcsID, u32, const _zcsChildPathEntry*, IzcsObject**) override { return S_OK; }
    HRESULT UndoAddObjectChange(IzcsObject*, BOOL) override { return S_OK; }
    HRESULT DoRemoveObjectChange(zcsID objectID, zcsID, IzcsObject**) override { return ForgetObject(objectID); }
    HRESULT UndoRemoveObjectChange(IzcsObject*) override { return S_FALSE; }
    HRESULT DoModifyObjectChange(zcsID objectID, zcsID, u32, const zcsAttributeID*, const _zcsValue*, _zcsValue*, u32*,
                                 IzcsObject**) override
    {
        return ForgetObject(objectID);
    }
    HRESULT UndoModifyObjectChange(IzcsObject*, u32, const zcsAttributeID*, const _zcsValue*) override { return S_OK; }
    HRESULT EndChanges(HRESULT result) override { return result == E_OUTOFMEMORY ? result : S_OK; }

    /// Passes the lists that the store broadcasts on to every client.
    HRESULT NotifyChanges(IzcsChangeList* changes) override;

    // Transactions, which a lockdown does not stop: zcsRpcServerTransactions.cpp

    HRESULT IsClientTransactionAvailable(const WCHAR* group, DWORD processID, DWORD threadID, BOOL* canTransact,
                                         u32* lastChangeNumber) override;
    HRESULT ClientTransactionComplete(const WCHAR* group, DWORD processID, DWORD threadID) override;
    HRESULT GetCurrentChangeNumber(const WCHAR* group, u32* number) override;
    HRESULT IncrementChangeNumber(const WCHAR* group, u32* number) override;
    HRESULT SetActiveGroup(const WCHAR*) override { return E_NOTIMPL; }
    HRESULT QueueChanges(IzcsChangeList*) override { return E_NOTIMPL; }

private:
    /// Holds the store's lock for a user, until unlocked or destroyed.
    class XStoreLock : ku::qlb::Noncopyable {
    public:
        XStoreLock(const CzcsRpcContext& context, const XUser& user);
        ~XStoreLock() { Unlock(); }

        void Unlock();

    private:
        IzcsTransactionLockCfg* m_Lock;
        const zcsID m_User;
    };

    /// How a write of a user who stamps gets its change number: in the same step on disk as the write, from a store
    /// that offers it. A store that cannot has the number raised after the write, which then stands whether or not the
    /// raise succeeds. For any other user it only passes the writes on. The caller holds the store's user lock.
    class XStamp : ku::qlb::Noncopyable {
    public:
        /// `changeNumber` is the request's place for the number; it is left as it was unless the write gets one.
        XStamp(CzcsRpcContext& context, const XUser& user, u32* changeNumber);

        HRESULT Commit(IzcsAtomicCommit* store, IzcsChangeList* changes, IzcsChangeList** storeChanges);
        HRESULT Import(IzcsAtomicImport* store, const WCHAR* path, IzcsChangeList** changes);
        HRESULT RunResourceExperts(IzcsAtomicSynchronize* store, BOOL forObjects, u32 count, const zcsID* ids, u32 size,
                                   const u8* data, IzcsChangeList** changes);

        /// Gets the number that the store could not give with the write, which has succeeded: a raised one, or for
        /// `changes` that hold nothing and unless `evenIfUnchanged`, the current one. S_OK when nothing was missing.
        HRESULT AfterWrite(IzcsChangeList* changes, bool evenIfUnchanged);

        /// Gives the store's list the group and the write's number, if it has one.
        void Label(IzcsChangeList* changes) const;

        /// The write's number; null when it has none.
        const u32* Number() const { return m_Numbered ? m_ChangeNumber : nullptr; }

    private:
        HRESULT Numbered(HRESULT written);

        CzcsRpcContext& m_Context;
        const WCHAR* const m_Group; ///< null when the user does not stamp
        u32* const m_ChangeNumber;
        const u32 m_Before;
        RefPtr<IzcsStampedWrites> m_Store; ///< null when the number comes after the write
        bool m_Numbered = false;
    };

    /// The path that all of this class's fault sites carry, whichever file they stand in.
    static constexpr const char* kFile = "./source/Servers/Out/Server/zcsRpcServer";

    /// The frame of a request: the lockdown gate, running out of memory, and a reply that the budget cannot hold.
    template <typename Body>
    static HRESULT Serve(const char* signature, Body&& body)
    {
        if (!g_LockdownEvent || g_LockdownEvent->tryWait())
            return E_OUTOFMEMORY;
        try {
            return CatchOutOfMemory(signature, body);
        } catch (const ReplyRefused&) {
            return ZCS_E_BUSY;
        }
    }

    /// The frame of a request that will need the store's user lock, and so passes the busy gate as well.
    template <typename Body>
    HRESULT ServeUnlessBusy(const char* signature, Body&& body)
    {
        return Serve(signature, [&] { return IsStoreBusy() ? ZCS_E_BUSY : body(); });
    }

    template <typename Service>
    HRESULT QueryStore(RefPtr<Service>& service) const
    {
        return Query(m_Configuration.Get(), service);
    }

    bool IsStoreBusy() const;
    HRESULT OpenConfiguration(u32 mode, const WCHAR* storagePath);
    HRESULT NotifyOtherClients(u32 size, const u8* data, BOOL excludeOriginator);
    HRESULT NotifyManagerClosing();
    void ReleaseTransactions();

    /// The caller holds m_SentLock.
    void ForgetSent(const zcsID& id);

    HRESULT SerializeObjectToBuffer(IzcsObject* object, u8** buffer, u32* size);
    HRESULT SerializeObjectsToBuffer(u32 count, IzcsObject** objects, u8** buffer, u32* size);
    HRESULT SerializeEnumToBuffer(IzcsEnumObject* objects, u32* count, u8** buffer, u32* size);
    static HRESULT SerializeClassToStream(IzcsObject* classObject, CzcsOutputStream& stream);
    static HRESULT SerializeChangesToStream(IzcsChangeList* changes, CzcsOutputStream& stream);

    /// Once the store has made a write's changes, bytes that cannot be saved are left out of what the write answers and
    /// tells; only running out of memory ends it.
    static HRESULT UnlessOutOfMemory(HRESULT saved) { return saved == E_OUTOFMEMORY ? saved : S_OK; }

    HRESULT ResolveObject(NeoID number, zcsID id, RefPtr<IzcsObject>& object);
    HRESULT GetExpertName(const char* signature, HRESULT (IzcsServerStatus::*get)(WCHAR*), WCHAR* name);

    /// Leaves `query` null for bytes that ask for no query, which selects every object.
    static HRESULT ParseQuery(BOOL secondForm, u32 size, const u8* data, IzcsConfiguration* configuration,
                              RefPtr<IzcsQuery>& query);
    HRESULT SelectObjects(IzcsQuery* query, RefPtr<IzcsEnumObject>& objects);

    /// A list that the store did not hand over counts as a clean one.
    static RefPtr<IzcsChangeList> OrEmpty(RefPtr<IzcsChangeList> changes);
    HRESULT ReplyWithAddedObjects(IzcsChangeList* clientList, IzcsChangeList* storeList, u32* count, u8** buffer,
                                  u32* size);
    HRESULT FanOutCommit(IzcsChangeList* list, std::span<const u8> asReceived, bool storeChanged, const u32* stamp);
    HRESULT QueueOnStore(IzcsChangeList* changes);
    HRESULT ReplyAndFanOut(IzcsChangeList* changes, const AllocationSite& site, u8** buffer, u32* size);

    IzcsContextOwner* const m_Manager;
    const zcsID m_ServerIdentity;

    // These are written only before the first request and after the last.
    ku::qlb::String m_ClientName;
    RefPtr<IzcsConfiguration> m_Configuration;
    CzcsRemSocketClientNotifier m_ClientNotifier;
    RefPtr<IzcsChangeListNotifier> m_ChangeListNotifier;
    RefPtr<IzcsTransactionLockCfg> m_TransactionLock;

    CzcsHeldShare m_Share; // its bytes beyond the context's own follow m_SentObjects, under m_SentLock

    ku::qlb::Mutex m_UserLock;
    std::list<XUser> m_Users; // guarded by m_UserLock
    u32 m_NextUserCookie = 0; // guarded by m_UserLock

    struct XHeldGrant {
        ku::qlb::String group;
        CzcsHeldShare share;
    };

    ku::qlb::Mutex m_GrantLock;
    std::list<XHeldGrant> m_TransactionGroups; // guarded by m_GrantLock; granted and not completed, repeats kept

    ku::qlb::Mutex m_SentLock;
    std::set<zcsID> m_SentObjects;       // guarded by m_SentLock; sent in full, and not changed since
    std::list<std::set<zcsID>> m_Unsent; // guarded by m_SentLock; the first sends of each reply still being built

    // Loans are copies of m_OwnLoan. The last of them deletes nothing: it sets m_AllLoansBack.
    ku::qlb::osdep::Event m_AllLoansBack{/*manualReset=*/true, /*initialState=*/false};
    Loan m_OwnLoan{this, [](CzcsRpcContext* self) { self->m_AllLoansBack.set(); }};
    const std::weak_ptr<CzcsRpcContext> m_Lender = m_OwnLoan;
};
