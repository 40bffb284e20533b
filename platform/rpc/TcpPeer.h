#pragma once

#include "platform/rpc/Socket.h"

#include <cstdint>

namespace kurpcs {

/// Serves a blocking socket, accepted at `port`, until its peer goes, stalls or breaks the protocol. Never throws.
void ServeTcpPeer(const Socket& socket, std::uint16_t port);

} // namespace kurpcs
