// Types and constants shared by the operating-system calls.
#pragma once

#include <cstdint>

#define VX_API extern "C" __attribute__((visibility("default")))

using STATUS = int;

/// An entry point whose real parameters only its caller knows.
using FUNCPTR = void (*)();

constexpr STATUS OK = 0;
constexpr STATUS ERROR = -1;

/// Time-outs are in clock ticks, or one of these.
constexpr int NO_WAIT = 0;
constexpr int WAIT_FOREVER = -1;
