// Network interfaces. Their indices start at 1.
#pragma once

#include <vxWorks.h>

/// The sizes of the buffers for an interface's name and for its dotted address.
constexpr int IF_NAME_LEN = 16;
constexpr int INET_ADDR_LEN = 18;

VX_API STATUS ifIndexToIfName(int index, char* name);

/// Fails for an interface that has no IPv4 address.
VX_API STATUS ifAddrGet(const char* name, char* address);
