#pragma once

#include "ku/qlb/Mutex.h"
#include "ku/qlb/String.h"
#include "ku/qlb/Vector.h"
#include "ku/qlb/osdep/Thread.h"
#include "source/Common/zcsTypes.h"
#include "source/Servers/Out/Server/zcsListener.h"

#include <sockLib.h>

#include <list>
#include <memory>

class CzcsRpcContextManager;

/// Delivers notifications on a task of its own, so that no request waits for a socket, and no listener for another.
///
/// The task hands each notification, in the order of arrival, to the backlogs of the listeners that it is for, and
/// sends to every listener what its socket has room for. When it can send no more, it waits with one poll for news
/// and for room on the sockets of all the listeners that have a backlog.
class CzcsRpcNotifierQueue final : public ku::qlb::osdep::Thread {
public:
    struct XNotification {
        ku::qlb::String clientName;             ///< the originator's
        std::shared_ptr<const CzcsFrame> frame; ///< null for an empty list, which is not sent
        bool excludeOriginator;
    };

    using Listeners = ku::qlb::Vector<std::shared_ptr<CzcsListener>>;

    /// Starts the task.
    explicit CzcsRpcNotifierQueue(CzcsRpcContextManager& owner);

    /// Hands on what is queued, and stops the task. What the listeners have not taken by then is not sent.
    ~CzcsRpcNotifierQueue() override;

    /// Copies the bytes.
    HRESULT QueueNotification(const ku::qlb::String& clientName, u32 size, const u8* data, bool excludeOriginator);

private:
    i32 proc() override;

    /// False once the task is to stop.
    bool Pass();
    void AwaitNews();
    void SendToAll();

    CzcsRpcContextManager& m_Owner;
    CzcsWakeup m_WakeEvent;

    ku::qlb::Mutex m_Lock;
    std::list<XNotification> m_Pending; // guarded by m_Lock
    std::size_t m_PendingBytes = 0;     // guarded by m_Lock; counted as PendingCost does
    bool m_Overrun = false;             // guarded by m_Lock; notifications were let go, and the listeners are to close
    bool m_Stop = false;                // guarded by m_Lock

    // The task's own.
    Listeners m_Sending; // the listeners that have a backlog
    ku::qlb::Vector<pollfd> m_Watched;
};
