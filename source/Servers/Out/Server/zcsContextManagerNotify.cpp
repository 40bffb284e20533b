// Carrying one client's changes to the others.

#include "source/Servers/Out/Server/zcsContextManager.h"

#include "source/Servers/Out/Server/zcsRpcSingletonServer.h"

HRESULT CzcsRpcContextManager::NotifyChanges(const ku::qlb::String& clientName, u32 size, const u8* data,
                                             BOOL excludeOriginator)
{
    static constexpr AllocationSite kQueueSite{kFile, 531};

    return CatchOutOfMemory(
        "HRESULT CzcsRpcContextManager::NotifyChanges(const ku::qlb::String&, u32, const unsigned char*, BOOL)", [&] {
            {
                const std::scoped_lock guard(m_QueueLock);
                if (!m_NotifierQueue)
                    m_NotifierQueue = kQueueSite.New<CzcsRpcNotifierQueue>(*this);
            }
            return m_NotifierQueue->QueueNotification(clientName, size, data, excludeOriginator != 0);
        });
}

HRESULT CzcsRpcContextManager::QueueRemoveObjectID(zcsID id)
{
    static constexpr GrowthSite kRemovedSite{kFile, 736};

    return CatchOutOfMemory("HRESULT CzcsRpcContextManager::QueueRemoveObjectID(zcsID)", [&] {
        const std::scoped_lock guard(m_RemovedLock);
        const auto place = m_RemovedIDs.lower_bound(id);
        if (place == m_RemovedIDs.end() || *place != id) {
            kRemovedSite.Pass();
            m_RemovedIDs.insert(place, id);
        }
        return S_OK;
    });
}

HRESULT CzcsRpcContextManager::ForgetQueuedObjects()
{
    return CatchOutOfMemory("virtual HRESULT CzcsRpcContextManager::ForgetQueuedObjects()", [&] {
        ForgetRemovedIDs();
        return S_OK;
    });
}

// Forgetting comes first, outside the activation lock, so that neither waits for the other.
HRESULT CzcsRpcContextManager::DispatchNotifications(std::list<CzcsRpcNotifierQueue::XNotification>& pass,
                                                     std::size_t mostBytes, std::size_t mostLength,
                                                     CzcsRpcNotifierQueue::Listeners& started)
{
    ForgetRemovedIDs();
    const CzcsActivationGuard activation;
    CzcsOpenListeners open;
    if (auto* channel = CzcsRemSocketClientNotifierManager::GetManager())
        channel->OpenListeners(open);
    std::size_t handed = 0;
    for (std::size_t length = 0; !pass.empty() && handed < mostBytes && length < mostLength; pass.pop_front()) {
        const auto& notification = pass.front();
        if (!notification.frame)
            continue;
        handed += notification.frame->Bytes().size();
        ++length;
        DispatchNotification(notification, open, started);
    }
    return S_OK;
}

void CzcsRpcContextManager::DispatchNotification(const CzcsRpcNotifierQueue::XNotification& notification,
                                                 const CzcsOpenListeners& open,
                                                 CzcsRpcNotifierQueue::Listeners& started)
{
    for (const auto& [clientName, listener] : open) {
        if (notification.excludeOriginator && clientName.compareCase(notification.clientName) == 0)
            continue;
        const bool idle = !listener->HasBacklog();
        listener->Queue(notification.frame);
        if (idle && listener->HasBacklog())
            started.push_back(listener);
    }
}

// The IDs are taken out of m_RemovedLock, which every write needs. Whoever takes m_ForgetLock next has seen the
// contexts forget those that were taken before.
void CzcsRpcContextManager::ForgetRemovedIDs()
{
    const std::scoped_lock forgetting(m_ForgetLock);
    std::set<zcsID> removed;
    {
        const std::scoped_lock guard(m_RemovedLock);
        removed.swap(m_RemovedIDs);
    }
    if (removed.empty())
        return;
    for (const auto& [context, ids] : m_SentIndex.HoldersOf(removed))
        context->ForgetObjects(ids);
}

void CzcsRpcContextManager::CloseListeners()
{
    const CzcsActivationGuard activation;
    CzcsOpenListeners open;
    if (auto* channel = CzcsRemSocketClientNotifierManager::GetManager())
        channel->OpenListeners(open);
    for (const auto& [clientName, listener] : open)
        listener->Close();
}
