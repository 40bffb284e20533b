// What the RPC runtime offers beyond the target's own calls. Only platform/, the client contexts' reply buffers and
// call memory, and the tests include this.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#pragma GCC visibility push(default)

/// Where endpoints opened from now on listen; 127.0.0.1 at first. False if it is not a dotted IPv4 address. The host
/// finds it by name.
extern "C" bool RpcHostSetListenAddress(const char* address);

/// How many bytes the requests of all connections together may hold while they come in and run, and their replies
/// until they are sent; 256 MiB at first. A request that would pass it is answered RPC_S_SERVER_TOO_BUSY, and so is a
/// reply that finds no room in it within its send deadline; the connection goes on. A request of one fragment lies in
/// its connection's own buffer and takes nothing of it, and so do the first 64 KiB of a reply. The host finds it by
/// name.
extern "C" void RpcHostSetRequestBudget(std::size_t bytes);

/// How many connections all endpoints together may have; 1024 at first. A connection beyond them is closed as soon as
/// it is accepted, and those already served go on. One whose peer has gone counts until the call that it runs has
/// ended, a commit that waits for the store included. The host finds it by name.
extern "C" void RpcHostSetConnectionLimit(std::size_t connections);

/// Takes `bytes` of that budget for work that a client asks for beyond its request's own bytes, such as a file that the
/// store builds for it; false, taking nothing, if the budget has not that much left or while memory is past its limit
/// (below). What is taken is the caller's to
/// give back with RpcHostGiveBackBudget.
extern "C" bool RpcHostTakeBudget(std::size_t bytes);
extern "C" void RpcHostGiveBackBudget(std::size_t bytes);

/// The last guard: while the memory that the process has allocated, as `allocated` reads it on every request, is past
/// `bytes`, a new request is answered RPC_S_SERVER_TOO_BUSY as the budget answers it, and its connection goes on. It
/// is served again once memory is back. An admitted request holds a few times its bytes against the limit, beside
/// what is allocated, until its answer is handed over, and one that memory could not hold so is answered the same.
/// Without a gauge, at first, there is no such limit. `allocated` must be cheap,
/// and may be called on any thread. The host finds it by name.
extern "C" void RpcHostSetMemoryLimit(std::size_t bytes, std::size_t (*allocated)());

/// Holds `bytes` more against that limit for what the call running on this thread will build beyond what every request
/// holds for its bytes, until its answer is handed over; false, holding nothing, if memory could not hold it beside
/// what is allocated and what the running calls hold. True outside a call, and without a limit.
extern "C" bool RpcHostReserveCallMemory(std::size_t bytes);

/// How a connection's thread learns that a call made it allocate much, which it then frees: `peak` gives how far the
/// calling thread's allocations rose since it last asked. The thread gives the heap back after such a call as after
/// one of a large request or reply. The host finds it by name.
extern "C" void RpcHostSetThreadPeakGauge(std::size_t (*peak)());

namespace rpchost {

/// How long a peer may take to bind, to send the whole of a request, and to take the whole of a reply: `base`, and
/// `perMiB` more for each MiB of the request that has come or of the reply; 30 s and 1 s at first. A peer that is
/// late is cut off. They hold for connections made from now on.
void SetDeadlines(std::chrono::milliseconds base, std::chrono::milliseconds perMiB);

/// The ports of the open endpoints, oldest first.
std::vector<std::uint16_t> OpenPorts();

/// A connection without a socket, served on the calling thread whether or not the server listens. Its destruction is
/// the peer's going, and runs the handles down if it is the last of its group.
class DirectConnection {
public:
    DirectConnection();
    ~DirectConnection();

    /// Takes bytes from the peer, cut anywhere, and gives all that the server sends in answer.
    std::vector<std::uint8_t> Feed(std::span<const std::uint8_t> bytes);

    /// False once the server has closed the connection; further bytes are then ignored.
    bool IsOpen() const;

private:
    struct State;
    std::unique_ptr<State> m_State;
};

} // namespace rpchost

#pragma GCC visibility pop
