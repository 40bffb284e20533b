#include "ku/qlb/osdep/MacAddress.h"

#include "ku/qlb/Guid.h"
#include "ku/qlb/osdep/HostInfo.h"

#include <cstdlib>

namespace ku::qlb::osdep {

namespace {

constexpr u8 kRandomMark = 0x80;

/// Reads XX:XX:XX:XX:XX:XX.
bool Parse(const String& text, MacAddress& address)
{
    if (text.length() != 3 * address.size() - 1)
        return false;

    for (u32 at = 0; at < text.length(); at += 3) {
        const int high = HexDigitValue(text[at]);
        const int low = HexDigitValue(text[at + 1]);
        if (high < 0 || low < 0 || (at > 0 && text[at - 1] != u':'))
            return false;
        address[at / 3] = high * 16 + low;
    }
    return true;
}

} // namespace

void GetMacAddress(MacAddress& address)
{
    Vector<String> texts;
    HostInfo::getMACAddresses(texts, *HostInfo::instance(true));
    if (texts.empty() || !Parse(texts[0], address))
        RandomMacAddress(address);
}

void RandomMacAddress(MacAddress& address)
{
    std::ranges::generate(address, [] { return static_cast<u8>(std::rand()); });
    address[0] |= kRandomMark;
}

} // namespace ku::qlb::osdep
