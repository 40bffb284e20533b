#pragma once

#include "ku/qlb/Noncopyable.h"

namespace ku::qlb::osdep {

/// Keeps the socket library ready while it lives. On this platform it always is.
class SocketInit : Noncopyable {
public:
    virtual ~SocketInit() = default;
};

} // namespace ku::qlb::osdep
