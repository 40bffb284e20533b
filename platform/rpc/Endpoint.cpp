/*
 * Listens on a TCP address and passes each accepted client to ConnectionThreads from a thread of
 * its own. A spare descriptor is held back so that a client can still be accepted and closed when
 * descriptors run out.
 */
#include "platform/rpc/Endpoint.h"

#include <rpc.h>

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <system_error>

namespace kurpcs {
namespace {

constexpr std::chrono::milliseconds kPauseAfterError{50};

} // namespace

Endpoint::Endpoint(in_addr address, std::uint16_t port)
    : m_Listener(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
{
    sockaddr_in local{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = address, .sin_zero = {}};
    auto* const name = reinterpret_cast<sockaddr*>(&local);
    socklen_t size = sizeof local;

    // For port 0 the system picks one at bind, and getsockname reads it back.
    const int descriptor = m_Listener.Get();
    if (!m_Listener.IsOpen() || !m_Listener.SetOption(SOL_SOCKET, SO_REUSEADDR, 1) ||
        bind(descriptor, name, size) != 0 || listen(descriptor, SOMAXCONN) != 0 ||
        getsockname(descriptor, name, &size) != 0)
        throw std::system_error(errno, std::generic_category());
    m_Port = ntohs(local.sin_port);
    KeepSpare();
}

Endpoint::~Endpoint()
{
    // Set before the break that wakes the acceptor, which would otherwise find no reason to return
    // and leave the join waiting.
    m_Closing = true;
    m_Listener.Break();
    if (m_Acceptor.joinable())
        m_Acceptor.join();
}

void Endpoint::StartAccepting(ConnectionThreads& threads)
{
    try {
        m_Acceptor = std::thread([this, &threads] { Accept(threads); });
    } catch (const std::system_error&) {
        RpcRaiseException(RPC_S_OUT_OF_RESOURCES);
    }
}

void Endpoint::Accept(ConnectionThreads& threads)
{
    pthread_setname_np(pthread_self(), "RpcAccept");
    for (;;) {
        pollfd watch{m_Listener.Get(), POLLIN, 0};
        poll(&watch, 1, -1);
        if (m_Closing)
            return;

        KeepSpare();
        // A client left in the queue makes poll return at once. Turning it away empties the queue
        // without a pause; other errors, or a failure to do so, sleep to keep the loop from
        // spinning.
        if (Socket client = NextClient(); client.IsOpen())
            threads.Add(std::move(client), m_Port);
        else if (const bool noDescriptor = errno == EMFILE || errno == ENFILE; !noDescriptor || !TurnClientAway())
            std::this_thread::sleep_for(kPauseAfterError);
    }
}

Socket Endpoint::NextClient() const
{
    return Socket(accept4(m_Listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
}

bool Endpoint::TurnClientAway()
{
    m_Spare = Socket();
    // The accepted client is a temporary that ends with this statement, which frees a descriptor
    // for the new spare.
    const bool accepted = NextClient().IsOpen();
    KeepSpare();
    return accepted;
}

void Endpoint::KeepSpare()
{
    if (!m_Spare.IsOpen())
        m_Spare = Socket(fcntl(m_Listener.Get(), F_DUPFD_CLOEXEC, 0));
}

} // namespace kurpcs
