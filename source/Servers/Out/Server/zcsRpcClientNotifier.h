// The notification channel, over which changes are pushed to the clients. Numbers are little-endian.
//
//     client to server, once := U32 n, n UTF-16 units of the client's name, one more unit       n is at most 38
//     server to client       := (U32 length, saved change list)*
#pragma once

#include "ku/qlb/Mutex.h"
#include "ku/qlb/String.h"
#include "source/Common/zcsTypes.h"
#include "source/Servers/Out/Server/zcsListener.h"

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <vector>

/// The units in a client's name, the terminator included.
constexpr u32 kClientNameCapacity = 39;

/// One client's end of the channel.
class CzcsRemSocketClientNotifier {
public:
    /// Closes the connection.
    ~CzcsRemSocketClientNotifier();

    /// From now on a connection that registers under this name comes here. `localOnly` matters only when the channel
    /// does not exist yet, and keeps it from listening.
    HRESULT Initialize(const WCHAR* clientName, bool localOnly);

    /// Tells this client that another has gone, for which the protocol has no message.
    HRESULT OnClientClosing() { return S_OK; }

private:
    friend class CzcsRemSocketClientNotifierManager;

    /// Closes the connection before. Throws std::bad_alloc.
    std::shared_ptr<CzcsListener> Attach(CzcsSocket connection);

    ku::qlb::NarrowString m_ClientName;
    bool m_Registered = false;

    // Shared with the sending task, which may still be sending to a connection that has been replaced or closed.
    ku::qlb::Mutex m_ListenerLock;
    std::shared_ptr<CzcsListener> m_Listener; // guarded by m_ListenerLock
};

/// A listener whose connection is open, and the name of its client as the contexts know it.
struct CzcsOpenListener {
    ku::qlb::String clientName;
    std::shared_ptr<CzcsListener> listener;
};

using CzcsOpenListeners = std::vector<CzcsOpenListener>;

/// Listens on the notification port, and hands each connection to the notifier whose name it announces.
class CzcsRemSocketClientNotifierManager {
public:
    /// Creates the one manager unless it exists. It listens only when the remote-access setting is exactly 1.
    static void Initialize(bool localOnly);

    /// No notifier may be initialised or destroyed meanwhile.
    static void Finalize();

    static CzcsRemSocketClientNotifierManager* GetManager() { return m_Manager; }

    explicit CzcsRemSocketClientNotifierManager(bool localOnly);
    ~CzcsRemSocketClientNotifierManager();

    /// The name alone decides: a later notifier replaces an earlier one, and either of them unregisters it.
    void RegisterNotifier(CzcsRemSocketClientNotifier* notifier);
    void UnregisterNotifier(CzcsRemSocketClientNotifier* notifier);

    /// The listeners that are open now, so that a notification costs by them and not by all clients. Throws
    /// std::bad_alloc.
    void OpenListeners(CzcsOpenListeners& open);

private:
    class XAcceptThread;
    class XRegistration;

    bool Listen();
    static DWORD WaitForAccept(void* manager);
    void AcceptRegistrations();
    void Bind(XRegistration& registration);

    static std::atomic<CzcsRemSocketClientNotifierManager*> m_Manager; // written under m_ManagerGuard
    static ku::qlb::Mutex m_ManagerGuard;

    ku::qlb::Mutex m_MapLock;
    std::map<ku::qlb::NarrowString, CzcsRemSocketClientNotifier*> m_Notifiers; // guarded by m_MapLock
    // Guarded by m_MapLock. The notifiers own the listeners; those that have gone are let go when it is next looked at.
    std::list<std::pair<ku::qlb::String, std::weak_ptr<CzcsListener>>> m_Open;
    CzcsSocket m_Listener;
    std::atomic<bool> m_Running = true;
    std::unique_ptr<XAcceptThread> m_AcceptThread;
};
