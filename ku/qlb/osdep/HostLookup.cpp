#include "ku/qlb/osdep/HostLookup.h"

#include "ku/qlb/osdep/OSException.h"

#include <netinet/in.h>

#include <cstring>

namespace ku::qlb::osdep {

namespace {

constexpr const char* kFile = "ku/qlb/osdep/HostLookup";
constexpr i32 kNotResolvedLine = 309;

addrinfo* Resolve(const NarrowString& name, u32 flags)
{
    addrinfo hints{};
    hints.ai_family = flags & kLookupIPv4Only ? AF_INET : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = flags & kLookupCanonicalName ? AI_CANONNAME : 0;

    addrinfo* result = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0)
        throw NotResolvedException(kNotResolvedLine, kFile);
    return result;
}

bool Read(const addrinfo& entry, IPAddress& address)
try {
    if (entry.ai_addr)
        address = IPAddress(entry.ai_addr, entry.ai_addrlen);
    return entry.ai_addr != nullptr;
} catch (const exception::Exception&) {
    return false;
}

bool Read(const addrinfo& entry, const char*& name)
{
    name = entry.ai_canonname;
    return name != nullptr;
}

char* Duplicate(const void* bytes, std::size_t size)
{
    return static_cast<char*>(std::memcpy(new char[size], bytes, size));
}

void FreeList(char** list)
{
    for (char** item = list; item && *item; ++item)
        delete[] * item;
    delete[] list;
}

} // namespace

template <typename Value>
HostLookup::Iterator<Value>::Iterator(const addrinfo* entry) : m_Entry(entry)
{
    while (m_Entry && !Read(*m_Entry, m_Value))
        m_Entry = m_Entry->ai_next;
}

template class HostLookup::Iterator<IPAddress>;
template class HostLookup::Iterator<const char*>;

HostLookup::HostLookup(const String& name, u32 flags) : m_Result(Resolve(NarrowString(name), flags), freeaddrinfo) {}

hostent* MakeHostEnt(const char* name, u32 address)
{
    std::unique_ptr<hostent, decltype(&FreeHostEnt)> host(new hostent{}, FreeHostEnt);
    host->h_name = Duplicate(name, std::strlen(name) + 1);
    host->h_aliases = new char*[1]();
    host->h_addrtype = AF_INET;
    host->h_length = sizeof address;
    host->h_addr_list = new char*[2]();
    host->h_addr_list[0] = Duplicate(&address, sizeof address);
    return host.release();
}

void FreeHostEnt(hostent* host)
{
    if (!host)
        return;
    delete[] host->h_name;
    FreeList(host->h_aliases);
    FreeList(host->h_addr_list);
    delete host;
}

} // namespace ku::qlb::osdep
