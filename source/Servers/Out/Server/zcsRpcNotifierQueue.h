#pragma once

#include "ku/qlb/Mutex.h"
#include "ku/qlb/String.h"
#include "ku/qlb/Vector.h"
#include "ku/qlb/osdep/Event.h"
#include "ku/qlb/osdep/Thread.h"
#include "source/Common/zcsTypes.h"

#include <list>

class CzcsRpcContextManager;

/// Delivers notifications in their order of arrival on a task of its own, so that no request waits for a socket.
class CzcsRpcNotifierQueue final : public ku::qlb::osdep::Thread {
public:
    struct XNotification {
        ku::qlb::String clientName; ///< the originator's
        ku::qlb::Vector<u8> data;   ///< a saved change list
        bool excludeOriginator;
    };

    /// Starts the task.
    explicit CzcsRpcNotifierQueue(CzcsRpcContextManager& owner);

    /// Waits until what is queued has been delivered.
    ~CzcsRpcNotifierQueue() override;

    /// Copies the bytes.
    HRESULT QueueNotification(const ku::qlb::String& clientName, u32 size, const u8* data, bool excludeOriginator);

private:
    i32 proc() override;

    CzcsRpcContextManager& m_Owner;
    ku::qlb::osdep::Event m_WakeEvent{/*manualReset=*/false, /*initialState=*/false};

    ku::qlb::Mutex m_Lock;
    std::list<XNotification> m_Pending; // guarded by m_Lock
    bool m_Stop = false;                // guarded by m_Lock
};
