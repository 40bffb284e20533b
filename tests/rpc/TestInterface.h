// Interface 01020304-0506-0708-090a-0b0c0d0e0f10, version 2.1, which the runtime's tests call.
#pragma once

#include <rpc.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace rpctest {

enum Operation : std::uint16_t {
    kEcho,     // u32 n, n bytes -> referent, u32 n, n bytes, u32 n
    kMirror,   // u16, u32, uuid -> the same
    kFail,     // u32 status: raises it; 1 throws std::bad_alloc and 2 something else
    kOpen,     // u32 value, u32 status -> handle; then raises the status unless it is 0
    kGet,      // handle -> u32 value; passes the gate
    kGetOther, // the same for a handle of another type
    kSet,      // handle, u32 value -> handle; passes the gate
    kRundowns, // -> u32 handles run down so far
    kSpread,   // u32 n, n bytes -> u32 blocks; holds a small block for each 16 bytes while it runs, as a parser would
    kOperationCount,
};

extern const RPC_SERVER_INTERFACE g_Interface;

/// Lets a test hold calls while they run, and see what was run down.
class Probe {
public:
    void CloseGate();
    void OpenGate();
    void PassGate();

    /// Waits until so many calls have come to the gate since it was closed.
    void AwaitArrivals(int count);
    int Arrivals();

    void NoteRundown(std::uint32_t value);
    std::vector<std::uint32_t> Rundowns();

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Closed = false;                 // guarded by m_Lock
    int m_Arrivals = 0;                    // guarded by m_Lock
    std::vector<std::uint32_t> m_Rundowns; // guarded by m_Lock
};

extern Probe g_Probe;

} // namespace rpctest
