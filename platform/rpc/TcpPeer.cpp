#include "platform/rpc/TcpPeer.h"

#include "platform/rpc/Connection.h"
#include "platform/rpc/Status.h"

#include <rpcHost.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <cerrno>

namespace kurpcs {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kQuietSeconds = 60;
constexpr int kProbeSeconds = 10;
constexpr int kProbes = 6;

constexpr struct {
    int level;
    int name;
    int value;
} kOptions[] = {
    {IPPROTO_TCP, TCP_NODELAY, 1},
    {SOL_SOCKET, SO_KEEPALIVE, 1},
    {IPPROTO_TCP, TCP_KEEPIDLE, kQuietSeconds},
    {IPPROTO_TCP, TCP_KEEPINTVL, kProbeSeconds},
    {IPPROTO_TCP, TCP_KEEPCNT, kProbes},
    // No probes are sent to a peer that vanished with a reply on its way.
    {IPPROTO_TCP, TCP_USER_TIMEOUT, 1000 * (kQuietSeconds + kProbes * kProbeSeconds)},
};

std::atomic<int> s_StallMilliseconds = 30'000;

class TcpPeer final : public Peer {
public:
    explicit TcpPeer(const Socket& socket) : m_Socket(socket) {}

    void Serve(std::uint16_t port)
    {
        if (!SetOptions())
            return;

        const auto bindDeadline = Clock::now() + m_StallTimeout;
        Connection connection(*this, port);
        while (connection.IsBound() || Await(POLLIN, bindDeadline)) {
            const auto space = connection.InputSpace();
            const ssize_t count = recv(m_Socket.Get(), space.data(), space.size(), 0);
            if (count < 0 && (errno == EINTR || (errno == EAGAIN && !connection.IsWithinRequest())))
                continue;
            if (count <= 0 || !connection.Received(count))
                return;
        }
    }

    void Send(std::span<const std::uint8_t> bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t count = send(m_Socket.Get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (count >= 0)
                bytes = bytes.subspan(count);
            else if (errno != EAGAIN || !Await(POLLOUT, Clock::now() + m_StallTimeout))
                RpcRaiseException(RPC_S_CALL_FAILED);
        }
    }

private:
    bool SetOptions() const
    {
        // A system that lacks one of these still serves.
        for (const auto& option : kOptions)
            m_Socket.SetOption(option.level, option.name, option.value);

        // With the time-out on the socket, waiting for a request takes no call but the read itself.
        timeval timeout{};
        timeout.tv_sec = m_StallTimeout.count() / 1000;
        timeout.tv_usec = m_StallTimeout.count() % 1000 * 1000;
        return m_Socket.SetOption(SOL_SOCKET, SO_RCVTIMEO, timeout);
    }

    bool Await(short event, Clock::time_point deadline) const
    {
        for (;;) {
            const int left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd watch{m_Socket.Get(), event, 0};
            if (const int ready = poll(&watch, 1, left); ready >= 0 || errno != EINTR)
                return ready > 0;
        }
    }

    const Socket& m_Socket;
    const milliseconds m_StallTimeout{s_StallMilliseconds.load()};
};

} // namespace

void ServeTcpPeer(const Socket& socket, std::uint16_t port)
{
    StatusOf([&] { TcpPeer(socket).Serve(port); });
}

} // namespace kurpcs

void rpchost::SetStallTimeout(std::chrono::milliseconds timeout)
{
    kurpcs::s_StallMilliseconds = static_cast<int>(timeout.count());
}
