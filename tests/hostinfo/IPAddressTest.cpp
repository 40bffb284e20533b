#include "ku/qlb/osdep/IPAddress.h"
#include "ku/qlb/Exception.h"
#include "tests/support/Throws.h"

#include <netinet/in.h>

using namespace ku::qlb;
using osdep::IPAddress;

namespace {

constexpr u8 kBytes[16] = {10, 1, 2, 3};

TEST(IPAddress, ReadsDottedTextOfFourParts)
{
    EXPECT_EQ(IPAddress("10.1.2.3"), IPAddress(kBytes, 4, IPAddress::k_IPv4));
    EXPECT_EQ(ntohl(IPAddress("10.1.2.255").toIPv4()), 0x0A0102FFU);
    EXPECT_EQ(IPAddress(""), IPAddress());
    for (const char* text : {"10.0.0", "1.2.3.4.5", "1.2.3.4.", "::1", "a.b"})
        EXPECT_THROW_AT(IPAddress{text}, exception::InvalidArgument, "ku/qlb/osdep/IPAddress:302") << text;
    for (const char* text : {"10.0.0.256", "1..2.3", "1.2.3.", " 1.2.3.4"})
        EXPECT_THROW(IPAddress{text}, exception::UnableToConvert) << text;
}

TEST(IPAddress, ReadsOnlyAWholeIPv4SocketAddress)
{
    const auto read = [](int family, u32 length) {
        sockaddr_in address{};
        address.sin_family = family;
        address.sin_addr.s_addr = htonl(0x0A010203);
        return IPAddress(reinterpret_cast<sockaddr*>(&address), length);
    };
    EXPECT_EQ(read(AF_INET, 16), IPAddress("10.1.2.3"));
    EXPECT_EQ(read(AF_UNSPEC, 16), IPAddress());
    EXPECT_THROW_AT(read(AF_INET, 15), exception::InvalidArgument, "ku/qlb/osdep/IPAddress:266");
    EXPECT_THROW_AT(read(AF_INET6, 16), exception::NotImplemented, "ku/qlb/osdep/IPAddress:285");
    EXPECT_THROW_AT(read(AF_UNIX, 16), exception::InvalidArgument, "ku/qlb/osdep/IPAddress:295");
}

TEST(IPAddress, IsOrderedAndClassifiedByFamilyFirst)
{
    const IPAddress six(kBytes, 16, IPAddress::k_IPv6);
    EXPECT_LT(IPAddress(), IPAddress("0.0.0.0"));
    EXPECT_LT(IPAddress("1.0.0.200"), IPAddress("200.0.0.1"));
    EXPECT_LT(IPAddress("255.255.255.255"), six);

    EXPECT_TRUE(IPAddress("127.9.9.9").isLoopback());
    EXPECT_FALSE(IPAddress("1.0.0.127").isLoopback());
    EXPECT_TRUE(IPAddress("0.0.0.0").isAny());
    EXPECT_FALSE(IPAddress().isAny());

    EXPECT_THROW_AT(six.toIPv4(), exception::InvalidOperation, "ku/qlb/osdep/IPAddress:579");
    EXPECT_THROW_AT(IPAddress(kBytes, 0, IPAddress::k_None), exception::InvalidArgument, "ku/qlb/osdep/IPAddress:247");
    EXPECT_THROW_AT(IPAddress(kBytes, 16, IPAddress::k_IPv4), exception::InvalidArgument, "ku/qlb/osdep/IPAddress:251");
}

} // namespace
