// The target's interfaces and Ethernet adapters, which are this machine's own. Modules find the adapter routines
// through the symbol table.

#include <ifLib.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netpacket/packet.h>

#include <cstdio>
#include <memory>
#include <string_view>

namespace {

static_assert(IF_NAME_LEN >= IF_NAMESIZE);

/// Shows `visit` each address of a family, with its interface, until it answers true. False when it never does.
template <typename Address, typename Visit>
bool FindAddress(int family, Visit visit)
{
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0)
        return false;

    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> list(first, freeifaddrs);
    for (const ifaddrs* entry = first; entry; entry = entry->ifa_next) {
        const sockaddr* address = entry->ifa_addr;
        if (address && address->sa_family == family && visit(*entry, *reinterpret_cast<const Address*>(address)))
            return true;
    }
    return false;
}

/// The same over the adapters: the interfaces that have an Ethernet address, without the loopback.
template <typename Visit>
bool FindAdapter(Visit visit)
{
    return FindAddress<sockaddr_ll>(AF_PACKET, [&](const ifaddrs& entry, const sockaddr_ll& link) {
        return !(entry.ifa_flags & IFF_LOOPBACK) && link.sll_halen == ETHER_ADDR_LEN && visit(entry, link);
    });
}

bool WriteAddressOf(std::string_view name, char* text, int size)
{
    return FindAddress<sockaddr_in>(AF_INET, [&](const ifaddrs& entry, const sockaddr_in& address) {
        return entry.ifa_name == name && inet_ntop(AF_INET, &address.sin_addr, text, size);
    });
}

bool WriteMACAddress(const sockaddr_ll& link, char* text, int size)
{
    const unsigned char* byte = link.sll_addr;
    return std::snprintf(text, size, "%02X:%02X:%02X:%02X:%02X:%02X", byte[0], byte[1], byte[2], byte[3], byte[4],
                         byte[5]) < size;
}

STATUS StatusOf(bool succeeded)
{
    return succeeded ? OK : ERROR;
}

} // namespace

STATUS ifIndexToIfName(int index, char* name)
{
    return StatusOf(if_indextoname(index, name) != nullptr);
}

STATUS ifAddrGet(const char* name, char* address)
{
    return StatusOf(WriteAddressOf(name, address, INET_ADDR_LEN));
}

VX_API int enetGetNetworkDeviceCount(int /*reserved*/)
{
    int count = 0;
    FindAdapter([&](const ifaddrs&, const sockaddr_ll&) {
        ++count;
        return false;
    });
    return count;
}

VX_API STATUS enetGetMACAddressByIndex(int index, char* text, int* length)
{
    return StatusOf(FindAdapter(
        [&](const ifaddrs&, const sockaddr_ll& link) { return index-- == 0 && WriteMACAddress(link, text, *length); }));
}

VX_API STATUS enetGetIPAddressByIndex(int index, int /*reserved1*/, char* text, int* length, int /*reserved2*/,
                                      int* /*flag*/, int /*reserved3*/)
{
    return StatusOf(FindAdapter([&](const ifaddrs& entry, const sockaddr_ll&) {
        return index-- == 0 && WriteAddressOf(entry.ifa_name, text, *length);
    }));
}
