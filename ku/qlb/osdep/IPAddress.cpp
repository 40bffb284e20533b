#include "ku/qlb/osdep/IPAddress.h"

#include "ku/qlb/Exception.h"
#include "ku/qlb/Tokenizer.h"
#include "ku/qlb/osdep/StringToInteger.h"

#include <netinet/in.h>

#include <cstring>

namespace ku::qlb::osdep {

namespace {

constexpr const char* kFile = "ku/qlb/osdep/IPAddress";
constexpr i32 kBadFamilyLine = 247;
constexpr i32 kBadLengthLine = 251;
constexpr i32 kShortSocketAddressLine = 266;
constexpr i32 kIPv6SocketAddressLine = 285;
constexpr i32 kOtherSocketAddressLine = 295;
constexpr i32 kBadTextLine = 302;
constexpr i32 kNotIPv4Line = 579;

constexpr u32 kIPv4Length = 4;
constexpr u32 kIPv6Length = 16;
constexpr u8 kLoopbackNetwork = 127;

} // namespace

IPAddress::IPAddress(const u8* bytes, u32 length, Family family) : m_Family(family)
{
    if (family != k_IPv4 && family != k_IPv6)
        throw exception::InvalidArgument(kBadFamilyLine, kFile);
    if (length != (family == k_IPv4 ? kIPv4Length : kIPv6Length))
        throw exception::InvalidArgument(kBadLengthLine, kFile);
    std::copy_n(bytes, length, m_Bytes.begin());
}

IPAddress::IPAddress(const sockaddr* address, u32 length)
{
    sockaddr_in copy{};
    std::memcpy(&copy, address, std::min<std::size_t>(length, sizeof copy));
    if (copy.sin_family == AF_UNSPEC)
        return;
    if (copy.sin_family == AF_INET6)
        throw exception::NotImplemented(kIPv6SocketAddressLine, kFile);
    if (copy.sin_family != AF_INET)
        throw exception::InvalidArgument(kOtherSocketAddressLine, kFile);
    if (length < sizeof copy)
        throw exception::InvalidArgument(kShortSocketAddressLine, kFile);

    m_Family = k_IPv4;
    std::memcpy(m_Bytes.data(), &copy.sin_addr, kIPv4Length);
}

IPAddress::IPAddress(const NarrowString& text)
{
    if (text.empty())
        return;
    if (std::count(text.begin(), text.end(), '.') != kIPv4Length - 1)
        throw exception::InvalidArgument(kBadTextLine, kFile);

    m_Family = k_IPv4;
    Tokenizer<NarrowString> parts(text, ".", true);
    for (u32 index = 0; parts.hasMoreTokens(); ++index) {
        const u32 start = parts.position();
        parts.nextToken();
        m_Bytes[index] = StringToInteger<u8>(text.c_str() + start, parts.position() - 1 - start, 10, true);
    }
}

bool IPAddress::isLoopback() const
{
    return m_Family == k_IPv4 && m_Bytes[0] == kLoopbackNetwork;
}

bool IPAddress::isAny() const
{
    return m_Family == k_IPv4 && toIPv4() == INADDR_ANY;
}

u32 IPAddress::toIPv4() const
{
    if (m_Family != k_IPv4)
        throw exception::InvalidOperation(kNotIPv4Line, kFile);
    u32 value = 0;
    std::memcpy(&value, m_Bytes.data(), sizeof value);
    return value;
}

} // namespace ku::qlb::osdep
