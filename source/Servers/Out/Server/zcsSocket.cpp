#include "source/Servers/Out/Server/zcsSocket.h"

#include <ioLib.h>
#include <sockLib.h>

#include <algorithm>
#include <cerrno>

namespace {

// A socket counts as writable only once much of its buffer is free. Trying now and then besides sends the end of a
// frame as soon as it fits.
constexpr int kSendRetryMilliseconds = 250;

bool ShouldRetry()
{
    return errno == EAGAIN || errno == EINTR;
}

} // namespace

CzcsSocket::CzcsSocket(int descriptor) : m_Descriptor(descriptor)
{
    if (*this)
        fcntl(m_Descriptor, F_SETFL, O_NONBLOCK);
}

CzcsSocket::~CzcsSocket()
{
    if (*this) {
        Shutdown();
        close(m_Descriptor);
    }
}

CzcsSocket CzcsSocket::Create()
{
    return CzcsSocket(socket(AF_INET, SOCK_STREAM, 0));
}

bool CzcsSocket::Bind(u16 port)
{
    SwitchOn(SOL_SOCKET, SO_REUSEADDR);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    return bind(m_Descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool CzcsSocket::Listen(int backlog)
{
    return listen(m_Descriptor, backlog) == 0;
}

CzcsSocket CzcsSocket::Accept()
{
    CzcsSocket connection(accept(m_Descriptor, nullptr, nullptr));
    if (connection)
        connection.SwitchOn(IPPROTO_TCP, TCP_NODELAY);
    return connection;
}

bool CzcsSocket::Receive(std::span<u8>& room)
{
    const ssize_t received = recv(m_Descriptor, room.data(), room.size(), 0);
    if (received > 0)
        room = room.subspan(received);
    return received > 0 || (received < 0 && ShouldRetry());
}

bool CzcsSocket::Send(std::span<const u8> head, std::span<const u8> body,
                      std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    while (!head.empty() || !body.empty()) {
        iovec pieces[] = {{const_cast<u8*>(head.data()), head.size()}, {const_cast<u8*>(body.data()), body.size()}};
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = std::size(pieces);

        const ssize_t sent = sendmsg(m_Descriptor, &message, MSG_NOSIGNAL);
        if (sent > 0) {
            const std::size_t ofHead = std::min<std::size_t>(sent, head.size());
            head = head.subspan(ofHead);
            body = body.subspan(sent - ofHead);
        } else if (!ShouldRetry()) {
            return false;
        }

        if (head.empty() && body.empty())
            break;
        const auto left = ceil<milliseconds>(deadline - steady_clock::now());
        if (left <= milliseconds::zero())
            return false;
        if (sent <= 0) {
            pollfd writable{m_Descriptor, POLLOUT, 0};
            poll(&writable, 1, static_cast<int>(std::min<milliseconds::rep>(left.count(), kSendRetryMilliseconds)));
        }
    }
    return true;
}

void CzcsSocket::Shutdown()
{
    shutdown(m_Descriptor, SHUT_RDWR);
}

void CzcsSocket::SwitchOn(int level, int option)
{
    const int on = 1;
    setsockopt(m_Descriptor, level, option, &on, sizeof on);
}
