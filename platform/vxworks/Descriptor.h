#pragma once

#include <unistd.h>

#include <utility>

namespace vxhost {

/// Owns a file descriptor of this machine, or the -1 of a call that failed.
class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : m_Descriptor(descriptor) {}
    Descriptor(Descriptor&& other) noexcept : m_Descriptor(std::exchange(other.m_Descriptor, -1)) {}

    Descriptor& operator=(Descriptor other) noexcept
    {
        std::swap(m_Descriptor, other.m_Descriptor);
        return *this;
    }

    ~Descriptor()
    {
        if (IsOpen())
            close(m_Descriptor);
    }

    bool IsOpen() const { return m_Descriptor >= 0; }
    int Get() const { return m_Descriptor; }

private:
    int m_Descriptor;
};

} // namespace vxhost
