#include "bench/Host.h"

using namespace client;

namespace bench {

namespace {

constexpr int kRounds = 2000;

/// Answers each request, and then sends the frame to every listener.
void SendBare(Socket& writer, std::vector<Socket>& listeners, const Bytes& frame)
{
    for (;;) {
        writer.Send(writer.Receive(1));
        for (Socket& listener : listeners)
            listener.Send(frame);
    }
}

/// One thread receives for all of the listeners, in the order in which they are sent to.
template <typename Sockets>
double SecondsToReceive(Sockets& listeners, std::size_t size)
{
    return Seconds([&] {
        for (Socket& listener : listeners)
            listener.Receive(size);
    });
}

} // namespace

Medians TimeFanOut(const Root& root, int listeners)
{
    const Host host(root);
    Client writer = host.Connect("writer");
    AddDevices(writer, 1);

    const ReservedPort barePort;
    std::vector<Client> owners;
    std::vector<Listener> served;
    std::vector<Socket> nearEnds, farEnds;
    for (int i = 0; i < listeners; ++i) {
        owners.push_back(host.Connect("listener" + std::to_string(i)));
        served.push_back(host.Listen(owners.back()));
        served.back().AwaitRegistration(writer);
        auto [near, far] = barePort.ConnectPair();
        nearEnds.push_back(std::move(near));
        farEnds.push_back(std::move(far));
    }

    // From here on, only frames of this size are on their way.
    SerialNumberCommits commits(writer, 1);
    commits.Commit();
    Bytes frame;
    for (Listener& listener : served)
        frame = listener.Next();
    frame = Word(frame.size()) + frame;

    std::pair<Socket, Socket> bareWriter = barePort.ConnectPair();
    const Process sender([&] { SendBare(bareWriter.second, farEnds, frame); });

    const auto fanOut = [&] {
        commits.Commit();
        return SecondsToReceive(served, frame.size());
    };
    const auto bareFanOut = [&] {
        bareWriter.first.Send(Bytes(1));
        bareWriter.first.Receive(1);
        return SecondsToReceive(nearEnds, frame.size());
    };
    return Interleave(kRounds, fanOut, bareFanOut);
}

} // namespace bench
