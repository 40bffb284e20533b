#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace host {

/// Throws, with errno's text behind `what`, unless a system call succeeded.
inline void Require(bool succeeded, const std::string& what)
{
    if (!succeeded)
        throw std::system_error(errno, std::generic_category(), what);
}

/// Owns a file descriptor.
class Descriptor {
public:
    /// Throws for the -1 of a call that failed.
    Descriptor(int descriptor, const std::string& what) : m_Descriptor(descriptor) { Require(descriptor >= 0, what); }
    Descriptor(Descriptor&& other) noexcept : m_Descriptor(std::exchange(other.m_Descriptor, -1)) {}

    ~Descriptor()
    {
        if (m_Descriptor >= 0)
            close(m_Descriptor);
    }

    int Get() const { return m_Descriptor; }

private:
    int m_Descriptor;
};

} // namespace host
