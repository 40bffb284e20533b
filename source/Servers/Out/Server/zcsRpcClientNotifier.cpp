#include "source/Servers/Out/Server/zcsRpcClientNotifier.h"

#include "ku/qlb/ByteOrder.h"
#include "source/Servers/Out/Server/zcsSettings.h"

CzcsRemSocketClientNotifier::~CzcsRemSocketClientNotifier()
{
    if (auto* manager = CzcsRemSocketClientNotifierManager::GetManager(); manager && m_Registered)
        manager->UnregisterNotifier(this);
}

HRESULT CzcsRemSocketClientNotifier::Initialize(const WCHAR* clientName, bool localOnly)
{
    m_ClientName = clientName;
    CzcsRemSocketClientNotifierManager::Initialize(localOnly);
    auto* manager = CzcsRemSocketClientNotifierManager::GetManager();
    if (!manager)
        return E_OUTOFMEMORY;

    manager->RegisterNotifier(this);
    m_Registered = true;
    return S_OK;
}

HRESULT CzcsRemSocketClientNotifier::Notify(u32 size, const u8* data)
{
    const std::shared_ptr<CzcsSocket> connection = Connection();
    if (!connection || size == 0)
        return S_OK;

    u8 length[sizeof size];
    ku::qlb::StoreLittleEndian(size, length);
    const auto deadline = std::chrono::steady_clock::now() + zcsDeliveryDeadline(sizeof length + u64{size});
    if (connection->Send(length, {data, size}, deadline))
        return S_OK;

    // Half a frame must never be followed by another.
    const std::scoped_lock guard(m_SocketLock);
    if (m_Socket == connection)
        m_Socket.reset();
    return E_FAIL;
}

void CzcsRemSocketClientNotifier::Attach(CzcsSocket connection)
{
    const std::scoped_lock guard(m_SocketLock);
    m_Socket = std::make_shared<CzcsSocket>(std::move(connection));
}

std::shared_ptr<CzcsSocket> CzcsRemSocketClientNotifier::Connection()
{
    const std::scoped_lock guard(m_SocketLock);
    return m_Socket;
}
