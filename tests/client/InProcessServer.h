#pragma once

#include "platform/host/Module.h"
#include "source/Common/zcsStoreInterfaces.h"
#include "tests/client/Socket.h"
#include "tests/support/TempRoot.h"

#include <optional>

/// The real module and store, running in this process on a fresh root with the sample dictionary and the one of all
/// types. One to a process.
class InProcessServer {
public:
    /// Without remote access, the only way in is a direct connection.
    explicit InProcessServer(bool remoteAccess);
    ~InProcessServer() { Stop(); }

    const TempRoot& Root() const { return m_Root; }
    u16 RpcPort() const { return m_RpcPort.Number(); }
    u16 NotificationPort() const { return m_NotificationPort.Number(); }

    /// Every context, enumerator and object that the server holds adds to this.
    u32 StoreReferences() const;

    /// Holds every write of the store up, as a slow disk does, until the store's lock for users is given back.
    void HoldWritesUp() const;
    void LetWritesGoOn() const;

    /// It runs from the beginning. Stopping closes the store, and starting throws if that does not open.
    void Stop();
    void Start();

private:
    const TempRoot m_Root;
    const client::ReservedPort m_BootstrapPort, m_RpcPort, m_NotificationPort;
    std::optional<host::Module> m_StoreModule;
    RefPtr<IzcsConfiguration> m_Store;
};
