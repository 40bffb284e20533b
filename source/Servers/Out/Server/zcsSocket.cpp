#include "source/Servers/Out/Server/zcsSocket.h"

#include <ioLib.h>
#include <sockLib.h>

#include <cerrno>

namespace {

bool ShouldRetry()
{
    return errno == EAGAIN || errno == EINTR;
}

void NeverBlock(int descriptor)
{
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}

} // namespace

CzcsSocket::CzcsSocket(int descriptor) : m_Descriptor(descriptor)
{
    if (*this)
        NeverBlock(m_Descriptor);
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

bool CzcsSocket::SendSome(std::span<const std::span<const u8>> pieces, std::size_t& sent)
{
    iovec vector[kMostPieces];
    std::size_t count = 0;
    for (; count < pieces.size() && count < kMostPieces; ++count)
        vector[count] = {const_cast<u8*>(pieces[count].data()), pieces[count].size()};
    msghdr message{};
    message.msg_iov = vector;
    message.msg_iovlen = count;

    const ssize_t result = sendmsg(m_Descriptor, &message, MSG_NOSIGNAL);
    sent = result > 0 ? static_cast<std::size_t>(result) : 0;
    return result >= 0 || ShouldRetry();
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

CzcsWakeup::CzcsWakeup()
{
    if (pipe(m_Ends) != 0) {
        m_Ends[0] = m_Ends[1] = -1;
        return;
    }
    NeverBlock(m_Ends[0]);
    NeverBlock(m_Ends[1]);
}

CzcsWakeup::~CzcsWakeup()
{
    for (const int end : m_Ends) {
        if (end >= 0)
            close(end);
    }
}

void CzcsWakeup::Raise()
{
    if (m_Raised.exchange(true) || m_Ends[1] < 0)
        return;
    // A pipe that is full is readable already.
    const u8 news = 1;
    [[maybe_unused]] const ssize_t written = write(m_Ends[1], &news, sizeof news);
}

// Only after the drain: a raise in between would otherwise leave the flag up and the pipe empty, and be the last heard.
void CzcsWakeup::Clear()
{
    u8 drained[64];
    while (m_Ends[0] >= 0 && read(m_Ends[0], drained, sizeof drained) > 0) {
    }
    m_Raised = false;
}
