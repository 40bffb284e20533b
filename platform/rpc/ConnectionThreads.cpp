#include "platform/rpc/ConnectionThreads.h"

#include "platform/rpc/Heap.h"
#include "platform/rpc/Status.h"
#include "platform/rpc/TcpPeer.h"

#include <rpcHost.h>

#include <atomic>

namespace kurpcs {
namespace {

// A thousand of these must fit in a 32-bit address space. Only the pages that are used take memory.
constexpr std::size_t kStackSize = (sizeof(void*) > 4 ? 4 : 1) * 1024 * 1024;

std::atomic<std::size_t> s_Limit = 1024;

bool StartThread(void* (*routine)(void*), void* argument)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStackSize);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, routine, argument);
    pthread_attr_destroy(&attributes);
    return error == 0;
}

} // namespace

void ConnectionThreads::Add(Socket socket, std::uint16_t port)
{
    StatusOf([&] {
        const std::scoped_lock guard(m_Lock);
        if (m_Entries.size() >= s_Limit)
            return;
        const auto entry = m_Entries.insert(m_Entries.end(), {this, std::move(socket), port, {}});
        entry->position = entry;
        if (!StartThread(Run, &*entry))
            m_Entries.erase(entry);
    });
}

void ConnectionThreads::SetLimit(std::size_t connections)
{
    s_Limit = connections;
}

void ConnectionThreads::Stop()
{
    const std::scoped_lock guard(m_Lock);
    m_Stopped = true;
    for (const Entry& entry : m_Entries)
        entry.socket.Break();
    m_Ended.notify_all();
}

void ConnectionThreads::AwaitEnd()
{
    std::unique_lock guard(m_Lock);
    m_Ended.wait(guard, [&] { return m_Stopped && m_Entries.empty(); });

    // Joined under the lock, so that no other waiter returns sooner.
    if (const auto last = std::exchange(m_LastRetired, std::nullopt))
        pthread_join(*last, nullptr);
}

void* ConnectionThreads::Run(void* entry)
{
    const Entry& own = *static_cast<Entry*>(entry);
    pthread_setname_np(pthread_self(), "RpcConnection");
    ServeTcpPeer(own.socket, own.port);
    const auto previous = own.owner->Retire(own);

    // Only once the connection is closed and no longer counts against the limit, for tidying may wait on others.
    TidyHeapAtEnd();
    if (previous)
        pthread_join(*previous, nullptr);
    return nullptr;
}

// The socket is closed under the lock, so Stop never breaks a descriptor that has been given out again.
std::optional<pthread_t> ConnectionThreads::Retire(const Entry& entry)
{
    const std::scoped_lock guard(m_Lock);
    m_Entries.erase(entry.position);
    if (m_Stopped)
        m_Ended.notify_all();
    return std::exchange(m_LastRetired, pthread_self());
}

} // namespace kurpcs

void RpcHostSetConnectionLimit(std::size_t connections)
{
    kurpcs::ConnectionThreads::SetLimit(connections);
}
