#include "platform/store/Store.h"

#include "platform/store/Fault.h"
#include "platform/store/Files.h"
#include "source/Common/zcsOutOfMemory.h"
#include "source/Servers/stub2/zcsStartupOptions.h"

#include <vxHost.h>

namespace zcsin {

namespace {

constexpr const char* kDictionaryFolder = "/c/ku-rt/system/dictionaries";
constexpr const char* kDatabaseFile = "/c/ku-rt/system/zcsin.db";

std::mutex s_OpenLock;
Store* s_Store = nullptr; // guarded by s_OpenLock

HRESULT GetConfiguration(IzcsConfiguration** configuration)
{
    if (!configuration)
        return E_POINTER;
    *configuration = nullptr;
    try {
        *configuration = Store::Open().Detach();
        return S_OK;
    } catch (const std::bad_alloc&) {
        zcsReportOutOfMemory("HRESULT zcsin::GetConfiguration(IzcsConfiguration**)");
        return E_OUTOFMEMORY;
    } catch (const std::exception& error) {
        TraceFault(error.what());
        return E_FAIL;
    }
}

} // namespace

Store::Store()
    : m_Dictionaries(vxhost::HostPath(kDictionaryFolder)),
      m_Database(OpenDatabase(vxhost::HostPath(kDatabaseFile), m_Dictionaries, m_Contents)),
      m_Groups(std::move(m_Contents.changeNumbers))
{}

RefPtr<Store> Store::Open()
{
    const std::scoped_lock guard(s_OpenLock);
    if (!s_Store) {
        s_Store = new Store;
        // No export runs while the store is closed, so what is left in their folder is what a crash cut short. A store
        // that fails to open leaves every file as it was.
        ClearExportScratch();
    }
    return RefPtr(s_Store);
}

u32 Store::Release()
{
    for (u32 count = m_References; count > 1;) {
        if (m_References.compare_exchange_weak(count, count - 1))
            return count - 1;
    }

    // The last reference goes under the lock, so that Open meets neither a dying store nor its locked database.
    const std::scoped_lock guard(s_OpenLock);
    const u32 left = --m_References;
    if (left == 0)
        delete std::exchange(s_Store, nullptr);
    return left;
}

HRESULT Store::QueryInterface(const GUID& iid, void** out)
{
    return AnswerQuery<IzcsFastStorage, IzcsInternalStorage, IzcsDictionaryDependencies, IzcsDictionaryMapping,
                       IzcsChangeListSource, IzcsTransactionLockCfg, IzcsServerStatus,
                       IzcsServerSynchronizedConfiguration, IzcsServerSynchronizedConfiguration2, IzcsAtomicCommit,
                       IzcsAtomicImport, IzcsAtomicSynchronize, IzcsStampedWrites>(this, iid, out);
}

HRESULT Store::LockUser(zcsID)
{
    m_UserLock.lock();
    return S_OK;
}

HRESULT Store::UnlockUser(zcsID)
{
    m_UserLock.unlock();
    return S_OK;
}

HRESULT Store::Advise(IzcsChangeListNotifier* listener)
{
    if (!listener)
        return E_POINTER;
    m_Listeners.Add(listener);
    return S_OK;
}

HRESULT Store::Unadvise(IzcsChangeListNotifier* listener)
{
    return m_Listeners.Remove(listener) ? S_OK : E_INVALIDARG;
}

HRESULT Store::QueueChanges(IzcsChangeList* changes)
{
    if (!changes)
        return E_POINTER;
    m_Listeners.Publish(changes);
    return S_OK;
}

HRESULT Store::IsClientTransactionAvailable(const WCHAR* group, DWORD processID, DWORD threadID, BOOL* canTransact,
                                            u32* lastChangeNumber)
{
    if (!canTransact || !lastChangeNumber)
        return E_POINTER;
    *canTransact = m_Groups.Take(group, {processID, threadID}) ? TRUE : FALSE;
    return GetCurrentChangeNumber(group, lastChangeNumber);
}

HRESULT Store::ClientTransactionComplete(const WCHAR* group, DWORD processID, DWORD threadID)
{
    return m_Groups.Complete(group, {processID, threadID}) ? S_OK : E_INVALIDARG;
}

HRESULT Store::ReleaseTransaction(const WCHAR* group, u32, u32, u32)
{
    m_Groups.Free(group);
    return S_OK;
}

HRESULT Store::GetCurrentChangeNumber(const WCHAR* group, u32* number)
{
    if (!number)
        return E_POINTER;
    *number = m_Groups.ChangeNumber(group);
    return S_OK;
}

// A write of its own, which waits for any other.
HRESULT Store::IncrementChangeNumber(const WCHAR* group, u32* number)
{
    if (!number)
        return E_POINTER;
    return Guarded([&] {
        const Transaction::Stamp stamp{group, /*evenIfUnchanged=*/true, number};
        RefPtr<IzcsChangeList> none;
        return Transaction(*this, Transaction::Author::Store).Commit(none.Out(), &stamp);
    });
}

} // namespace zcsin

// There is one store, which is created when it is first opened. So the three entry points do the same, and the options
// change nothing.
#pragma GCC visibility push(default)

extern "C" HRESULT zcsGetConfiguration2_zcsin(zcsStartupOptions*, IzcsConfiguration** configuration)
{
    return zcsin::GetConfiguration(configuration);
}

extern "C" HRESULT zcsOpenStorage2_zcsin(zcsStartupOptions*, IzcsConfiguration** configuration)
{
    return zcsin::GetConfiguration(configuration);
}

extern "C" HRESULT zcsCreateStorage2_zcsin(zcsStartupOptions*, IzcsConfiguration** configuration)
{
    return zcsin::GetConfiguration(configuration);
}

#pragma GCC visibility pop
