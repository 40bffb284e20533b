/*
 * Ties one client name to at most one current connection. Initialize registers the notifier with
 * the one manager, which later calls Attach with the client's connection; the destructor
 * unregisters before it closes.
 */
#include "source/Servers/Out/Server/zcsRpcClientNotifier.h"

CzcsRemSocketClientNotifier::~CzcsRemSocketClientNotifier()
{
    // First, so that no connection can come after the last is closed.
    if (auto* manager = CzcsRemSocketClientNotifierManager::GetManager(); manager && m_Registered)
        manager->UnregisterNotifier(this);

    const std::scoped_lock guard(m_ListenerLock);
    if (m_Listener)
        m_Listener->Close();
}

HRESULT CzcsRemSocketClientNotifier::Initialize(const WCHAR* clientName, bool localOnly)
{
    // The name is the manager's map key, so it must be set before RegisterNotifier.
    m_ClientName = clientName;
    CzcsRemSocketClientNotifierManager::Initialize(localOnly);
    auto* manager = CzcsRemSocketClientNotifierManager::GetManager();
    if (!manager)
        return E_OUTOFMEMORY;

    manager->RegisterNotifier(this);
    m_Registered = true;
    return S_OK;
}

std::shared_ptr<CzcsListener> CzcsRemSocketClientNotifier::Attach(CzcsSocket connection)
{
    auto listener = std::make_shared<CzcsListener>(std::move(connection));
    const std::scoped_lock guard(m_ListenerLock);
    // A client that connects again replaces its old connection, and a sender still holding that
    // one finds it closed.
    if (m_Listener)
        m_Listener->Close();
    m_Listener = listener;
    return listener;
}
