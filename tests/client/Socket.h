// Blocking TCP on the loopback address. Failures throw.
#pragma once

#include "platform/host/Require.h"
#include "tests/support/Bytes.h"

#include <chrono>
#include <span>

namespace client {

class Socket {
public:
    explicit Socket(u16 port);
    explicit Socket(vxhost::Descriptor connected);

    void Send(std::span<const u8> bytes);

    /// Exactly so many bytes, valid until the next call. What else has arrived is kept, so that a head and its body
    /// take one system call.
    std::span<const u8> Receive(std::size_t count);

    bool AwaitInput(std::chrono::milliseconds patience);

    /// Makes closing a reset, as when a client is killed with input unread.
    void ResetOnClose();

private:
    vxhost::Descriptor m_Descriptor;
    Bytes m_Input;
    std::size_t m_Taken = 0;
    std::size_t m_Filled = 0;
};

/// A free port that nobody else is given while this object lives. A server that reuses addresses can listen on it.
class ReservedPort {
public:
    ReservedPort();

    u16 Number() const { return m_Number; }
    std::string Text() const { return std::to_string(m_Number); }

    /// The two ends of a new connection through this port.
    std::pair<Socket, Socket> ConnectPair() const;

private:
    vxhost::Descriptor m_Descriptor;
    u16 m_Number;
};

} // namespace client
