#include "platform/host/Ports.h"

#include "platform/host/Require.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <set>

namespace host {

namespace {

std::string CannotListen(const Port& port)
{
    return "cannot listen on " + port.Text() + " (" + port.purpose + ")";
}

void TryToBind(const Port& port)
{
    const std::string what = CannotListen(port);
    const vxhost::Descriptor probe = Opened(socket(AF_INET, SOCK_STREAM, 0), what);
    const int on = 1;
    setsockopt(probe.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port.number);
    inet_pton(AF_INET, port.address.c_str(), &address.sin_addr);
    Require(bind(probe.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, what);
}

std::set<u16> OwnListeningPorts()
{
    std::set<u16> ports;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int descriptor = std::stoi(entry.path().filename());
        int listening = 0;
        socklen_t flagSize = sizeof listening;
        sockaddr_in address{};
        socklen_t addressSize = sizeof address;
        if (getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagSize) == 0 && listening &&
            getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &addressSize) == 0)
            ports.insert(ntohs(address.sin_port));
    }
    return ports;
}

} // namespace

std::vector<Port> WantedPorts(const Options& options)
{
    std::vector<Port> ports;
    if (options.remoteAccess != 0) {
        ports.push_back({"bootstrap", options.listenAddress, options.bootstrapPort});
        ports.push_back({"rpc", options.listenAddress, options.rpcPort});
    }
    if (options.remoteAccess == 1)
        ports.push_back({"notify", "0.0.0.0", options.notifyPort});
    return ports;
}

// Only binds: a client that came early would be accepted by a listening probe, and then dropped with it.
void RequireFree(const std::vector<Port>& ports)
{
    std::set<u16> numbers;
    for (const Port& port : ports) {
        if (!numbers.insert(port.number).second)
            throw std::system_error(EADDRINUSE, std::generic_category(), CannotListen(port));
        TryToBind(port);
    }
}

void RequireListening(const std::vector<Port>& ports)
{
    const std::set<u16> own = OwnListeningPorts();
    for (const Port& port : ports) {
        if (!own.contains(port.number))
            throw std::runtime_error(CannotListen(port));
    }
}

} // namespace host
