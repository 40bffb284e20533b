/*
 * Puts an RPC interface into service with the RPC runtime and takes it out again. Both Initialize
 * methods clear *bindings and work out whether a remote endpoint is wanted; Register then
 * registers the interface and has Publish open the endpoint, fetch the binding handles and enter
 * them in the endpoint mapper. The binding vector is the state that links start and end: the
 * caller keeps it and hands it to FinalizeServer, where null means that there is nothing to undo.
 */
#include "source/Servers/Out/Server/zcsRpcManager.h"

#include "source/Servers/Out/Server/zcsSettings.h"
#include "source/Servers/Out/Server/zcsTrace.h"

#include <optional>

using ku::qlb::NarrowString;

namespace {

// The MaxCalls argument of RpcServerUseProtseqEp: a backlog of waiting requests, not a limit on
// the calls that run at once.
constexpr unsigned kEndpointQueueLength = 10;
// Nonzero makes RpcServerUnregisterIf wait for the interface's running calls, so it must not be
// used from inside such a call, which would wait for its own end.
constexpr unsigned kWaitForCalls = 1;

/// What is traced while one of the two interfaces is registered. Each text may show a status.
struct Texts {
    const char* registering;
    const char* notRegistered;
    const char* selecting;
    const char* notSelected;
    const char* noBindings;
    const char* mapperStatus;
    const char* unregisterStatus;
    const char* failed;
};

constexpr Texts kBootstrapTexts{
    .registering = "CzcsRpcManager::InitializeBootstrapServer: registering RPC interface",
    .notRegistered = "CzcsRpcManager::InitializeBootstrapServer: failed to register RPC interface",
    .selecting = "CzcsRpcManager::InitializeBootstrapServer: selecting remote RPC protocol",
    .notSelected = "CzcsRpcManager::InitializeBootstrapServer: failed to select remote protocol sequence",
    .noBindings = "CzcsRpcManager::InitializeBootstrapServer: failed to get server binding handles",
    .mapperStatus = "CzcsRpcManager::InitializeBootstrapServer: RpcEpRegister returned ignored status=%ld",
    .unregisterStatus = "CzcsRpcManager::InitializeBootstrapServer: RpcServerUnregisterIf returned status=%ld",
    .failed = "CzcsRpcManager::InitializeBootstrapServer: Failed with error %ld",
};

constexpr Texts kServerTexts{
    .registering = "CzcsRpcManager::InitializeServer: registering RPC interface",
    .notRegistered = "CzcsRpcManager::InitializeServer: failed to register RPC interface",
    .selecting = "CzcsRpcManager::InitializeServer: selecting remote RPC protocol",
    .notSelected = "CzcsRpcManager::InitializeServer: failed to select remote protocol sequence",
    .noBindings = "CzcsRpcManager::InitializeServer: failed to get server binding handles",
    .mapperStatus = "CzcsRpcManager::InitializeServer: RpcEpRegister returned ignored status=%ld",
    .unregisterStatus = "CzcsRpcManager::InitializeServer: RpcServerUnregisterIf returned status=%ld",
    .failed = "CzcsRpcManager::InitializeServer: Failed with error %ld",
};

struct Endpoint {
    NarrowString protocolSequence;
    NarrowString address;
};

void TraceStatus(u32 bits, const char* text, RPC_STATUS status = RPC_S_OK)
{
    // The texts show the status with %ld, and the braces refuse to compile if RPC_STATUS had to be
    // narrowed to a long.
    zcsTrace(bits, text, long{status});
}

/// Passes a status on, and traces the text when it is a failure.
RPC_STATUS Checked(RPC_STATUS status, const char* text)
{
    if (status != RPC_S_OK)
        TraceStatus(kTraceFailures, text, status);
    return status;
}

// Runs with the interface already registered and leaves it so on failure; Register takes it back.
RPC_STATUS Publish(RPC_IF_HANDLE ifSpec, const std::optional<Endpoint>& endpoint, const Texts& texts,
                   RPC_BINDING_VECTOR** bindings)
{
    if (endpoint) {
        TraceStatus(kTraceProgress, texts.selecting);
        const RPC_STATUS status = RpcServerUseProtseqEp(endpoint->protocolSequence.c_str(), kEndpointQueueLength,
                                                        endpoint->address.c_str(), nullptr);
        if (Checked(status, texts.notSelected) != RPC_S_OK)
            return status;
    }
    // Without an endpoint of its own, the interface is published on the bindings that the process
    // has already. If there are none, the runtime answers RPC_S_NO_BINDINGS, and the start fails.
    if (const RPC_STATUS status = Checked(RpcServerInqBindings(bindings), texts.noBindings))
        return status;

    // A mapper that refuses the entries does not fail the start. Its status is traced as progress
    // even when it is RPC_S_OK.
    TraceStatus(kTraceProgress, texts.mapperStatus, RpcEpRegister(ifSpec, *bindings, nullptr, nullptr));
    return RPC_S_OK;
}

RPC_STATUS Register(RPC_IF_HANDLE ifSpec, const std::optional<Endpoint>& endpoint, const Texts& texts,
                    RPC_BINDING_VECTOR** bindings)
{
    TraceStatus(kTraceProgress, texts.registering);
    RPC_STATUS status = Checked(RpcServerRegisterIf(ifSpec, nullptr, nullptr), texts.notRegistered);
    if (status == RPC_S_OK) {
        status = Publish(ifSpec, endpoint, texts, bindings);
        // The status of unregistering is traced but not returned, so that the caller still gets
        // the failure from Publish.
        if (status != RPC_S_OK)
            Checked(RpcServerUnregisterIf(ifSpec, nullptr, kWaitForCalls), texts.unregisterStatus);
    }
    // A failure is traced twice: RPC_S_NO_BINDINGS, for example, gives the noBindings text in
    // Publish and then the failed text with its number here.
    return Checked(status, texts.failed);
}

} // namespace

