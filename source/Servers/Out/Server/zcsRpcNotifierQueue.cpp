#include "source/Servers/Out/Server/zcsRpcNotifierQueue.h"

#include "source/Servers/Out/Server/zcsContextManager.h"

namespace {

constexpr GrowthSite kQueueSite{"source/Servers/Out/Server/zcsRpcNotifierQueue", 48};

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
    m_WakeEvent.set();
    close();
}

HRESULT CzcsRpcNotifierQueue::QueueNotification(const ku::qlb::String& clientName, u32 size, const u8* data,
                                                bool excludeOriginator)
{
    return CatchOutOfMemory(
        "HRESULT CzcsRpcNotifierQueue::QueueNotification(const ku::qlb::String&, u32, const unsigned char*, bool)",
        [&] {
            kQueueSite.Pass();
            XNotification notification{clientName, {}, excludeOriginator};
            notification.data.append(data, size);
            {
                const std::scoped_lock guard(m_Lock);
                m_Pending.push_back(std::move(notification));
            }
            m_WakeEvent.set();
            return S_OK;
        });
}

i32 CzcsRpcNotifierQueue::proc()
{
    for (bool stop = false; !stop;) {
        m_WakeEvent.wait();
        std::list<XNotification> pass;
        {
            const std::scoped_lock guard(m_Lock);
            pass.swap(m_Pending);
            stop = m_Stop;
        }
        for (; !pass.empty(); pass.pop_front())
            m_Owner.DispatchNotification(pass.front());
    }
    return 0;
}
