#pragma once

#include "ku/qlb/osdep/Event.h"
#include "ku/qlb/osdep/NamedEvent.h"
#include "ku/qlb/osdep/Thread.h"
#include "source/Common/zcsTypes.h"

#include <rpc.h>

/// Brings the RPC service and the notification channel up, and then sets the started event whether or not it could.
class CzcsRpcListenerThread final : public ku::qlb::osdep::Thread {
public:
    /// `localOnly` means no remote protocol and no bootstrap interface.
    explicit CzcsRpcListenerThread(bool localOnly);

    /// Stops the RPC service. When it returns, every call has ended and every client's handles are run down.
    ~CzcsRpcListenerThread() override;

    HRESULT Start();

private:
    i32 proc() override;
    HRESULT InitializeRpc();
    RPC_STATUS Listen();

    ku::qlb::osdep::NamedEvent m_StartedEvent;
    RPC_BINDING_VECTOR* m_BootstrapBindings = nullptr;
    RPC_BINDING_VECTOR* m_ServerBindings = nullptr;
    const bool m_LocalOnly;

    // Set once this thread has tried to bring the service up. An earlier run may have set the named event.
    ku::qlb::osdep::Event m_Settled{/*manualReset=*/true, /*initialState=*/false};
    ku::qlb::osdep::Event m_WaitForeverEvent{/*manualReset=*/true, /*initialState=*/false};
    bool m_Started = false;
};
