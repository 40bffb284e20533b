#pragma once

#include "ku/qlb/Types.h"

#include <atomic>

namespace ku::qlb::osdep {

class AtomicCounter {
public:
    explicit AtomicCounter(i32 value = 0) : m_Value(value) {}

    /// Both return the new value.
    i32 increment() { return ++m_Value; }
    i32 decrement() { return --m_Value; }

private:
    std::atomic<i32> m_Value;
};

} // namespace ku::qlb::osdep
