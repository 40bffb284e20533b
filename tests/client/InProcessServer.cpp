/*
 * Runs the server and its store inside the test's process, on files installed under a temporary
 * root and on three reserved ports. The constructor puts files and settings in place before Start
 * opens the store and then the server. Stop takes them down in the reverse order, so that Start
 * can follow it again.
 */
#include "tests/client/InProcessServer.h"

#include "ku/qlb/osdep/NamedEvent.h"
#include "source/Common/zcsStoreServices.h"
#include "source/Servers/Out/Server/zcsouts.h"
#include "source/Servers/stub2/zcsStartupOptions.h"

#include <zcsCompanionHost.h>

namespace {

/// A wait takes the signal away.
ku::qlb::osdep::NamedEvent StartedEvent()
{
    return {"ZCSRpcStartedEvent", /*manualReset=*/false, /*initialState=*/false};
}

} // namespace

InProcessServer::InProcessServer(bool remoteAccess)
{
    m_Root.Install(STORE_MODULE, "/c/ku-rt/system/zcsin.out");
    m_Root.Install(SOURCE_ROOT "/platform/store/dictionaries/sample.json", "/c/ku-rt/system/dictionaries/sample.json");
    m_Root.Install(SOURCE_ROOT "/tests/support/all-types.json", "/c/ku-rt/system/dictionaries/all-types.json");
    m_StoreModule.emplace("zcsin.out");

    companion::Settings settings;
    settings.remoteAccess = remoteAccess;
    settings.bootstrapEndpoint = m_BootstrapPort.Text();
    settings.endpoint = m_RpcPort.Text();
    settings.notificationPort = m_NotificationPort.Text();
    companion::Configure(settings);
    Start();
}

u32 InProcessServer::StoreReferences() const
{
    // Release returns the count that is left, so the pair reads it without changing it; m_Store's
    // own reference is included.
    m_Store->AddRef();
    return m_Store->Release();
}

void InProcessServer::HoldWritesUp() const
{
    RefPtr<IzcsTransactionLockCfg> lock;
    if (FAILED(Query(m_Store.Get(), lock)) || FAILED(lock->LockUser({})))
        throw std::runtime_error("the store's writes cannot be held up");
}

void InProcessServer::LetWritesGoOn() const
{
    RefPtr<IzcsTransactionLockCfg> lock;
    if (FAILED(Query(m_Store.Get(), lock)) || FAILED(lock->UnlockUser({})))
        throw std::runtime_error("the store's writes cannot go on");
}

void InProcessServer::Stop()
{
    zcssvr_StartupLibraryCleanup();
    m_Store = {};
    // Start leaves the event signalled; taking that away keeps the next Start from passing its
    // wait too early.
    StartedEvent().tryWait();
}

void InProcessServer::Start()
{
    auto& open = m_StoreModule->Find<HRESULT(zcsStartupOptions*, IzcsConfiguration**)>("zcsGetConfiguration2_zcsin");
    zcsStartupOptions options;
    // The store comes first, and if it does not open the server is not started.
    if (FAILED(open(&options, m_Store.Out())) || FAILED(zcssvr_StartupLibraryInit()))
        throw std::runtime_error("the server does not start");
    StartedEvent().wait();
    StartedEvent().set();
}
