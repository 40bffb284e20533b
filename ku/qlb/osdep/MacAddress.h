// The node bytes of a generated GUID.
#pragma once

#include "ku/qlb/Types.h"

#include <array>

namespace ku::qlb::osdep {

using MacAddress = std::array<u8, 6>;

/// The first adapter's, or a random one when there is none that can be read.
void GetMacAddress(MacAddress& address);

/// The top bit of the first byte is set.
void RandomMacAddress(MacAddress& address);

} // namespace ku::qlb::osdep
