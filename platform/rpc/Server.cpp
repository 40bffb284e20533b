#include "platform/rpc/CallSlot.h"
#include "platform/rpc/Endpoint.h"
#include "platform/rpc/Status.h"
#include "platform/vxworks/Immortal.h"

#include <rpc.h>
#include <rpcHost.h>

#include <arpa/inet.h>

#include <charconv>
#include <string_view>
#include <system_error>

using namespace kurpcs;

struct RPC_BINDING_VECTOR {
    std::vector<std::uint16_t> ports;
};

namespace {

constexpr std::string_view kTcp = "ncacn_ip_tcp";

struct Server {
    std::mutex lock;
    in_addr address{htonl(INADDR_LOOPBACK)};    // guarded by lock
    std::list<Endpoint> endpoints;              // guarded by lock
    bool listening = false;                     // guarded by lock
    std::shared_ptr<ConnectionThreads> threads; // guarded by lock; those of the latest spell of listening
};

/// Does the work with the server locked.
template <typename Work>
auto WithServer(const Work& work)
{
    auto& server = vxhost::Immortal<Server>();
    const std::scoped_lock guard(server.lock);
    return work(server);
}

std::uint16_t ParsePort(std::string_view text)
{
    std::uint16_t port = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), port);
    if (error != std::errc{} || end != text.end())
        RpcRaiseException(RPC_S_INVALID_ENDPOINT_FORMAT);
    return port;
}

void OpenEndpoint(Server& server, std::uint16_t port)
{
    std::list<Endpoint> opened;
    try {
        opened.emplace_back(server.address, port);
    } catch (const std::system_error& error) {
        RpcRaiseException(error.code() == std::errc::address_in_use ? RPC_S_DUPLICATE_ENDPOINT
                                                                    : RPC_S_CANT_CREATE_ENDPOINT);
    }
    if (server.listening)
        opened.front().StartAccepting(*server.threads);
    server.endpoints.splice(server.endpoints.end(), opened);
}

RPC_STATUS Stop(Server& server)
{
    server.endpoints.clear();
    if (!std::exchange(server.listening, false))
        return RPC_S_NOT_LISTENING;
    server.threads->Stop();
    return RPC_S_OK;
}

void Listen(Server& server, unsigned maxCalls)
{
    if (server.listening)
        RpcRaiseException(RPC_S_ALREADY_LISTENING);
    if (server.endpoints.empty())
        RpcRaiseException(RPC_S_NO_PROTSEQS_REGISTERED);

    // A stop that nobody waited for may have left calls running.
    if (server.threads)
        server.threads->AwaitEnd();
    server.threads = std::make_shared<ConnectionThreads>();
    server.listening = true;
    CallSlot::SetLimit(maxCalls);
    try {
        for (Endpoint& endpoint : server.endpoints)
            endpoint.StartAccepting(*server.threads);
    } catch (...) {
        Stop(server);
        throw;
    }
}

} // namespace

RPC_STATUS RpcServerUseProtseqEp(const char* protocolSequence, unsigned, const char* endpoint, const void*)
{
    if (!protocolSequence || !endpoint)
        return RPC_S_INVALID_ARG;
    if (protocolSequence != kTcp)
        return RPC_S_PROTSEQ_NOT_SUPPORTED;
    return StatusOf([&] { WithServer([&](Server& server) { OpenEndpoint(server, ParsePort(endpoint)); }); });
}

RPC_STATUS RpcServerInqBindings(RPC_BINDING_VECTOR** bindings)
{
    if (!bindings)
        return RPC_S_INVALID_ARG;
    return StatusOf([&] { *bindings = new RPC_BINDING_VECTOR{rpchost::OpenPorts()}; });
}

RPC_STATUS RpcBindingVectorFree(RPC_BINDING_VECTOR** bindings)
{
    if (!bindings)
        return RPC_S_INVALID_ARG;
    delete std::exchange(*bindings, nullptr);
    return RPC_S_OK;
}

RPC_STATUS RpcEpRegister(RPC_IF_HANDLE, const RPC_BINDING_VECTOR*, const void*, const char*)
{
    return EPT_S_CANT_PERFORM_OP;
}

RPC_STATUS RpcEpUnregister(RPC_IF_HANDLE, const RPC_BINDING_VECTOR*, const void*)
{
    return RPC_S_OK;
}

RPC_STATUS RpcServerListen(unsigned, unsigned maxCalls, unsigned dontWait)
{
    const RPC_STATUS status = StatusOf([&] { WithServer([&](Server& server) { Listen(server, maxCalls); }); });
    return status != RPC_S_OK || dontWait ? status : RpcMgmtWaitServerListen();
}

RPC_STATUS RpcMgmtStopServerListening(handle_t server)
{
    return server ? RPC_S_INVALID_ARG : WithServer(Stop);
}

RPC_STATUS RpcMgmtWaitServerListen()
{
    const auto threads = WithServer([](const Server& server) { return server.threads; });
    if (!threads)
        return RPC_S_NOT_LISTENING;
    threads->AwaitEnd();
    return RPC_S_OK;
}

bool RpcHostSetListenAddress(const char* address)
{
    return WithServer([&](Server& server) { return inet_pton(AF_INET, address, &server.address) == 1; });
}

std::vector<std::uint16_t> rpchost::OpenPorts()
{
    return WithServer([](const Server& server) {
        std::vector<std::uint16_t> ports;
        for (const Endpoint& endpoint : server.endpoints)
            ports.push_back(endpoint.Port());
        return ports;
    });
}
