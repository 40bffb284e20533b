// zcshost: plays the target's start-up. It loads the server module, runs it, and cleans it up again.

#include "platform/host/AllocatedMemory.h"
#include "platform/host/Module.h"
#include "platform/host/Options.h"
#include "platform/host/Ports.h"
#include "platform/host/Root.h"

#include "ku/qlb/osdep/NamedEvent.h"
#include "source/Common/zcsOutOfMemory.h"
#include "source/Common/zcsStoreInterfaces.h"
#include "source/Servers/Out/Server/zcsouts.h"
#include "source/Servers/stub2/zcsStartupOptions.h"

#include <rpcHost.h>
#include <zcsCompanionHost.h>

#include <malloc.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>

using namespace host;
using ku::qlb::osdep::NamedEvent;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitBadOption = 2;

/// The server module between its start-up and its clean-up.
class RunningServer : ku::qlb::Noncopyable {
public:
    explicit RunningServer(const Module& module)
        : m_Init(module.Find<decltype(zcssvr_StartupLibraryInit)>("zcssvr_StartupLibraryInit")),
          m_Cleanup(module.Find<decltype(zcssvr_StartupLibraryCleanup)>("zcssvr_StartupLibraryCleanup"))
    {}

    ~RunningServer() { m_Cleanup(); }

    /// Returns once the server has tried to listen.
    void Start()
    {
        if (SUCCEEDED(m_Init())) {
            // Taken and put back, because a manual-reset wait would poll.
            NamedEvent started("ZCSRpcStartedEvent", /*manualReset=*/false, /*initialState=*/false);
            started.wait();
            started.set();
        }

        // Start-up goes on after some allocations fail, but the server would then refuse every client.
        if (NamedEvent(kLockdownEventName, /*manualReset=*/true, /*initialState=*/false).tryWait())
            throw std::runtime_error("the server module ran out of memory while starting");
    }

private:
    decltype(zcssvr_StartupLibraryInit)& m_Init;
    decltype(zcssvr_StartupLibraryCleanup)& m_Cleanup;
};

constexpr int kLargeBlock = 1024 * 1024;

/// Blocks the signals that stop the server, in every thread to come, so that only sigwait sees them.
sigset_t PrepareProcess()
{
    // A reader of the trace that has gone, or a file that may not grow, must fail the write and nothing more.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    // Blocks of a large reply or request go straight back to the system when they are freed. Left to itself, the C
    // library raises this threshold to the size of the largest block freed, after which such blocks stay in the heap
    // of the thread that freed them, where tidying cannot reach the top of it.
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);

    // Each client takes at least two descriptors.
    if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    return stopSignals;
}

/// Null when the store does not open, which it has then said itself.
RefPtr<IzcsConfiguration> OpenStore(const Module& storeModule)
{
    zcsStartupOptions options;
    RefPtr<IzcsConfiguration> store;
    storeModule.Find<HRESULT(zcsStartupOptions*, IzcsConfiguration**)>("zcsGetConfiguration2_zcsin")(&options,
                                                                                                     store.Out());
    return store;
}

void Configure(const Options& options, const GUID& identity)
{
    companion::Settings settings;
    settings.remoteAccess = options.remoteAccess;
    settings.bootstrapEndpoint = std::to_string(options.bootstrapPort);
    settings.endpoint = std::to_string(options.rpcPort);
    settings.notificationPort = std::to_string(options.notifyPort);
    settings.serverIdentity = identity;
    companion::Configure(settings);
}

void AnnounceReady(const std::vector<Port>& ports)
{
    std::string line = "zcshost: ready";
    for (const Port& port : ports)
        line += std::string(", ") + port.purpose + " " + port.Text();
    std::printf("%s%s\n", line.c_str(), ports.empty() ? ", remote access is off" : "");
    std::fflush(stdout);
}

// Whatever can be refused is looked at before anything is written.
int Serve(const Options& options)
{
    const sigset_t stopSignals = PrepareProcess();
    const vxhost::Descriptor rootLock = LockRoot(options.root);
    const std::vector<Port> ports = WantedPorts(options);
    RequireFree(ports);
    const std::optional<GUID> identity = ReadIdentity();

    const Module rpcModule("kurpcs.out");
    const Module storeModule("zcsin.out");
    const Module serverModule("zcssvr.out");
    rpcModule.Find<decltype(RpcHostSetListenAddress)>("RpcHostSetListenAddress")(options.listenAddress.c_str());
    rpcModule.Find<decltype(RpcHostSetRequestBudget)>("RpcHostSetRequestBudget")(std::size_t{options.requestBudgetMiB}
                                                                                 << 20);
    rpcModule.Find<decltype(RpcHostSetConnectionLimit)>("RpcHostSetConnectionLimit")(options.maxConnections);
    rpcModule.Find<decltype(RpcHostSetMemoryLimit)>("RpcHostSetMemoryLimit")(std::size_t{options.memoryLimitMiB} << 20,
                                                                             AllocatedBytes);
    rpcModule.Find<decltype(RpcHostSetThreadPeakGauge)>("RpcHostSetThreadPeakGauge")(ThreadAllocationPeak);
    serverModule.Find<decltype(zcssvr_HostSetHeldBudget)>("zcssvr_HostSetHeldBudget")(std::size_t{options.heldBudgetMiB}
                                                                                      << 20);

    // The server would open the store only for its first client, and close it after its last.
    const RefPtr<IzcsConfiguration> store = OpenStore(storeModule);
    if (!store)
        return kExitFailure;
    Configure(options, identity ? *identity : CreateIdentity());

    RunningServer server(serverModule);
    server.Start();
    RequireListening(ports);
    AnnounceReady(ports);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}

int ShowVersion()
{
    const Module serverModule("zcssvr.out");
    auto& getStrings = serverModule.Find<decltype(nKUVersion_KVL_ZCS_SERVER_getVersionStringArray)>(
        "nKUVersion_KVL_ZCS_SERVER_getVersionStringArray");
    for (const char* const* text = getStrings(); *text; ++text)
        std::puts(*text);
    return 0;
}

} // namespace

int main(int argc, char** argv)
try {
    const Options options = ParseOptions(argc, argv);
    if (options.action == Options::Action::ShowHelp) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    vxhost::SetRoot(options.root);
    companion::SetTraceMask(options.traceMask);
    return options.action == Options::Action::ShowVersion ? ShowVersion() : Serve(options);
} catch (const BadOption& error) {
    std::fprintf(stderr, "zcshost: %s; see zcshost --help\n", error.what());
    return kExitBadOption;
} catch (const std::exception& error) {
    std::fprintf(stderr, "zcshost: %s\n", error.what());
    return kExitFailure;
}
