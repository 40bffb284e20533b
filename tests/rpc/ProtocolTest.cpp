#include "tests/rpc/Wire.h"

#include <algorithm>
#include <atomic>

namespace rpctest {
namespace {

using RpcProtocol = RpcTest;

constexpr std::uint32_t kNoMemory = 0x1C00001B;
constexpr std::uint32_t kUnknownInterface = 0x1C010003;
constexpr std::uint32_t kProtocolError = 0x1C01000B;

const Bytes kEchoParameters = Hex("03000000 aabbcc");
const Bytes kEchoResponse = Response(Hex("04000000 03000000 aabbcc00 03000000"));

Bytes Nak(std::uint8_t reason)
{
    return Pdu(13, kWhole, Bytes{reason} + Hex("00 01 0500 000000"));
}

TEST_F(RpcProtocol, BindAnswersEveryOffer)
{
    const Bytes ndr64 = Hex("33057171 babe 3749 8319b5dbef9ccc36 01000000");
    const Bytes features = Hex("2c1cb76c 1298 4045 0300000000000000 01000000");
    const Bytes offers = Hex("0000 0100") + kInterfaceUuid + Hex("0200 0100") + ndr64 +        //
                         Hex("0100 0200") + kInterfaceUuid + Hex("0200 0000") + ndr64 + kNdr + //
                         Hex("0200 0100") + kInterfaceUuid + Hex("0200 0100") + features +     //
                         Hex("0300 0100") + kInterfaceUuid + Hex("0200 0200") + kNdr +         //
                         Hex("0400 0100") + kInterfaceUuid + Hex("0100 0100") + kNdr +         //
                         Hex("0500 0100") + With(kInterfaceUuid, 15, 0) + Hex("0200 0100") + kNdr;
    rpchost::DirectConnection connection;
    const Bytes ack = connection.Feed(Pdu(11, kWhole, Hex("0008 0010 00000000 06000000") + offers));

    const Bytes badSyntax = Hex("0200 0200") + Bytes(20);
    const Bytes badInterface = Hex("0200 0100") + Bytes(20);
    EXPECT_EQ(ack, Pdu(12, kWhole,
                       Hex("0010 0008") + Slice(ack, 20, 4) + Hex("0200 3000 06000000") + badSyntax + Word(0) + kNdr +
                           badSyntax + badInterface + badInterface + badInterface));

    const Bytes request = Request(kEcho, kEchoParameters);
    EXPECT_EQ(connection.Feed(request), Refusal(kUnknownInterface));
    EXPECT_EQ(connection.Feed(With(request, 20, 1)), With(kEchoResponse, 20, 1));
}

TEST_F(RpcProtocol, AlterContextAddsContextsUpToALimit)
{
    Client client;
    const auto alter = [&](std::uint16_t id) { return client.Feed(Pdu(14, kWhole, Bytes(8) + Word(1) + Offer(id))); };
    const Bytes head = Hex("b810 b810") + client.group + Hex("0000 0000 01000000");

    for (std::uint16_t id = 1; id < 256; ++id)
        ASSERT_EQ(alter(id), Pdu(15, kWhole, head + Word(0) + kNdr));
    EXPECT_EQ(alter(256), Pdu(15, kWhole, head + Hex("0200 0300") + Bytes(20)));
    EXPECT_EQ(client.Feed(With(Request(kEcho, kEchoParameters), 20, 255)), With(kEchoResponse, 20, 255));
}

TEST_F(RpcProtocol, BigEndianPeerIsUnderstoodAndAnsweredLittleEndian)
{
    rpchost::DirectConnection connection;
    const Bytes ack = connection.Feed(Hex("05000b03 00000000 0048 0000 00000007 10b8 10b8 00000000 01000000 0102 0100"
                                          "01020304 0506 0708 090a0b0c0d0e0f10 00010002"
                                          "8a885d04 1ceb 11c9 9fe808002b104860 00000002"));
    EXPECT_EQ(Slice(ack, 32), Word(0) + kNdr);

    EXPECT_EQ(connection.Feed(Hex("05000003 00000000 0030 0000 01020304 00000018 0102 0001"
                                  "a1a2 ffff b1b2b3b4 c1c2c3c4 d1d2 e1e2 f1f2f3f4f5f6f7f8")),
              Hex("05000203 10000000 3000 0000 04030201 18000000 0201 0000"
                  "a2a1 0000 b4b3b2b1 c4c3c2c1 d2d1 e2e1 f1f2f3f4f5f6f7f8"));
}

TEST_F(RpcProtocol, FragmentsAreJoinedAndRepliesCutToWhatEveryPeerTakesAtLeast)
{
    Bytes data(1500);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes object(16, 0xEE);
    const Bytes stream = Request(kEcho, object + Hex("dc05"), kFirst | 0x80) + Request(kEcho, {}, kMiddle) +
                         Request(kEcho, Hex("0000") + Slice(data, 0, 700), kMiddle) +
                         Request(kEcho, Slice(data, 700), kLast);
    // 1,408 bytes of parameters fit behind the header of a fragment of 1,432.
    const Bytes answer = Pdu(2, kFirst, Word(1512) + Word(0) + Word(4) + Word(1500) + Slice(data, 0, 1400)) +
                         Pdu(2, kLast, Word(104) + Word(0) + Slice(data, 1400) + Word(1500));

    for (const std::size_t step : {1, 7, 1000}) {
        rpchost::DirectConnection connection;
        // The peer sends fragments of 39 bytes and asks for such; it is told that it gets 1,432.
        EXPECT_EQ(Slice(connection.Feed(Bind(Word(0), 39)), 16, 4), Hex("9805 2700"));
        Bytes received;
        for (std::size_t at = 0; at < 2 * stream.size(); at += step)
            received = received + connection.Feed(Slice(stream + stream, at, step));
        EXPECT_EQ(received, answer + answer) << "in steps of " << step;
    }
}

TEST_F(RpcProtocol, ReplyThatWouldPassTheBudgetIsRefusedAsTooBusyAndItsShareComesBackOnceSent)
{
    struct SmallBudget {
        SmallBudget() { RpcHostSetRequestBudget(256 * 1024); }
        ~SmallBudget() { RpcHostSetRequestBudget(std::size_t{256} << 20); }
    } budget;
    const auto echo = [](std::size_t size) {
        const Bytes data(size, 0x5A);
        Bytes fragments = Request(kEcho, Word(size), kFirst);
        for (std::size_t at = 0; at < size; at += 60000)
            fragments = fragments + Request(kEcho, Slice(data, at, 60000), kMiddle);
        return fragments + Request(kEcho, {}, kLast);
    };
    const Bytes responseStart = Hex("05000201");

    // The request holds its 200 KiB while the reply is built, and the reply counts what passes the 64 KiB that a
    // connection keeps: 136 KiB more would pass the budget. Of half the size, both fit, again and again.
    Client client;
    EXPECT_EQ(client.Feed(echo(200 * 1024)), Fault(1723));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Slice(client.Feed(echo(100 * 1024)), 0, 4), responseStart);
    EXPECT_EQ(client.Feed(echo(200 * 1024)), Fault(1723));
}

TEST_F(RpcProtocol, CancelledCallIsFinishedAndOrphanedCallIsDropped)
{
    Client client;
    const Bytes start = Request(kEcho, Hex("03000000"), kFirst);
    EXPECT_EQ(client.Feed(start + Pdu(18, kWhole, {}) + Pdu(19, kWhole, {}, 6) + Request(kEcho, Hex("aabbcc"), kLast)),
              kEchoResponse);
    EXPECT_EQ(client.Feed(start + Pdu(19, kWhole, {}) + start + Request(kEcho, Hex("aabbcc"), kLast)), kEchoResponse);
}

TEST_F(RpcProtocol, FailedCallGetsAFaultAndLeavesTheConnectionServed)
{
    const std::pair<Bytes, Bytes> cases[] = {
        {Request(kOperationCount, {}), Refusal(0x1C010002)},
        {Request(kEcho, Hex("030000")), Fault(1783)},
        {Request(kEcho, Hex("04000000 aabbcc")), Fault(1783)},
        {Request(kEcho, Hex("ffffffff aabbcc")), Fault(1783)},
        {Request(kMirror, Hex("0100 00")), Fault(1783)},
        {Request(kFail, Word(0x80040309)), Fault(0x80040309)},
        {Request(kFail, Word(0)), Fault(1726)},
        {Request(kFail, Word(1)), Fault(kNoMemory)},
        {Request(kFail, Word(2)), Fault(1726)},
    };
    Client client;
    for (const auto& [request, answer] : cases)
        EXPECT_EQ(client.Feed(request), answer);
    EXPECT_EQ(client.Call(kEcho, kEchoParameters), kEchoResponse);
}

TEST_F(RpcProtocol, MalformedPduClosesItsConnectionAlone)
{
    const Bytes request = Request(kEcho, kEchoParameters);
    const Bytes first = With(request, 3, kFirst);
    const Bytes refusal = Refusal(kProtocolError);
    const struct {
        const char* what;
        bool bound;
        Bytes input;
        Bytes answer;
    } cases[] = {
        {"other version", false, With(Bind(), 0, 4), Nak(4)},
        {"authenticated bind", false, With(Bind(), 10, 8), Nak(8)},
        {"bind in fragments", false, With(Bind(), 3, kFirst), Nak(0)},
        {"no room in a fragment", false, Bind(Word(0), 31), Nak(0)},
        {"unknown group", false, Bind(Word(1)), Nak(0)},
        {"missing offer", false, With(Bind(), 24, 2), {}},
        {"request before the bind", false, request, refusal},
        {"alter-context before the bind", false, With(Bind(), 2, 14), refusal},
        {"second bind", true, Bind(), Nak(0)},
        {"shorter than a header", true, With(request, 8, 15), {}},
        {"shorter than a request", true, Pdu(0, kWhole, Bytes(7)), {}},
        {"missing object", true, With(request, 3, 0x83), {}},
        {"unknown byte order", true, With(request, 4, 0x20), {}},
        {"a server's PDU", true, With(request, 2, 2), refusal},
        {"authenticated request", true, With(request, 10, 8), refusal},
        {"no first fragment", true, With(request, 3, kLast), refusal},
        {"two first fragments", true, first + first, refusal},
        {"fragment of another call", true, With(first, 12, 6) + With(request, 3, kLast), refusal},
    };

    Client bystander;
    for (const auto& test : cases) {
        rpchost::DirectConnection connection;
        if (test.bound)
            connection.Feed(Bind());
        EXPECT_EQ(connection.Feed(test.input), test.answer) << test.what;
        EXPECT_FALSE(connection.IsOpen()) << test.what;
    }
    EXPECT_EQ(bystander.Call(kEcho, kEchoParameters), kEchoResponse);
}

TEST_F(RpcProtocol, RequestMayHold64MiBAndNoMore)
{
    Client client;
    const Bytes middle = Request(kEcho, Bytes(32768), kMiddle);
    const auto send = [&](const Bytes& extra) {
        client.Feed(Request(kEcho, {}, kFirst));
        for (int i = 0; i < 2048; ++i)
            client.Feed(middle);
        return client.Feed(Request(kEcho, extra, kLast));
    };

    EXPECT_EQ(send({}), Response(Hex("04000000 00000000 00000000")));
    EXPECT_EQ(send({0}), Refusal(kNoMemory));
    EXPECT_FALSE(client.IsOpen());
}

std::atomic<std::size_t> s_Allocated = 0;

std::size_t Allocated()
{
    return s_Allocated;
}

TEST_F(RpcProtocol, RequestOrBudgetPastTheMemoryLimitIsRefusedAsTooBusyAndServedOnceMemoryIsBack)
{
    constexpr std::uint32_t kServerTooBusy = 1723;
    constexpr std::size_t kLimit = 1000;
    constexpr std::size_t kWithin = kLimit - 500; // leaves room for what a small call reserves
    const Bytes first = Request(kEcho, Hex("03000000"), kFirst);
    const Bytes last = Request(kEcho, Hex("aabbcc"), kLast);

    const struct {
        const char* road;
        std::size_t allocatedAtFirst;
        std::size_t allocatedAtLast;
        Bytes answer;
    } kCases[] = {
        {"within the limit throughout", kWithin, kWithin, kEchoResponse},
        {"past it from the first fragment", kLimit + 1, kWithin, Refusal(kServerTooBusy)},
        {"past it by the last fragment", kWithin, kLimit + 1, Refusal(kServerTooBusy)},
    };

    Client client;
    RpcHostSetMemoryLimit(kLimit, Allocated);
    for (const auto& each : kCases) {
        SCOPED_TRACE(each.road);
        s_Allocated = each.allocatedAtFirst;
        EXPECT_EQ(client.Feed(first), Bytes());
        s_Allocated = each.allocatedAtLast;
        EXPECT_EQ(client.Feed(last), each.answer);

        s_Allocated = std::max(each.allocatedAtFirst, each.allocatedAtLast);
        EXPECT_EQ(client.Call(kEcho, kEchoParameters), s_Allocated > kLimit ? Refusal(kServerTooBusy) : kEchoResponse);
        const bool took = RpcHostTakeBudget(1);
        EXPECT_EQ(took, s_Allocated <= kLimit);
        RpcHostGiveBackBudget(took ? 1 : 0);
        s_Allocated = kWithin;
        EXPECT_EQ(client.Call(kEcho, kEchoParameters), kEchoResponse);
        ASSERT_TRUE(RpcHostTakeBudget(1));
        RpcHostGiveBackBudget(1);
    }
    RpcHostSetMemoryLimit(0, nullptr);
    EXPECT_TRUE(client.IsOpen());
}

TEST_F(RpcProtocol, LargeRequestIsRefusedAsTooBusyWhileAnotherHoldsWhatItsCallMayAllocate)
{
    constexpr std::uint32_t kServerTooBusy = 1723;
    Client first;
    Client second;
    const Bytes large = first.Open(5) + Bytes(1000);
    const Bytes alsoLarge = second.Open(6) + Bytes(1000);

    // Both requests fit the limit as allocated memory alone, and only one does with what its call may take besides.
    s_Allocated = 1000;
    RpcHostSetMemoryLimit(s_Allocated + 18 * large.size(), Allocated);
    g_Probe.CloseGate();
    auto running = first.Begin(kGet, large);
    g_Probe.AwaitArrivals(1);
    auto refused = second.Begin(kGet, alsoLarge);
    // Admitted, it would wait at the gate; the time is for an emulated target on a busy machine.
    const bool answered = refused.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(answered);
    if (answered) {
        EXPECT_EQ(refused.get(), Refusal(kServerTooBusy));
        EXPECT_EQ(second.Call(kEcho, kEchoParameters), kEchoResponse);
    }
    g_Probe.OpenGate();

    EXPECT_EQ(running.get(), Response(Word(5)));
    if (!answered)
        refused.get();
    EXPECT_EQ(second.Call(kGet, alsoLarge), Response(Word(6)));
    RpcHostSetMemoryLimit(0, nullptr);
}

} // namespace
} // namespace rpctest
