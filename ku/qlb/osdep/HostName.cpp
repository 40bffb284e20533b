#include "ku/qlb/osdep/HostName.h"

#include <ifLib.h>

namespace ku::qlb::osdep {

namespace {

// Interface 1 is the loopback.
constexpr int kFirstNetworkInterface = 2;

} // namespace

bool GetConfiguredHostName(String& /*name*/)
{
    return false;
}

String GetHostNameOrAddress(bool)
{
    if (String name; GetConfiguredHostName(name))
        return name;

    char interfaceName[IF_NAME_LEN] = {};
    char address[INET_ADDR_LEN] = {};
    if (ifIndexToIfName(kFirstNetworkInterface, interfaceName) != OK || ifAddrGet(interfaceName, address) != OK)
        return String(kLoopbackAddress);
    return String(address);
}

String StripSpaces(const String& text)
{
    const auto isBlank = [](char16_t unit) { return unit == u' ' || unit == u'\t'; };
    const char16_t* first = std::find_if_not(text.begin(), text.end(), isBlank);
    return String(first, std::find_if(first, text.end(), isBlank));
}

} // namespace ku::qlb::osdep
