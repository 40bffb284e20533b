#include "source/Servers/Out/Server/zcsRpcNotifierQueue.h"

#include "source/Servers/Out/Server/zcsContextManager.h"
#include "source/Servers/Out/Server/zcsSettings.h"

#include <sockLib.h>

#include <algorithm>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

constexpr GrowthSite kQueueSite{"source/Servers/Out/Server/zcsRpcNotifierQueue", 48};

// A socket counts as writable only once much of its buffer is free. Trying now and then besides sends the end of a
// frame as soon as it fits.
constexpr milliseconds kSendRetry = 250ms;

/// How often the task looks for news when it has no wakeup to wait for.
constexpr milliseconds kNewsBeat = 10ms;

constexpr int kNoTimeLimit = -1;

// Notifications that have come meanwhile are handed on together, under one activation lock, and their frames sent in
// few calls, so that the task spends less on each the further it is behind, and keeps up with the writers. Far less
// than a listener's bound, which a listener that keeps up must never reach only because the task was behind; and few
// enough that a batch holds the lock, which creating and destroying contexts need, only briefly.
constexpr std::size_t kBatchBytes = 64 << 10;
constexpr std::size_t kBatchLength = 64;

// What a notification holds while it waits for the task, besides its frame: its place in the list, the originator's
// name, and the frame's count of references.
constexpr std::size_t kNotificationCost = 256;

// Notifications that writers make faster than the task can hand them on wait for it up to this many bytes, or a single
// one of any size. Beyond, they are let go, and every listener is closed before anything later is handed on, so that
// none that stays open misses a change.
constexpr std::size_t kMostPending = 16 << 20;

} // namespace

CzcsRpcNotifierQueue::CzcsRpcNotifierQueue(CzcsRpcContextManager& owner) : m_Owner(owner)
{
    start("ZcsNotifierQueue", 0);
}

CzcsRpcNotifierQueue::~CzcsRpcNotifierQueue()
{
    {
        const std::scoped_lock guard(m_Lock);
        m_Stop = true;
    }
    m_WakeEvent.Raise();
    close();
}

HRESULT CzcsRpcNotifierQueue::QueueNotification(const ku::qlb::String& clientName, u32 size, const u8* data,
                                                bool excludeOriginator)
{
    return CatchOutOfMemory(
        "HRESULT CzcsRpcNotifierQueue::QueueNotification(const ku::qlb::String&, u32, const unsigned char*, bool)",
        [&] {
            kQueueSite.Pass();
            XNotification notification{clientName,
                                       size != 0 ? std::make_shared<const CzcsFrame>(std::span{data, size}) : nullptr,
                                       excludeOriginator};
            // Let go outside the lock.
            std::list<XNotification> overrun;
            const std::size_t cost = kNotificationCost + (notification.frame ? notification.frame->Bytes().size() : 0);
            {
                const std::scoped_lock guard(m_Lock);
                if (m_PendingBytes != 0 && m_PendingBytes + cost > kMostPending) {
                    overrun.swap(m_Pending);
                    m_PendingBytes = 0;
                    m_Overrun = true;
                }
                m_Pending.push_back(std::move(notification));
                m_PendingBytes += cost;
            }
            m_WakeEvent.Raise();
            return S_OK;
        });
}

i32 CzcsRpcNotifierQueue::proc()
{
    for (bool goesOn = true; goesOn;) {
        CatchOutOfMemory("virtual i32 CzcsRpcNotifierQueue::proc()", [&] {
            AwaitNews();
            goesOn = Pass();
            return S_OK;
        });
    }
    return 0;
}

void CzcsRpcNotifierQueue::AwaitNews()
{
    const auto now = CzcsListener::Clock::now();
    milliseconds patience = m_WakeEvent.Descriptor() < 0 ? kNewsBeat : milliseconds::max();
    m_Watched.clear();
    m_Watched.push_back({m_WakeEvent.Descriptor(), POLLIN, 0});
    for (const auto& listener : m_Sending) {
        m_Watched.push_back({listener->Descriptor(), POLLOUT, 0});
        const auto left = std::chrono::ceil<milliseconds>(listener->Deadline() - now);
        patience = std::min({patience, kSendRetry, std::max(left, 0ms)});
    }

    const int timeout = patience == milliseconds::max() ? kNoTimeLimit : static_cast<int>(patience.count());
    if (poll(m_Watched.begin(), m_Watched.size(), timeout) < 0)
        poll(nullptr, 0, static_cast<int>(kNewsBeat.count()));
}

bool CzcsRpcNotifierQueue::Pass()
{
    m_WakeEvent.Clear();
    std::list<XNotification> pass;
    bool overrun = false;
    bool stop = false;
    {
        const std::scoped_lock guard(m_Lock);
        pass.swap(m_Pending);
        m_PendingBytes = 0;
        overrun = std::exchange(m_Overrun, false);
        stop = m_Stop;
    }
    if (overrun)
        m_Owner.CloseListeners();

    SendToAll();
    while (!pass.empty()) {
        m_Owner.DispatchNotifications(pass, kBatchBytes, kBatchLength, m_Sending);
        SendToAll();
    }
    return !stop;
}

// Once each has taken what it can, the backlogs that are left belong to listeners that are behind. Past the bound of
// all of them together, the one furthest behind goes first, so that none that keeps up is closed for another's lag.
void CzcsRpcNotifierQueue::SendToAll()
{
    const auto now = CzcsListener::Clock::now();
    for (const auto& listener : m_Sending)
        listener->Send(now);
    const auto done = std::remove_if(m_Sending.begin(), m_Sending.end(),
                                     [](const auto& listener) { return !listener->HasBacklog(); });
    m_Sending.erase(done, m_Sending.end());

    while (!m_Sending.empty() && CzcsListener::HeldByAll() > zcsListenersBound()) {
        const auto furthest =
            std::max_element(m_Sending.begin(), m_Sending.end(), [](const auto& one, const auto& other) {
                return one->BacklogLength() < other->BacklogLength();
            });
        (*furthest)->Drop();
        m_Sending.erase(furthest);
    }
}
