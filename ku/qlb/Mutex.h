#pragma once

#include "ku/qlb/osdep/Mutex.h"

#include <mutex>

namespace ku::qlb {

/// The recursive lock that the rest of the system embeds, and holds through std::scoped_lock.
class Mutex {
public:
    void lock() { m_Mutex.lock(); }
    void unlock() { m_Mutex.unlock(); }

private:
    osdep::Mutex m_Mutex;
};

} // namespace ku::qlb
