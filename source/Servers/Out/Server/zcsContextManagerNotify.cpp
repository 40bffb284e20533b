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
    const CzcsActivationGuard activation;
    ForgetRemovedIDs();
    return S_OK;
}

HRESULT CzcsRpcContextManager::DispatchNotifications(std::list<CzcsRpcNotifierQueue::XNotification>& pass,
                                                     std::size_t mostBytes, std::size_t mostLength,
                                                     CzcsRpcNotifierQueue::Listeners& started)
{
    const CzcsActivationGuard activation;
    ForgetRemovedIDs();
    std::size_t handed = 0;
    for (std::size_t length = 0; !pass.empty() && handed < mostBytes && length < mostLength; pass.pop_front()) {
        const auto& notification = pass.front();
        if (!notification.frame)
            continue;
        handed += notification.frame->Bytes().size();
        ++length;
        DispatchNotification(notification, started);
    }
    return S_OK;
}

void CzcsRpcContextManager::DispatchNotification(const CzcsRpcNotifierQueue::XNotification& notification,
                                                 CzcsRpcNotifierQueue::Listeners& started)
{
    for (const auto& [cookie, context] : m_Contexts) {
        if (notification.excludeOriginator && context->GetClientName().compareCase(notification.clientName) == 0)
            continue;
        if (auto listener = context->GetClientNotifier().Notify(notification.frame))
            started.push_back(std::move(listener));
    }
}

// The IDs are taken out of m_RemovedLock, which every write needs. Whoever holds the activation lock has seen every
// context forget those that were taken before.
void CzcsRpcContextManager::ForgetRemovedIDs()
{
    std::set<zcsID> removed;
    {
        const std::scoped_lock guard(m_RemovedLock);
        removed.swap(m_RemovedIDs);
    }
    if (removed.empty())
        return;
    for (const auto& [cookie, context] : m_Contexts)
        context->ForgetObjects(removed);
}

void CzcsRpcContextManager::CloseListeners()
{
    const CzcsActivationGuard activation;
    for (const auto& [cookie, context] : m_Contexts)
        context->GetClientNotifier().CloseListener();
}
