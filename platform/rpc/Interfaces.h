#pragma once

#include <rpc.h>

#include <atomic>
#include <memory>

namespace kurpcs {

/// A registration. Connections that bound to it keep it after it has been withdrawn.
struct Interface {
    explicit Interface(RPC_IF_HANDLE ifSpec) : record(ifSpec), id(ifSpec->InterfaceId) {}

    /// Valid only for a caller that took a CallSlot and then found the interface not withdrawn.
    const RPC_IF_HANDLE record;
    const RpcSyntax id;
    std::atomic<bool> withdrawn = false;
};

/// The interface that can serve a client of `wanted`: same major version, and a minor one at least as high. Or null.
std::shared_ptr<const Interface> FindInterface(const RpcSyntax& wanted);

} // namespace kurpcs
