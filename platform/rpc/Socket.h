#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace kurpcs {

/// Owns a socket's descriptor, or -1.
class Socket {
public:
    explicit Socket(int descriptor = -1) : m_Descriptor(descriptor) {}
    Socket(Socket&& other) noexcept : m_Descriptor(std::exchange(other.m_Descriptor, -1)) {}

    Socket& operator=(Socket other) noexcept
    {
        std::swap(m_Descriptor, other.m_Descriptor);
        return *this;
    }

    ~Socket()
    {
        if (IsOpen())
            close(m_Descriptor);
    }

    bool IsOpen() const { return m_Descriptor >= 0; }
    int Descriptor() const { return m_Descriptor; }

    template <typename Value>
    bool SetOption(int level, int name, const Value& value) const
    {
        return setsockopt(m_Descriptor, level, name, &value, sizeof value) == 0;
    }

    /// Ends all traffic and wakes whoever waits on the socket, which stays open.
    void Break() const { shutdown(m_Descriptor, SHUT_RDWR); }

private:
    int m_Descriptor;
};

} // namespace kurpcs
