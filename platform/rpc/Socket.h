#pragma once

#include "platform/vxworks/Descriptor.h"

#include <sys/socket.h>

namespace kurpcs {

class Socket : public vxhost::Descriptor {
public:
    using Descriptor::Descriptor;

    template <typename Value>
    bool SetOption(int level, int name, const Value& value) const
    {
        return setsockopt(Get(), level, name, &value, sizeof value) == 0;
    }

    /// Ends all traffic and wakes whoever waits on the socket, which stays open.
    void Break() const { shutdown(Get(), SHUT_RDWR); }
};

} // namespace kurpcs
