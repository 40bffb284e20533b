#pragma once

#include <atomic>
#include <cstddef>

namespace kurpcs {

struct Interface;

/// One of the process's places for a running call, held for the object's life. Each place has a cache line to itself
/// and a connection goes back to the one it had last, so calls below the limit touch no memory that others write.
class CallSlot {
public:
    /// Waits until a place is free. `favourite` is the place to try first, and becomes the one taken.
    CallSlot(const Interface& interface, std::size_t& favourite);
    CallSlot(const CallSlot&) = delete;
    CallSlot& operator=(const CallSlot&) = delete;
    ~CallSlot();

    /// A favourite for a new connection, unlike those given out lately.
    static std::size_t NextFavourite();

    static void SetLimit(std::size_t calls);

    /// Returns once no place is held for the interface.
    static void AwaitCallsOf(const Interface& interface);

private:
    std::atomic<const Interface*>* m_Holder = nullptr;
};

} // namespace kurpcs
