// The module's start-up succeeds whether or not it comes to listen, so the host looks for itself.
#pragma once

#include "platform/host/Options.h"

#include <vector>

namespace host {

struct Port {
    const char* purpose;
    std::string address;
    u16 number;

    std::string Text() const { return address + ":" + std::to_string(number); }
};

/// The ports that the settings ask for.
std::vector<Port> WantedPorts(const Options& options);

/// Throws unless all of them can be had together.
void RequireFree(const std::vector<Port>& ports);

/// Throws unless this process listens on each of them.
void RequireListening(const std::vector<Port>& ports);

} // namespace host
