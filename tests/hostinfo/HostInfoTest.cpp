/*
 * Tests host lookup, adapter scans and the helpers for MAC addresses, host entries and names
 * against a made-up machine. The clock, interface, adapters and resolver answers all sit in
 * s_Machine, which the wrapped system calls and the replaced adapter routines read and, in part,
 * record into. A test fills it before the library asks, and the fixture resets it at the start of
 * each Host test.
 */
#include "ku/qlb/osdep/HostInfo.h"
#include "ku/qlb/osdep/HostName.h"
#include "ku/qlb/osdep/MacAddress.h"
#include "ku/qlb/osdep/OSException.h"
#include "tests/support/Routines.h"
#include "tests/support/TempRoot.h"
#include "tests/support/Throws.h"

#include <arpa/inet.h>

#include <gmock/gmock.h>

#include <cstring>
#include <deque>

using namespace ku::qlb;
using namespace ku::qlb::osdep;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

/// A null text makes its query fail.
struct Adapter {
    const char* macAddress;
    const char* address;
};

/// The machine that the library sees in place of this one.
struct Machine {
    timespec clock{1000, 0};
    const char* interface2Address = "10.0.0.2";
    std::vector<Adapter> adapters;
    // Raised once for each time the adapters are counted, which the tests take as one scan.
    int scans = 0;

    // Deques, because adding at the end leaves earlier elements in place. The entries point at
    // each other and at the socket addresses, and a vector could move them.
    std::deque<sockaddr_in> socketAddresses;
    std::deque<addrinfo> resolved;
    std::string askedName;
    addrinfo askedHints{};
    int unfreedLookups = 0;

    void AddResolved(int family, const char* address, const char* canonicalName = nullptr)
    {
        addrinfo entry{};
        entry.ai_canonname = const_cast<char*>(canonicalName);
        if (address) {
            sockaddr_in& socketAddress = socketAddresses.emplace_back();
            // The family is set only here, and ai_family stays zero in every entry. So the library
            // can tell the entries apart only by the family in the socket address.
            socketAddress.sin_family = family;
            socketAddress.sin_addr.s_addr = inet_addr(address);
            entry.ai_addr = reinterpret_cast<sockaddr*>(&socketAddress);
            entry.ai_addrlen = sizeof socketAddress;
        }
        resolved.push_back(entry);
        // Links the entry that was last until now to the new one.
        if (resolved.size() > 1)
            resolved.end()[-2].ai_next = &resolved.back();
    }
} s_Machine;

int Answer(const char* text, char* buffer)
{
    // strcpy returns the buffer, which is not null, so the result depends on `text` alone. On
    // failure the buffer is left untouched.
    return text && std::strcpy(buffer, text) ? OK : ERROR;
}

int CountAdapters(int)
{
    ++s_Machine.scans;
    return s_Machine.adapters.size();
}

int ReadMACAddress(int index, char* text, int*)
{
    // An index beyond the count makes `at` throw.
    return Answer(s_Machine.adapters.at(index).macAddress, text);
}

int ReadAddress(int index, int, char* text, int*, int, int*, int)
{
    return Answer(s_Machine.adapters.at(index).address, text);
}

} // namespace

// With the linker's wrap option, calls to clock_gettime arrive at a function of this name. The
// other functions below with this prefix work the same way.
VX_API int __wrap_clock_gettime(clockid_t, timespec* now)
{
    *now = s_Machine.clock;
    return 0;
}

VX_API int __wrap_getaddrinfo(const char* name, const char*, const addrinfo* hints, addrinfo** result)
{
    s_Machine.askedName = name;
    s_Machine.askedHints = *hints;
    // With no entries added, each lookup fails.
    if (s_Machine.resolved.empty())
        return EAI_NONAME;
    *result = &s_Machine.resolved.front();
    ++s_Machine.unfreedLookups;
    return 0;
}

VX_API void __wrap_freeaddrinfo(addrinfo*)
{
    // The entries belong to s_Machine, so nothing is released; the call is only set against the
    // lookup that it ends.
    --s_Machine.unfreedLookups;
}

VX_API int __wrap_gethostname(char* name, std::size_t)
{
    return Answer("RIG", name);
}

VX_API STATUS __wrap_ifIndexToIfName(int index, char* name)
{
    // Only interface 2 has a name, and only while it has an address. A null interface2Address
    // therefore makes both of these routines fail.
    return Answer(index == 2 && s_Machine.interface2Address ? "gei0" : nullptr, name);
}

