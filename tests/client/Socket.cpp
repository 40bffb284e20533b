/*
 * Carries bytes over blocking TCP and turns failed system calls into exceptions. Send loops until
 * everything is handed over, while Receive reads ahead into m_Input, where the bytes from m_Taken
 * to m_Filled have arrived but not been given out. ReservedPort keeps a bound socket open to hold
 * its port, and can listen on it to make a connected pair.
 */
#include "tests/client/Socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

using host::Opened;
using host::Require;
using vxhost::Descriptor;

namespace client {

namespace {

constexpr std::size_t kLeastInputRoom = 8192;
constexpr int kOn = 1;

struct Address : sockaddr_in {
    Address(in_addr_t host, u16 port) : sockaddr_in{AF_INET, htons(port), {htonl(host)}, {}} {}
    sockaddr* Name() { return reinterpret_cast<sockaddr*>(this); }
};

template <typename Value>
void SetOption(const Descriptor& socket, int level, int name, const Value& value)
{
    Require(setsockopt(socket.Get(), level, name, &value, sizeof value) == 0, "setsockopt");
}

Descriptor NewSocket()
{
    return Opened(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket");
}

Descriptor Connect(u16 port)
{
    Descriptor socket = NewSocket();
    Address address(INADDR_LOOPBACK, port);
    Require(connect(socket.Get(), address.Name(), sizeof address) == 0, "connect");
    return socket;
}

} // namespace

Socket::Socket(u16 port) : Socket(Connect(port)) {}

Socket::Socket(Descriptor connected) : m_Descriptor(std::move(connected)), m_Input(kLeastInputRoom)
{
    SetOption(m_Descriptor, IPPROTO_TCP, TCP_NODELAY, kOn);
}

void Socket::Send(std::span<const u8> bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a broken connection into an error instead of SIGPIPE, which by
        // default ends the process.
        const ssize_t sent = TEMP_FAILURE_RETRY(send(m_Descriptor.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL));
        Require(sent > 0, "send");
        bytes = bytes.subspan(sent);
    }
}

std::span<const u8> Socket::Receive(std::size_t count)
{
    if (m_Filled - m_Taken < count) {
        // With 24 taken, 100 filled and 200 wanted, the 76 unread bytes move to the front and the
        // loop below reads on until at least 200 are there.
        m_Filled -= m_Taken;
        std::memmove(m_Input.data(), m_Input.data() + std::exchange(m_Taken, 0), m_Filled);
        m_Input.resize(std::max(m_Input.size(), count));
    }
    // When enough was buffered, m_Filled is already at least m_Taken + count, so this does not
    // block.
    while (m_Filled < count) {
        const ssize_t received =
            TEMP_FAILURE_RETRY(recv(m_Descriptor.Get(), &m_Input[m_Filled], m_Input.size() - m_Filled, 0));
        Require(received >= 0, "recv");
        if (received == 0)
            throw std::runtime_error("the peer closed the connection");
        m_Filled += received;
    }
    return std::span(m_Input).subspan(std::exchange(m_Taken, m_Taken + count), count);
}

bool Socket::AwaitInput(std::chrono::milliseconds patience)
{
    pollfd watch{m_Descriptor.Get(), POLLIN, 0};
    // Buffered bytes are checked first because poll sees only what is still in the kernel. It also
    // wakes for a closed or failed connection.
    return m_Taken < m_Filled || poll(&watch, 1, static_cast<int>(patience.count())) > 0;
}

void Socket::ResetOnClose()
{
    SetOption(m_Descriptor, SOL_SOCKET, SO_LINGER, linger{.l_onoff = kOn, .l_linger = 0});
}

// On every address, because that is where the notification channel listens.
ReservedPort::ReservedPort() : m_Descriptor(NewSocket())
{
    SetOption(m_Descriptor, SOL_SOCKET, SO_REUSEADDR, kOn);
    // Port 0 lets the kernel choose a free one, which getsockname then reads back.
    Address address(INADDR_ANY, 0);
    socklen_t size = sizeof address;
    Require(bind(m_Descriptor.Get(), address.Name(), size) == 0, "bind");
    Require(getsockname(m_Descriptor.Get(), address.Name(), &size) == 0, "getsockname");
    m_Number = ntohs(address.sin_port);
}

std::pair<Socket, Socket> ReservedPort::ConnectPair() const
{
    Require(listen(m_Descriptor.Get(), 1) == 0, "listen");
    // Connecting before accepting does not block, since the kernel completes the handshake for a
    // listening socket.
    Socket near(m_Number);
    return {std::move(near), Socket(Opened(accept4(m_Descriptor.Get(), nullptr, nullptr, SOCK_CLOEXEC), "accept"))};
}

} // namespace client
