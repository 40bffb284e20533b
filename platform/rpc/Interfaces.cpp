#include "platform/rpc/Interfaces.h"

#include "platform/rpc/CallSlot.h"
#include "platform/rpc/Status.h"
#include "platform/vxworks/Immortal.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

using namespace kurpcs;

namespace {

struct Registry {
    std::mutex lock;
    std::vector<std::shared_ptr<Interface>> interfaces; // guarded by lock

    auto Find(const RpcSyntax& id)
    {
        return std::ranges::find_if(interfaces, [&](const auto& interface) {
            return interface->id.uuid == id.uuid && interface->id.majorVersion == id.majorVersion;
        });
    }
};

void Register(RPC_IF_HANDLE ifSpec)
{
    auto& registry = vxhost::Immortal<Registry>();
    const std::scoped_lock guard(registry.lock);
    const auto found = registry.Find(ifSpec->InterfaceId);
    if (found == registry.interfaces.end())
        registry.interfaces.push_back(std::make_shared<Interface>(ifSpec));
    else if ((*found)->record != ifSpec)
        std::exchange(*found, std::make_shared<Interface>(ifSpec))->withdrawn = true;
}

std::shared_ptr<Interface> Withdraw(RPC_IF_HANDLE ifSpec)
{
    auto& registry = vxhost::Immortal<Registry>();
    const std::scoped_lock guard(registry.lock);
    const auto found = registry.Find(ifSpec->InterfaceId);
    if (found == registry.interfaces.end())
        RpcRaiseException(RPC_S_UNKNOWN_IF);

    auto interface = *found;
    interface->withdrawn = true;
    registry.interfaces.erase(found);
    return interface;
}

} // namespace

std::shared_ptr<const Interface> kurpcs::FindInterface(const RpcSyntax& wanted)
{
    auto& registry = vxhost::Immortal<Registry>();
    const std::scoped_lock guard(registry.lock);
    const auto found = registry.Find(wanted);
    if (found == registry.interfaces.end() || (*found)->id.minorVersion < wanted.minorVersion)
        return nullptr;
    return *found;
}

RPC_STATUS RpcServerRegisterIf(RPC_IF_HANDLE ifSpec, const UUID* managerType, const void* managerRoutines)
{
    if (!ifSpec || !ifSpec->DispatchTable || ifSpec->TransferSyntax != kNdrSyntax || managerType || managerRoutines)
        return RPC_S_INVALID_ARG;
    return StatusOf([&] { Register(ifSpec); });
}

RPC_STATUS RpcServerUnregisterIf(RPC_IF_HANDLE ifSpec, const UUID* managerType, unsigned waitForCalls)
{
    if (!ifSpec || managerType)
        return RPC_S_INVALID_ARG;
    return StatusOf([&] {
        const auto interface = Withdraw(ifSpec);
        if (waitForCalls)
            CallSlot::AwaitCallsOf(*interface);
    });
}