VX_API STATUS __wrap_ifAddrGet(const char* name, char* address)
{
    return Answer(std::string_view(name) == "gei0" ? s_Machine.interface2Address : nullptr, address);
}

namespace {

class Host : public testing::Test {
protected:
    Host() { s_Machine = {}; }

    static Vector<String> MACAddresses(HostInfo& host)
    {
        Vector<String> texts;
        // Shows that the call replaces what the vector held; if it only appended, the tests that
        // expect an empty list would fail.
        texts.push_back(u"stale");
        HostInfo::getMACAddresses(texts, host);
        return texts;
    }

    TempRoot m_Root;
    // Optional, so that a test can put another replacement in its place.
    std::optional<ReplacedRoutine> m_Count{std::in_place, "enetGetNetworkDeviceCount", CountAdapters};
    ReplacedRoutine m_MACAddress{"enetGetMACAddressByIndex", ReadMACAddress};
    ReplacedRoutine m_Address{"enetGetIPAddressByIndex", ReadAddress};
};

TEST_F(Host, StartsWithWhatItsOwnAddressResolvesTo)
{
    s_Machine.AddResolved(AF_INET6, "9.9.9.9", "rig.example");
    s_Machine.AddResolved(AF_INET, nullptr, "rig");
    for (const char* address : {"10.0.0.2", "127.0.1.1", "0.0.0.0", "10.0.0.2", "10.0.0.3"})
        s_Machine.AddResolved(AF_INET, address);
    s_Machine.AddResolved(AF_UNSPEC, "8.8.8.8");
    {
        const HostInfo host(true);
        EXPECT_THAT(host.addresses(), ElementsAre(IPAddress("10.0.0.2"), IPAddress("10.0.0.3")));
        EXPECT_THAT(host.names(), ElementsAre(u"rig.example", u"rig", u"localhost"));
    }
    EXPECT_EQ(s_Machine.askedName, "10.0.0.2");
    EXPECT_EQ(s_Machine.askedHints.ai_family, AF_UNSPEC);
    EXPECT_EQ(s_Machine.askedHints.ai_flags, AI_CANONNAME);
    // Checked once the host is gone, so that a result freed by its destructor counts as well.
    EXPECT_EQ(s_Machine.unfreedLookups, 0);
}

TEST_F(Host, GetsByWithoutAnInterfaceAResolverOrAdapterRoutines)
{
    s_Machine.interface2Address = nullptr;
    // Replaces the counting routine by name alone, with no function to stand in for it.
    m_Count.emplace("enetGetNetworkDeviceCount");
    HostInfo host(true);
    // With no interface address to ask about, the host looks up the loopback address instead. That
    // lookup fails too, and RIG comes from gethostname.
    EXPECT_EQ(s_Machine.askedName, "127.0.0.1");
    EXPECT_THAT(host.names(), ElementsAre(u"localhost", u"RIG"));
    EXPECT_THAT(MACAddresses(host), IsEmpty());
    EXPECT_THAT(host.addresses(), ElementsAre(IPAddress("127.0.0.1")));

    EXPECT_THROW_AT(HostLookup(u"nowhere", 2), NotResolvedException, "ku/qlb/osdep/HostLookup:309");
    // A lookup by name asks for AF_INET without flags, unlike the host's lookup of its own address
    // in the test above.
    EXPECT_EQ(s_Machine.askedHints.ai_family, AF_INET);
    EXPECT_EQ(s_Machine.askedHints.ai_flags, 0);
}

TEST_F(Host, ListsEachAdaptersMACAddressOnceWhateverItsAddress)
{
    s_Machine.adapters = {{"00:0A:00:00:00:01", "10.0.0.1"}, {nullptr, "10.0.0.2"},
                          {"00:0A:00:00:00:03", nullptr},    {"00:0a:00:00:00:01", "0.0.0.0"},
                          {"00:00:00:00:00:00", "10.0.0.5"}, {"00:0A:00:00:00:06", "none"}};
    HostInfo host(true);
    // The second adapter's query fails, the fourth repeats the first in lower case, and the fifth
    // is all zeros, which leaves three.
    EXPECT_THAT(MACAddresses(host), ElementsAre(u"00:0A:00:00:00:01", u"00:0A:00:00:00:03", u"00:0A:00:00:00:06"));
    EXPECT_THAT(host.addresses(), ElementsAre(IPAddress("10.0.0.1"), IPAddress(), IPAddress(), IPAddress("10.0.0.5"),
                                              IPAddress(), IPAddress("127.0.0.1")));

    HostInfo idle(false);
    EXPECT_THAT(MACAddresses(idle), IsEmpty());
    EXPECT_THAT(idle.names(), IsEmpty());
}

TEST_F(Host, ScansAtFirstAndThenWhenTheClockHasMovedBeyondTheTimeout)
{
    // Sets the clock, asks once and returns how many scans that one question caused.
    const auto scansAt = [](HostInfo& host, time_t seconds, long nanoseconds) {
        s_Machine.clock = {seconds, nanoseconds};
        s_Machine.scans = 0;
        MACAddresses(host);
        return s_Machine.scans;
    };
    // After the scan at 1000, exactly ten seconds is still within the timeout and one nanosecond
    // more is not. Distance counts backwards too: from 1010, the clock at 1005 is near enough, but
    // 999 is eleven seconds away.
    HostInfo standard(true);
    EXPECT_EQ(scansAt(standard, 1000, 0), 1);
    EXPECT_EQ(scansAt(standard, 1010, 0), 0);
    EXPECT_EQ(scansAt(standard, 1010, 1), 1);
    EXPECT_EQ(scansAt(standard, 1005, 0), 0);
    EXPECT_EQ(scansAt(standard, 999, 0), 1);

    // Written before the next host is built. With a timeout of zero, one nanosecond is enough for
    // a new scan.
    m_Root.Write("/ku-rt.ini", "[Shared]\nLocalAdapterCacheTimeoutSeconds = 0\n");
    HostInfo eager(true);
    EXPECT_EQ(scansAt(eager, 1000, 0), 1);
    EXPECT_EQ(scansAt(eager, 1000, 1), 1);
}

TEST_F(Host, GivesTheFirstMACAddressAsBytesOrElseARandomOne)
{
    const auto bytesOf = [](std::vector<Adapter> adapters) {
        s_Machine.adapters = std::move(adapters);
        // Eleven seconds exceeds the default timeout, so each call sees its own adapters and not
        // those of the call before.
        s_Machine.clock.tv_sec += 11;
        MacAddress address{};
        GetMacAddress(address);
        return address;
    };
    EXPECT_EQ(bytesOf({{"00:00:00:00:00:00", ""}, {"02:aB:Cd:00:10:ff", ""}}),
              (MacAddress{0x02, 0xAB, 0xCD, 0x00, 0x10, 0xFF}));
    // None of these is usable: all zeros, wrong separators, a G that is no hex digit, and too few
    // bytes. A random address is recognised by the top bit of its first byte, hence 0x80 or more.
    for (const char* text : {"00:00:00:00:00:00", "02-AB-CD-00-10-FF", "02:AB:CD:00:10:FG", "02:AB"})
        EXPECT_GE(bytesOf({{text, ""}})[0], 0x80) << text;
    EXPECT_NE(bytesOf({}), bytesOf({}));
    // The argument does not select between hosts; both calls give the same one.
    EXPECT_EQ(HostInfo::instance(false), HostInfo::instance(true));
}

TEST(HostEntry, HoldsOneNameAndOneAddress)
{
    const std::unique_ptr<hostent, decltype(&FreeHostEnt)> host(MakeHostEnt("rig", htonl(0x0A010203)), FreeHostEnt);
    EXPECT_STREQ(host->h_name, "rig");
    EXPECT_EQ(host->h_aliases[0], nullptr);
    EXPECT_EQ(host->h_addrtype, AF_INET);
    // The address is raw bytes with no terminator, so the length has to come from h_length.
    EXPECT_EQ(std::string(host->h_addr_list[0], host->h_length), "\x0A\x01\x02\x03");
    EXPECT_EQ(host->h_addr_list[1], nullptr);
}

TEST(HostName, IsStrippedToItsFirstWord)
{
    // Leading blanks are skipped and the text ends at the next one, so `two` is lost. Blanks alone
    // leave nothing.
    EXPECT_EQ(StripSpaces(u"\t \tone two").view(), u"one");
    EXPECT_EQ(StripSpaces(u"one").view(), u"one");
    EXPECT_EQ(StripSpaces(u" \t").view(), u"");
}

} // namespace
