#pragma once

#include "platform/vxworks/Descriptor.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace host {

/// Throws, with errno's text behind `what`, unless a system call succeeded.
inline void Require(bool succeeded, const std::string& what)
{
    if (!succeeded)
        throw std::system_error(errno, std::generic_category(), what);
}

/// The same for a call that opens a descriptor.
inline vxhost::Descriptor Opened(int descriptor, const std::string& what)
{
    Require(descriptor >= 0, what);
    return vxhost::Descriptor(descriptor);
}

} // namespace host
