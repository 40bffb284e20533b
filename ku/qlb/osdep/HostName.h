#pragma once

#include "ku/qlb/String.h"

namespace ku::qlb::osdep {

constexpr const char* kLoopbackAddress = "127.0.0.1";

/// False, with `name` left alone, when no name is configured. On this platform none ever is.
bool GetConfiguredHostName(String& name);

/// The configured name, else the address of the first network interface, else the loopback address. The flag has no
/// effect on this platform.
String GetHostNameOrAddress(bool);

/// The first word, where spaces and tabs separate words.
String StripSpaces(const String& text);

} // namespace ku::qlb::osdep
