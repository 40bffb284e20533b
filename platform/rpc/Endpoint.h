#pragma once

#include "platform/rpc/ConnectionThreads.h"

#include <netinet/in.h>

#include <atomic>
#include <thread>

namespace kurpcs {

/// A listening socket, and the thread that accepts its clients.
class Endpoint {
public:
    /// Port 0 takes any free one. Throws std::system_error.
    Endpoint(in_addr address, std::uint16_t port);
    ~Endpoint();

    std::uint16_t Port() const { return m_Port; }

    /// Hands every client to `threads`, which must outlive the endpoint. Raises RPC_S_OUT_OF_RESOURCES.
    void StartAccepting(ConnectionThreads& threads);

private:
    void Accept(ConnectionThreads& threads);
    Socket NextClient() const;
    bool TurnClientAway();
    void KeepSpare();

    Socket m_Listener;
    Socket m_Spare; // given up for a moment when descriptors have run out
    std::uint16_t m_Port;
    std::atomic<bool> m_Closing = false;
    std::thread m_Acceptor;
};

} // namespace kurpcs
