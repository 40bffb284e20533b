#pragma once

#include "bench/Figures.h"
#include "bench/Process.h"
#include "tests/client/Client.h"

#include <optional>

namespace bench {

/// The installed zcshost, serving a new store that goes with this object. A root that has a store is refused.
class Host : ku::qlb::Noncopyable {
public:
    /// Returns at the ready line.
    explicit Host(const Root& root);
    ~Host();

    client::Client Connect(const std::string& name) const { return {m_RpcPort.Number(), name}; }
    client::Listener Listen(const client::Client& client) const { return {m_NotificationPort.Number(), client}; }

    /// The folder that holds the store.
    const std::filesystem::path& SystemFolder() const { return m_SystemFolder; }

    double ResidentBytes() const;

private:
    const std::filesystem::path m_SystemFolder;
    const client::ReservedPort m_BootstrapPort, m_RpcPort, m_NotificationPort;
    std::optional<Process> m_Process;
};

/// Adds the devices numbered from 1, each of which persists as `kDeviceSize` bytes.
void AddDevices(client::Client& client, int count);
constexpr std::size_t kDeviceSize = 300;

/// Two lists that give the first `count` devices different serial numbers, so that each commit changes something.
class SerialNumberCommits {
public:
    SerialNumberCommits(client::Client& client, int count);

    /// Gives the parameters of the reply.
    const Bytes& Commit() { return m_Client.Ask(m_Requests[++m_Commits % 2]); }

    std::size_t RequestSize() const { return m_Requests[0].size(); }

private:
    client::Client& m_Client;
    Bytes m_Requests[2];
    unsigned m_Commits = 0;
};

} // namespace bench
