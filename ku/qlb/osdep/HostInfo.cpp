#include "ku/qlb/osdep/HostInfo.h"

#include "ku/qlb/osdep/CurrentSystemTime.h"
#include "ku/qlb/osdep/HostName.h"
#include "ku/qlb/osdep/INIFileManager.h"
#include "ku/qlb/osdep/OSException.h"
#include "ku/qlb/osdep/RTSymbolLoader.h"

#include <unistd.h>

#include <optional>

namespace ku::qlb::osdep {

namespace {

constexpr const char16_t* kNoMACAddress = u"00:00:00:00:00:00";
constexpr u32 kDefaultCacheSeconds = 10;
constexpr u32 kUsualAdapterCount = 5;

// Each buffer of these lengths has one byte more, so that a text that fills it is still terminated.
constexpr int kHostNameLength = 256;
constexpr int kMACTextLength = 128;
constexpr int kAddressTextLength = 16;

AbsTime ReadCacheTimeout()
{
    u32 seconds = kDefaultCacheSeconds;
    INIFileManager settings("/ku-rt.ini", "Shared");
    settings.GetUnsignedValue(settings.section(), "LocalAdapterCacheTimeoutSeconds", seconds);
    return seconds;
}

int AdapterCount()
{
    const auto routine = RTSymbolLoader::instance().enetGetNetworkDeviceCount;
    return routine ? routine(0) : 0;
}

std::optional<String> MACAddressOf(int adapter)
{
    const auto routine = RTSymbolLoader::instance().enetGetMACAddressByIndex;
    char text[kMACTextLength + 1] = {};
    int length = kMACTextLength;
    if (!routine || routine(adapter, text, &length) < 0)
        return std::nullopt;
    return String(text);
}

/// Empty when the adapter has none, or reports a text that is none.
IPAddress AddressOf(int adapter)
try {
    const auto routine = RTSymbolLoader::instance().enetGetIPAddressByIndex;
    char text[kAddressTextLength + 1] = {};
    int length = kAddressTextLength;
    int flag = 0;
    if (!routine || routine(adapter, 0, text, &length, 0, &flag, 0) < 0)
        return {};
    const IPAddress address(text);
    return address.isAny() ? IPAddress() : address;
} catch (const exception::Exception&) {
    return {};
}

} // namespace

qlb::Mutex HostInfo::cs_;
std::unique_ptr<HostInfo> HostInfo::hostInfo_;

HostInfo* HostInfo::instance(bool collect)
{
    const std::scoped_lock guard(cs_);
    if (!hostInfo_)
        hostInfo_ = std::make_unique<HostInfo>(collect);
    return hostInfo_.get();
}

void HostInfo::getMACAddresses(Vector<String>& result, HostInfo& host)
{
    const std::scoped_lock guard(cs_);
    if (host.m_Collect)
        host.refresh();

    Vector<String> distinct;
    for (const String& text : host.m_MACAddresses) {
        if (text != kNoMACAddress)
            AddUnique(distinct, text);
    }
    result.swap(distinct);
}

HostInfo::HostInfo(bool collect) : m_Collect(collect), m_CacheTimeout(ReadCacheTimeout())
{
    if (!collect)
        return;

    m_SocketInit = std::make_unique<SocketInit>();
    ResolveHost(GetHostNameOrAddress(false));
    addLocalNames();
    m_MACAddresses.reserve(kUsualAdapterCount);
    m_Addresses.reserve(kUsualAdapterCount);
}

void HostInfo::ResolveHost(const String& name)
try {
    m_Lookup = std::make_unique<HostLookup>(name, kLookupAddresses | kLookupCanonicalName);
    for (const IPAddress& address : *m_Lookup) {
        const bool reachable = address.family() != IPAddress::k_None && !address.isAny() && !address.isLoopback();
        if (reachable && AddUnique(m_Addresses, address))
            m_MACAddresses.push_back(kNoMACAddress);
    }
    for (auto canonical = m_Lookup->namesBegin(); canonical != m_Lookup->namesEnd(); ++canonical)
        AddUnique(m_Names, String(*canonical));
} catch (const NotResolvedException&) {
    // A host that no resolver knows still has its local names and its adapters.
}

void HostInfo::addLocalNames()
{
    AddUnique(m_Names, String(u"localhost"));
    if (String configured; GetConfiguredHostName(configured))
        AddUnique(m_Names, configured);
    if (char name[kHostNameLength + 1] = {}; gethostname(name, kHostNameLength) == 0)
        AddUnique(m_Names, String(name));
}

void HostInfo::refresh()
{
    // The distance from AbsTime::min does not fit, so the first scan cannot be left to the age.
    const AbsTime now = CurrentSystemTime();
    if (m_LastRefresh != AbsTime::min && (now - m_LastRefresh).magnitude() <= m_CacheTimeout)
        return;

    Vector<IPAddress> addresses;
    Vector<String> macAddresses;
    addresses.reserve(m_Addresses.size());
    macAddresses.reserve(m_MACAddresses.size());
    for (int adapter = 0, count = AdapterCount(); adapter < count; ++adapter) {
        if (const auto macAddress = MACAddressOf(adapter)) {
            macAddresses.push_back(*macAddress);
            addresses.push_back(AddressOf(adapter));
        }
    }
    addresses.push_back(IPAddress(kLoopbackAddress));
    macAddresses.push_back(kNoMACAddress);

    m_LastRefresh = now;
    m_Addresses.swap(addresses);
    m_MACAddresses.swap(macAddresses);
}

} // namespace ku::qlb::osdep
