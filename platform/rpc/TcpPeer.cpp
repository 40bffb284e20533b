#include "platform/rpc/TcpPeer.h"

#include "platform/rpc/Connection.h"
#include "platform/rpc/Heap.h"
#include "platform/rpc/Status.h"

#include <rpcHost.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <cerrno>
#include <optional>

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

constexpr std::int64_t kMiB = 1024 * 1024;

/// How often an answer that waits for room looks whether there is some.
constexpr int kRoomLookMilliseconds = 5;

std::atomic<int> s_BaseMilliseconds = 30'000;
std::atomic<int> s_MillisecondsPerMiB = 1'000;

/// How long the peer may take for a whole PDU, request or reply, of a size.
struct Deadlines {
    milliseconds base{s_BaseMilliseconds.load()};
    milliseconds perMiB{s_MillisecondsPerMiB.load()};

    Clock::duration For(std::size_t bytes) const { return base + perMiB * static_cast<std::int64_t>(bytes) / kMiB; }
};

class TcpPeer final : public Peer {
public:
    explicit TcpPeer(const Socket& socket) : m_Socket(socket) {}

    // An idle connection that is bound waits in the read alone. Anything else is watched against its deadline: the
    // bind, and then each request from its first byte, with the time that its parameters so far allow. Bytes that
    // carry none (headers, empty fragments, cancels) earn nothing, so padding cannot keep a request open.
    void Serve(std::uint16_t port)
    {
        SetOptions();
        Connection connection(*this, port);
        Clock::time_point deadline = Clock::now() + m_Deadlines.base;
        Clock::time_point began;
        for (;;) {
            if (!connection.IsBound() || connection.IsWithinRequest()) {
                if (!Await(POLLIN, deadline))
                    return;
            } else {
                AwaitRequest();
            }
            const auto space = connection.InputSpace();
            const ssize_t count = recv(m_Socket.Get(), space.data(), space.size(), 0);
            if (count < 0 && errno == EINTR)
                continue;

            const bool beginning = !connection.IsWithinRequest();
            const std::size_t served = connection.Served();
            if (count <= 0 || !connection.Received(count))
                return;
            if (!connection.IsBound() || !connection.IsWithinRequest())
                continue;
            if (beginning || connection.Served() != served)
                began = Clock::now();
            deadline = began + m_Deadlines.For(connection.Carried());
        }
    }

    void Send(std::span<const std::uint8_t> bytes) override
    {
        const std::size_t total = bytes.size();
        const std::optional<Clock::time_point> began = std::exchange(m_AnswerBegan, std::nullopt);
        std::optional<Clock::time_point> deadline;
        if (began)
            deadline = *began + m_Deadlines.For(total);
        bool tidied = false;
        while (!bytes.empty()) {
            const ssize_t count = send(m_Socket.Get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (count >= 0) {
                bytes = bytes.subspan(count);
                continue;
            }
            if (errno != EAGAIN)
                RpcRaiseException(RPC_S_CALL_FAILED);
            if (!deadline)
                deadline = Clock::now() + m_Deadlines.For(total);
            // A peer that is slow to take a large reply would otherwise leave what built it in the heap meanwhile.
            if (!std::exchange(tidied, true))
                TidyHeap();
            if (!Await(POLLOUT, *deadline))
                RpcRaiseException(RPC_S_CALL_FAILED);
        }
    }

    // Room comes back when another connection sends or drops its answer, which tells nobody, so this looks again now
    // and then. A peer that hangs up or breaks meanwhile ends the wait.
    bool AwaitRoom(std::size_t bytes, const std::function<bool()>& fits) override
    {
        if (!m_AnswerBegan)
            m_AnswerBegan = Clock::now();
        const Clock::time_point deadline = *m_AnswerBegan + m_Deadlines.For(bytes);
        for (;;) {
            const int left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd watch{m_Socket.Get(), POLLRDHUP, 0};
            const int ready = poll(&watch, 1, std::min<int>(left, kRoomLookMilliseconds));
            if (ready > 0 || (ready < 0 && errno != EINTR))
                return false;
            if (fits())
                return true;
        }
    }

private:
    void SetOptions() const
    {
        // A system that lacks one of these still serves.
        for (const auto& option : kOptions)
            m_Socket.SetOption(option.level, option.name, option.value);
    }

    /// Meanwhile tidies the heap, if it owes that, once the peer has been quiet for a moment.
    void AwaitRequest() const
    {
        if (OwesHeapTidying() && !Await(POLLIN, Clock::now() + kHeapQuietMoment))
            TidyHeap();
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
    const Deadlines m_Deadlines;
    std::optional<Clock::time_point> m_AnswerBegan; // by its first wait for room
};

} // namespace

void ServeTcpPeer(const Socket& socket, std::uint16_t port)
{
    StatusOf([&] { TcpPeer(socket).Serve(port); });
}

} // namespace kurpcs

void rpchost::SetDeadlines(std::chrono::milliseconds base, std::chrono::milliseconds perMiB)
{
    kurpcs::s_BaseMilliseconds = static_cast<int>(base.count());
    kurpcs::s_MillisecondsPerMiB = static_cast<int>(perMiB.count());
}
