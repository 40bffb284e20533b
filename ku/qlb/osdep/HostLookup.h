#pragma once

#include "ku/qlb/Noncopyable.h"
#include "ku/qlb/osdep/IPAddress.h"

#include <netdb.h>

#include <memory>

namespace ku::qlb::osdep {

constexpr u32 kLookupAddresses = 1; ///< always done on this platform
constexpr u32 kLookupIPv4Only = 2;
constexpr u32 kLookupCanonicalName = 4;

/// What a name resolves to. Iterators are valid while the lookup lives.
class HostLookup : Noncopyable {
public:
    /// Visits the entries that have a `Value`: an IPAddress, or a canonical name. At the end it holds the default one.
    template <typename Value>
    class Iterator {
    public:
        explicit Iterator(const addrinfo* entry = nullptr);

        const Value& operator*() const { return m_Value; }
        Iterator& operator++() { return *this = Iterator(m_Entry->ai_next); }
        bool operator==(const Iterator& other) const { return m_Entry == other.m_Entry; }

    private:
        const addrinfo* m_Entry;
        Value m_Value{};
    };

    using AddressIterator = Iterator<IPAddress>;
    using NameIterator = Iterator<const char*>;

    /// Throws NotResolvedException.
    HostLookup(const String& name, u32 flags);

    AddressIterator begin() const { return AddressIterator(m_Result.get()); }
    AddressIterator end() const { return AddressIterator(); }

    NameIterator namesBegin() const { return NameIterator(m_Result.get()); }
    NameIterator namesEnd() const { return NameIterator(); }

private:
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> m_Result;
};

/// A hostent of one IPv4 address, which is in network order. The caller frees it with FreeHostEnt.
hostent* MakeHostEnt(const char* name, u32 address);
void FreeHostEnt(hostent* host);

} // namespace ku::qlb::osdep
