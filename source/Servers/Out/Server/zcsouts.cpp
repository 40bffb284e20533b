// The module's start-up and clean-up.

#include "source/Servers/Out/Server/zcsouts.h"

#include "source/Servers/Out/Server/zcsContextManager.h"
#include "source/Servers/Out/Server/zcsHoldings.h"
#include "source/Servers/Out/Server/zcsRpcListenerThread.h"
#include "source/Servers/Out/Server/zcsRpcSingletonServer.h"
#include "source/Servers/Out/Server/zcsTrace.h"

namespace {

constexpr const char* kFile = "source/Servers/Out/Server/zcsouts";
constexpr AllocationSite kLockdownEventSite{kFile, 47};
constexpr AllocationSite kListenerSite{kFile, 53};

// A static object, so the two traces mark the loading and unloading of the module itself, not the
// calls to start-up and clean-up.
const struct ModuleLife {
    ModuleLife() { zcsTrace(kTraceProgress, "zcssvr: Process attach"); }
    ~ModuleLife() { zcsTrace(kTraceProgress, "zcssvr: Process detach"); }
} s_ModuleLife;

// Null until start-up gets as far as the listener, and again after clean-up. Resetting it while
// null does nothing.
std::unique_ptr<CzcsRpcListenerThread> g_vxworksServiceListener;

} // namespace

// Builds what requests rely on before the listener exists. An allocation that fails ends the
// lambda there, so the later steps do not run.
HRESULT zcssvr_StartupLibraryInit()
{
    return CatchOutOfMemory("HRESULT zcssvr_StartupLibraryInit()", [] {
        zcsRefreshHook();
        // A manual-reset event stays set once it is signalled, so one signal reaches every waiter,
        // including one that starts to wait later.
        g_LockdownEvent = kLockdownEventSite.New<ku::qlb::osdep::NamedEvent>(kLockdownEventName, /*manualReset=*/true,
                                                                             /*initialState=*/false);

        zcsTrace(kTraceProgress, "zcssvr_StartupLibraryInit: intializing ZCS rpc singleton server");
        CzcsRpcSingletonServer::Initialize();

        zcsTrace(kTraceProgress, "zcssvr_StartupLibraryInit: intializing ZCS rpc context manager");
        CzcsRpcContextManager::Initialize();

        zcsTrace(kTraceProgress, "zcssvr_StartupLibraryInit: starting ZCS rpc listener");
        // The listener is stored before it is started, so clean-up still finds and destroys it
        // when Start fails.
        g_vxworksServiceListener = kListenerSite.New<CzcsRpcListenerThread>(/*localOnly=*/false);
        return g_vxworksServiceListener->Start();
    });
}

// Takes things down in the reverse of the start-up order: listener, contexts, singleton server,
// lockdown event.
int zcssvr_StartupLibraryCleanup()
{
    // First, so that no request is left to reach what follows.
    g_vxworksServiceListener.reset();

    zcsTrace(kTraceProgress, "zcssvr_StartupLibraryCleanup: finalizing ZCS rpc context manager");
    CzcsRpcContextManager::Finalize();
    CzcsRemSocketClientNotifierManager::Finalize();

    zcsTrace(kTraceProgress, "zcssvr_StartupLibraryCleanup: finalizing ZCS rpc singleton server");
    CzcsRpcSingletonServer::Finalize();
    g_LockdownEvent.reset();

    zcsTrace(kTraceProgress, "zcssvr_StartupLibraryCleanup: closed all ZCS rpc connections and shut down");
    return 0;
}

void zcssvr_HostSetHeldBudget(std::size_t bytes)
{
    CzcsHoldings::SetBudget(bytes);
}
