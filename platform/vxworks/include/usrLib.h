// File utilities.
#pragma once

#include <vxWorks.h>

/// Replaces `destination` with the contents of `source`. Sets errno on failure.
VX_API STATUS copy(const char* source, const char* destination);
