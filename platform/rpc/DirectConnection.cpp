/*
 * Runs the connection protocol on bytes in memory, with no socket or thread of its own. Feed
 * copies input into the connection, which serves it before returning, and hands back what the peer
 * recorded meanwhile.
 */
#include "platform/rpc/Connection.h"

#include <rpcHost.h>

#include <algorithm>
#include <utility>

namespace rpchost {
namespace {

struct RecordingPeer final : kurpcs::Peer {
    void Send(std::span<const std::uint8_t> bytes) override { sent.insert(sent.end(), bytes.begin(), bytes.end()); }
    // Served on the caller's thread, which nothing else can give room meanwhile.
    bool AwaitRoom(std::size_t, const std::function<bool()>&) override { return false; }

    std::vector<std::uint8_t> sent;
};

} // namespace

// The connection keeps a reference to the peer, so the peer is declared first and destroyed last.
struct DirectConnection::State {
    RecordingPeer peer;
    std::optional<kurpcs::Connection> connection{std::in_place, peer, 0};
};

DirectConnection::DirectConnection() : m_State(std::make_unique<State>()) {}

DirectConnection::~DirectConnection() = default;

std::vector<std::uint8_t> DirectConnection::Feed(std::span<const std::uint8_t> bytes)
{
    auto& connection = m_State->connection;
    while (connection && !bytes.empty()) {
        const auto space = connection->InputSpace();
        const std::size_t count = std::min(space.size(), bytes.size());
        std::copy_n(bytes.begin(), count, space.begin());
        bytes = bytes.subspan(count);
        // Bytes after the failure are dropped, but a refusal already sent is still returned. Later
        // calls return nothing.
        if (!connection->Received(count))
            connection.reset();
    }
    return std::exchange(m_State->peer.sent, {});
}

bool DirectConnection::IsOpen() const
{
    return m_State->connection.has_value();
}

} // namespace rpchost
