#pragma once

#include "platform/store/Groups.h"
#include "platform/store/Listeners.h"
#include "platform/store/RunningExports.h"
#include "platform/store/Transaction.h"
#include "platform/store/UserLock.h"

#include <atomic>

namespace zcsin {

/// The process's one store. Any thread may call.
///
/// Lock order: the user lock, the write lock, the lock of the list that is committed, then one of the table's, the
/// database's and the groups'. Readers take the table's alone, which a writer holds only to swap pointers. An object
/// enumerator's lock comes before the table's keeping lock, which a writer takes after the table's to hand removed
/// objects over, and under which it asks the enumerators' keepers to pay.
class Store final : public IzcsConfiguration,
                    public IzcsFastStorage,
                    public IzcsInternalStorage,
                    public IzcsDictionaryDependencies,
                    public IzcsDictionaryMapping,
                    public IzcsChangeListSource,
                    public IzcsTransactionLockCfg,
                    public IzcsServerStatus,
                    public IzcsServerSynchronizedConfiguration2,
                    public IzcsAtomicCommit,
                    public IzcsAtomicImport,
                    public IzcsAtomicSynchronize,
                    public IzcsStampedWrites {
public:
    /// Opens the store unless it is open; the last Release closes it. What it throws names the file and the fault.
    static RefPtr<Store> Open();

    const Dictionaries& Classes() const { return m_Dictionaries; }
    const ObjectTable& Objects() const { return m_Contents.objects; }

    /// Null for an empty entry.
    RefPtr<IzcsObject> HandleTo(SharedEntry entry);

    /// Commits one value and publishes the change for every client.
    HRESULT SetValue(const SharedEntry& entry, zcsAttributeID attribute, const Value& value);

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    u32 AddRef() override { return ++m_References; }
    u32 Release() override;

    // Reads
    HRESULT GetClass(const zcsID* id, IzcsObject** classObject) override;
    HRESULT GetObject(const zcsID* id, IzcsObject** object) override;
    HRESULT GetObject(NeoID number, IzcsObject** object) override;
    HRESULT GetObjects(u32 count, const zcsID* ids, const zcsID* classIDs, IzcsObject** objects) override;
    HRESULT CreateQuery(zcsID classID, i32 flag, i32 combine, IzcsQuery** query) override;
    HRESULT CreateQuery2(zcsID classID, i32 flag, i32 combine, IzcsQuery** query) override;
    HRESULT EnumObjects(IzcsQuery* query, IzcsEnumObject** objects) override;
    HRESULT EnumObjectIDs(IzcsQuery* query, IzcsEnumID** ids) override;
    HRESULT EnumObjectIDs2(IzcsQuery* query, IzcsEnumID** ids) override;
    HRESULT EnumDependencies(IzcsEnumDictionaryDependency** dependencies) override;
    HRESULT EnumClassIDs(zcsID dictionaryID, IzcsEnumID** classIDs) override;
    HRESULT ExportToFile(u32 count, const zcsID* ids, const WCHAR* path) override;

    // Writes
    HRESULT Commit(IzcsChangeList* changes, IzcsChangeList** storeChanges) override;
    HRESULT Import(void* reserved, const WCHAR* path, IzcsChangeList** changes) override;
    HRESULT RunResourceExperts(void* reserved, BOOL forObjects, u32 count, const zcsID* ids, u32 size, const u8* data,
                               IzcsChangeList** changes) override;
    HRESULT CommitStamped(IzcsChangeList* changes, const WCHAR* group, u32* changeNumber,
                          IzcsChangeList** storeChanges) override;
    HRESULT ImportStamped(void* reserved, const WCHAR* path, const WCHAR* group, u32* changeNumber,
                          IzcsChangeList** changes) override;
    HRESULT RunResourceExpertsStamped(void* reserved, BOOL forObjects, u32 count, const zcsID* ids, u32 size,
                                      const u8* data, const WCHAR* group, u32* changeNumber,
                                      IzcsChangeList** changes) override;
    HRESULT IsBusy(u32* busy) override;
    HRESULT GetCurrentExpert(WCHAR* name) override;
    HRESULT GetLastPastDueExpert(WCHAR* name) override;

    // Keeping clients in step
    HRESULT LockUser(zcsID user) override;
    HRESULT UnlockUser(zcsID user) override;
    HRESULT Advise(IzcsChangeListNotifier* listener) override;
    HRESULT Unadvise(IzcsChangeListNotifier* listener) override;
    HRESULT QueueChanges(IzcsChangeList* changes) override;
    HRESULT IsClientTransactionAvailable(const WCHAR* group, DWORD processID, DWORD threadID, BOOL* canTransact,
                                         u32* lastChangeNumber) override;
    HRESULT ClientTransactionComplete(const WCHAR* group, DWORD processID, DWORD threadID) override;
    HRESULT ReleaseTransaction(const WCHAR* group, u32, u32, u32) override;
    HRESULT GetCurrentChangeNumber(const WCHAR* group, u32* number) override;
    HRESULT IncrementChangeNumber(const WCHAR* group, u32* number) override;
    HRESULT SetActiveGroup(const WCHAR*) override { return E_NOTIMPL; }

private:
    friend class Transaction;

    Store();
    ~Store() = default;

    HRESULT HandOut(SharedEntry entry, IzcsObject** object);
    HRESULT CommitList(IzcsChangeList* changes, const Transaction::Stamp* stamp, IzcsChangeList** storeChanges);
    HRESULT ImportFile(const WCHAR* path, const Transaction::Stamp* stamp, IzcsChangeList** changes);
    HRESULT RunExperts(u32 count, const zcsID* ids, const Transaction::Stamp* stamp, IzcsChangeList** changes);
    HRESULT Select(IzcsQuery* query, std::vector<Version>& selected) const;

    std::atomic<u32> m_References = 0;
    const Dictionaries m_Dictionaries;
    Contents m_Contents;
    const std::unique_ptr<Database> m_Database;
    Groups m_Groups;
    Listeners m_Listeners;

    /// One for all users, so that change numbers follow the order of the commits.
    UserLock m_UserLock;

    std::mutex m_WriteLock; // held by the Transaction
    RunningExports m_Exports;
    std::atomic<bool> m_ExpertRuns = false;
};

} // namespace zcsin
