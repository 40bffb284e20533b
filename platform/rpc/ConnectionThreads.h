#pragma once

#include "platform/rpc/Socket.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>

namespace kurpcs {

/// The connections of one spell of listening, each on a thread of its own. It must live until AwaitEnd has returned.
class ConnectionThreads {
public:
    /// Serves the socket, or closes it at once if the connections of all endpoints are as many as they may be, or if
    /// memory or threads have run out. Not to be called after Stop.
    void Add(Socket socket, std::uint16_t port);

    static void SetLimit(std::size_t connections);

    /// Breaks every connection.
    void Stop();

    /// Returns once Stop has been called and every thread has been joined.
    void AwaitEnd();

private:
    struct Entry {
        ConnectionThreads* owner;
        Socket socket;
        std::uint16_t port;
        std::list<Entry>::iterator position;
    };

    static void* Run(void* entry);
    std::optional<pthread_t> Retire(const Entry& entry);

    std::mutex m_Lock;
    std::condition_variable m_Ended;
    std::list<Entry> m_Entries; // guarded by m_Lock
    bool m_Stopped = false;     // guarded by m_Lock

    /// Each thread joins the one that retired before it, so only this one is ever left to join.
    std::optional<pthread_t> m_LastRetired; // guarded by m_Lock
};

} // namespace kurpcs
