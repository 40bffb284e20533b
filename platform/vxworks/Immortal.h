#pragma once

namespace vxhost {

/// The process-wide T. It is never destroyed: the operating system outlives the static destructors of its modules.
template <typename T>
T& Immortal()
{
    static T& instance = *new T;
    return instance;
}

} // namespace vxhost
