#include "bench/Host.h"

#include <future>
#include <latch>
#include <thread>

using namespace client;

namespace bench {

namespace {

constexpr int kRounds = 200;
constexpr int kCallsInRound = 1000;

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

    const auto read = [&](int i) { readers[i].Ask(requests[i]); };
    const auto exchange = [&](int i) {
        nearEnds[i].Send(requests[i]);
        nearEnds[i].Receive(reply.size());
    };
    return Interleave(
        kRounds, [&] { return SecondsPerCall(clients, read); }, [&] { return SecondsPerCall(clients, exchange); });
}

} // namespace bench
