#pragma once

#include "ku/qlb/String.h"

#include <sys/socket.h>

#include <array>
#include <compare>

namespace ku::qlb::osdep {

/// A network address, or none. Ordered by family and then by bytes. What is no address throws
/// exception::InvalidArgument.
class IPAddress {
public:
    enum Family : u8 { k_None, k_IPv4, k_IPv6 };

    IPAddress() = default;

    /// The bytes are in network order.
    IPAddress(const u8* bytes, u32 length, Family family);

    /// IPv6 throws exception::NotImplemented.
    IPAddress(const sockaddr* address, u32 length);

    /// Dotted IPv4, or the empty text for none. A part that is no 8-bit number throws exception::UnableToConvert.
    explicit IPAddress(const NarrowString& text);

    Family family() const { return m_Family; }
    bool isLoopback() const;
    bool isAny() const;

    /// In network order, as in an in_addr. Another family throws exception::InvalidOperation.
    u32 toIPv4() const;

    friend bool operator==(const IPAddress&, const IPAddress&) = default;
    friend std::strong_ordering operator<=>(const IPAddress&, const IPAddress&) = default;

private:
    Family m_Family = k_None;
    std::array<u8, 16> m_Bytes{}; // zero beyond the family's length
};

} // namespace ku::qlb::osdep
