#include "bench/Host.h"

#include <sched.h>

#include <future>
#include <latch>
#include <thread>

using namespace client;

namespace bench {

namespace {

constexpr int kRounds = 100;
constexpr int kCallsInRound = 1000;

/// Keeps servers and clients on separate cores, as a network would. A call takes a third less when the scheduler
/// happens to put both on one core, which would decide the medians more than the server does.
class Cores : ku::qlb::Noncopyable {
public:
    enum Side { kServers, kClients };

    Cores() { host::Require(sched_getaffinity(0, sizeof m_All, &m_All) == 0, "sched_getaffinity"); }
    ~Cores() { sched_setaffinity(0, sizeof m_All, &m_All); }

    /// Holds for the calling thread, and the threads and processes that it starts. A lone core stays shared.
    void Use(Side side) const
    {
        cpu_set_t half{};
        for (int core = 0, seen = 0; core < CPU_SETSIZE; ++core) {
            if (CPU_ISSET(core, &m_All) && seen++ % 2 == side)
                CPU_SET(core, &half);
        }
        sched_setaffinity(0, sizeof half, &half);
    }

private:
    cpu_set_t m_All;
};

/// Each client makes its calls on a thread of its own.
template <typename CallOnce>
double SecondsPerCall(int clients, CallOnce callOnce)
{
    std::latch start(clients + 1);
    std::vector<std::future<void>> running;
    running.reserve(clients);
    for (int i = 0; i < clients; ++i) {
        running.push_back(std::async(std::launch::async, [&, i] {
            start.arrive_and_wait();
            for (int call = 0; call < kCallsInRound; ++call)
                callOnce(i);
        }));
    }

    const double seconds = Seconds([&] {
        start.arrive_and_wait();
        for (auto& client : running)
            client.get();
    });
    return seconds / (clients * kCallsInRound);
}

void Echo(Socket& socket, std::size_t requestSize, const Bytes& reply)
{
    for (;;) {
        socket.Receive(requestSize);
        socket.Send(reply);
    }
}

} // namespace

Medians TimeReads(const Root& root, int clients)
{
    const Cores cores;
    cores.Use(Cores::kServers);
    const Host host(root);
    const ReservedPort echoPort;
    std::vector<Client> readers;
    std::vector<Bytes> requests;
    std::vector<Socket> nearEnds, farEnds;
    for (int i = 0; i < clients; ++i) {
        readers.push_back(host.Connect("reader" + std::to_string(i)));
        requests.push_back(GetObject(readers.back().user, ObjectID(1)));
        auto [near, far] = echoPort.ConnectPair();
        nearEnds.push_back(std::move(near));
        farEnds.push_back(std::move(far));
    }
    AddDevices(readers[0], 1);

    const Bytes reply(kResponseHeaderSize + readers[0].Ask(requests[0]).size());
    const Process echo([&] {
        std::vector<std::jthread> threads;
        threads.reserve(clients);
        for (Socket& socket : farEnds)
            threads.emplace_back(Echo, std::ref(socket), requests[0].size(), reply);
    });

    cores.Use(Cores::kClients);
    const auto read = [&](int i) { readers[i].Ask(requests[i]); };
    const auto exchange = [&](int i) {
        nearEnds[i].Send(requests[i]);
        nearEnds[i].Receive(reply.size());
    };
    return Interleave(
        kRounds, [&] { return SecondsPerCall(clients, read); }, [&] { return SecondsPerCall(clients, exchange); });
}

} // namespace bench
