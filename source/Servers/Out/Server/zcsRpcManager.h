#pragma once

#include <rpc.h>

/// Registers the interfaces with the RPC runtime. Results are RPC statuses, or the failure of reading the settings.
/// After a failure the interface is not registered and *bindings is null.
class CzcsRpcManager {
public:
    /// Does nothing when `localOnly` is set or remote access is off.
    static RPC_STATUS InitializeBootstrapServer(RPC_IF_HANDLE ifSpec, bool localOnly, RPC_BINDING_VECTOR** bindings);

    /// Opens no endpoint when `localOnly` is set or remote access is off.
    static RPC_STATUS InitializeServer(RPC_IF_HANDLE ifSpec, bool localOnly, RPC_BINDING_VECTOR** bindings);

    /// Undoes either, and waits for the interface's running calls.
    static RPC_STATUS FinalizeServer(RPC_IF_HANDLE ifSpec, RPC_BINDING_VECTOR** bindings);

    static bool IsNetworkAvailable() { return true; }
};