RPC_STATUS CzcsRpcManager::InitializeBootstrapServer(RPC_IF_HANDLE ifSpec, bool localOnly,
                                                     RPC_BINDING_VECTOR** bindings)
{
    *bindings = nullptr;
    if (localOnly)
        return RPC_S_OK;

    u32 remoteAccess = 0;
    AllocPtr<WCHAR> address;
    const HRESULT read = zcsReadSettings({.remoteAccess = &remoteAccess, .bootstrapEndpoint = address.Out()});
    // A failed read is traced and returned. With remote access 0 or no network, a read of S_OK
    // passes through Checked untraced, and the caller gets success with null bindings.
    if (FAILED(read) || remoteAccess == 0 || !IsNetworkAvailable())
        return Checked(read, kBootstrapTexts.failed);

    return Register(ifSpec, Endpoint{"ncacn_ip_tcp", NarrowString(address.Get())}, kBootstrapTexts, bindings);
}

RPC_STATUS CzcsRpcManager::InitializeServer(RPC_IF_HANDLE ifSpec, bool localOnly, RPC_BINDING_VECTOR** bindings)
{
    *bindings = nullptr;
    u32 remoteAccess = 0;
    AllocPtr<WCHAR> protocolSequence;
    AllocPtr<WCHAR> address;
    // The settings are read even when localOnly is set, so a failed read stops a local start too.
    const HRESULT read = zcsReadSettings(
        {.remoteAccess = &remoteAccess, .protocolSequence = protocolSequence.Out(), .endpoint = address.Out()});
    if (FAILED(read))
        return Checked(read, kServerTexts.failed);

    std::optional<Endpoint> endpoint;
    // An empty endpoint makes Publish skip opening one, while the interface is still registered.
    // With remoteAccess 1, localOnly false takes the endpoint from the settings, and localOnly
    // true leaves it empty.
    if (!localOnly && remoteAccess != 0) {
        if (IsNetworkAvailable())
            endpoint = {NarrowString(protocolSequence.Get()), NarrowString(address.Get())};
        else
            zcsTrace(kTraceWarnings, "CzcsRpcManager::InitializeServer: detected no network");
    }
    return Register(ifSpec, endpoint, kServerTexts, bindings);
}

RPC_STATUS CzcsRpcManager::FinalizeServer(RPC_IF_HANDLE ifSpec, RPC_BINDING_VECTOR** bindings)
{
    if (!*bindings) {
        zcsTrace(kTraceProgress,
                 "CzcsRpcManager::FinalizeServer: *bindings == NULL (assuming bootstrapper with remote disabled)");
        return RPC_S_OK;
    }

    // Comes first, so that no call of the interface is still running when its mapper entries and
    // bindings go.
    if (const RPC_STATUS status = RpcServerUnregisterIf(ifSpec, nullptr, kWaitForCalls))
        return Checked(status, "CzcsRpcManager::FinalizeServer: RpcServerUnregisterIf returned status=%ld");

    // A vector that the runtime calls invalid is not one to free.
    if (const RPC_STATUS status = RpcEpUnregister(ifSpec, *bindings, nullptr))
        return status == RPC_S_INVALID_ARG
                   ? RPC_S_OK
                   : Checked(status, "CzcsRpcManager::FinalizeServer: RpcEpUnregister returned status=%ld");

    // On success this also sets *bindings to null, so a second call with the same pointer does
    // nothing.
    return Checked(RpcBindingVectorFree(bindings),
                   "CzcsRpcManager::FinalizeServer: RpcBindingVectorFree returned status=%ld");
}
