#include "platform/rpc/Socket.h"
#include "tests/rpc/Wire.h"

#include <arpa/inet.h>

namespace rpctest {
namespace {

using kurpcs::Socket;

class RpcListening : public RpcTest {
protected:
    ~RpcListening() override
    {
        RpcMgmtStopServerListening(nullptr);
        RpcMgmtWaitServerListen();
    }

    static RPC_STATUS Use(const std::string& endpoint)
    {
        return RpcServerUseProtseqEp("ncacn_ip_tcp", 10, endpoint.c_str(), nullptr);
    }

    /// Not open if the connection was refused.
    static Socket Connect(std::uint16_t port, const char* address = "127.0.0.1")
    {
        const sockaddr_in server{AF_INET, htons(port), {inet_addr(address)}, {}};
        Socket client(socket(AF_INET, SOCK_STREAM, 0));
        if (connect(client.Get(), reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0)
            return Socket();
        return client;
    }

    static void Send(const Socket& client, const Bytes& bytes)
    {
        EXPECT_EQ(send(client.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), std::ssize(bytes));
    }

    /// The answer, which is small enough to come in one piece.
    static Bytes Exchange(const Socket& client, const Bytes& pdu)
    {
        Send(client, pdu);
        Bytes answer(256);
        answer.resize(std::max<ssize_t>(recv(client.Get(), answer.data(), answer.size(), 0), 0));
        return answer;
    }

    // No other test takes ports at this address, so one that is given up stays free.
    static constexpr const char* kOwnAddress = "127.0.73.11";
};

TEST_F(RpcListening, EachCallReportsItsStatus)
{
    EXPECT_EQ(RpcServerListen(1, 10, 1), RPC_S_NO_PROTSEQS_REGISTERED);
    EXPECT_EQ(RpcMgmtWaitServerListen(), RPC_S_NOT_LISTENING);
    EXPECT_EQ(RpcServerUseProtseqEp("ncalrpc", 10, "0", nullptr), RPC_S_PROTSEQ_NOT_SUPPORTED);
    for (const char* endpoint : {"", "65536", "-1", "80x"})
        EXPECT_EQ(Use(endpoint), RPC_S_INVALID_ENDPOINT_FORMAT) << endpoint;

    ASSERT_EQ(Use("0"), RPC_S_OK);
    const std::string port = std::to_string(rpchost::OpenPorts().at(0));
    EXPECT_EQ(Use(port), RPC_S_DUPLICATE_ENDPOINT);
    EXPECT_FALSE(RpcHostSetListenAddress("localhost"));

    RPC_BINDING_VECTOR* bindings = nullptr;
    ASSERT_EQ(RpcServerInqBindings(&bindings), RPC_S_OK);
    EXPECT_EQ(RpcEpRegister(&g_Interface, bindings, nullptr, nullptr), EPT_S_CANT_PERFORM_OP);
    EXPECT_EQ(RpcBindingVectorFree(&bindings), RPC_S_OK);
    EXPECT_EQ(bindings, nullptr);

    EXPECT_EQ(RpcServerListen(1, 10, 1), RPC_S_OK);
    EXPECT_EQ(RpcServerListen(1, 10, 1), RPC_S_ALREADY_LISTENING);
}

TEST_F(RpcListening, StopClosesEndpointsThatWereNeverServed)
{
    ASSERT_TRUE(RpcHostSetListenAddress("127.0.73.10"));
    ASSERT_EQ(Use("0"), RPC_S_OK);
    const std::uint16_t port = rpchost::OpenPorts().at(0);
    EXPECT_TRUE(Connect(port, "127.0.73.10").IsOpen());
    EXPECT_EQ(RpcMgmtStopServerListening(nullptr), RPC_S_NOT_LISTENING);
    EXPECT_FALSE(Connect(port, "127.0.73.10").IsOpen());
}

TEST_F(RpcListening, WaitOutlastsCallsAndRundownsAndThePortIsFreeAtOnce)
{
    ASSERT_TRUE(RpcHostSetListenAddress(kOwnAddress));
    ASSERT_EQ(Use("0"), RPC_S_OK);
    const std::uint16_t port = rpchost::OpenPorts().at(0);
    auto listening = std::async(std::launch::async, RpcServerListen, 1, 10, 0);

    const Socket silent = Connect(port, kOwnAddress);
    const Socket busy = Connect(port, kOwnAddress);
    Exchange(busy, Bind());
    const Bytes handle = Slice(Exchange(busy, Request(kOpen, Word(5) + Word(0))), 24);
    g_Probe.CloseGate();
    Send(busy, Request(kGet, handle));
    g_Probe.AwaitArrivals(1);

    EXPECT_EQ(RpcMgmtStopServerListening(nullptr), RPC_S_OK);
    EXPECT_TRUE(IsBlocked(listening));
    EXPECT_THAT(g_Probe.Rundowns(), testing::IsEmpty());
    g_Probe.OpenGate();
    EXPECT_EQ(RpcMgmtWaitServerListen(), RPC_S_OK);
    EXPECT_THAT(g_Probe.Rundowns(), testing::ElementsAre(5));
    EXPECT_EQ(listening.get(), RPC_S_OK);

    ASSERT_EQ(Use(std::to_string(port)), RPC_S_OK);
    ASSERT_EQ(RpcServerListen(1, 10, 1), RPC_S_OK);
    const Socket again = Connect(port, kOwnAddress);
    Exchange(again, Bind());
    EXPECT_EQ(Exchange(again, Request(kRundowns, {})), Response(Word(1)));
}

TEST_F(RpcListening, CallsBeyondTheLimitWaitTheirTurn)
{
    ASSERT_EQ(Use("0"), RPC_S_OK);
    ASSERT_EQ(RpcServerListen(1, 2, 1), RPC_S_OK);

    g_Probe.CloseGate();
    Client clients[4];
    std::vector<std::future<Bytes>> calls;
    for (Client& client : clients)
        calls.push_back(client.Begin(kGet, Bytes(20)));
    g_Probe.AwaitArrivals(2);
    EXPECT_TRUE(IsBlocked(calls.back()));
    EXPECT_EQ(g_Probe.Arrivals(), 2);

    g_Probe.OpenGate();
    for (auto& call : calls)
        EXPECT_EQ(call.get(), Response(Word(0)));
}

TEST_F(RpcListening, UnregisteringWaitsForRunningCallsAndRefusesLaterOnes)
{
    Client client;
    g_Probe.CloseGate();
    auto call = client.Begin(kGet, Bytes(20));
    g_Probe.AwaitArrivals(1);
    auto unregistering = std::async(std::launch::async, RpcServerUnregisterIf, &g_Interface, nullptr, 1);
    EXPECT_TRUE(IsBlocked(unregistering));

    g_Probe.OpenGate();
    EXPECT_EQ(unregistering.get(), RPC_S_OK);
    EXPECT_EQ(call.get(), Response(Word(0)));
    EXPECT_EQ(client.Call(kGet, Bytes(20)), Refusal(0x1C010003));
    EXPECT_EQ(RpcServerUnregisterIf(&g_Interface, nullptr, 1), RPC_S_UNKNOWN_IF);
}

} // namespace
} // namespace rpctest
