#include "tests/rpc/Wire.h"

#include <optional>

namespace rpctest {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using RpcContextHandle = RpcTest;

const Bytes kNullHandle(20);
const Bytes kMismatch = Fault(0x1C00001A);

TEST_F(RpcContextHandle, KeepsItsValueUntilItIsClosed)
{
    {
        Client client;
        const Bytes handle = client.Open(5);
        EXPECT_EQ(client.Call(kGet, handle), Response(Word(5)));
        EXPECT_EQ(client.Call(kSet, handle + Word(6)), Response(handle));
        EXPECT_EQ(client.Call(kGet, handle), Response(Word(6)));
        EXPECT_EQ(client.Call(kSet, handle + Word(0)), Response(kNullHandle));
        EXPECT_EQ(client.Call(kGet, handle), kMismatch);
    }
    EXPECT_THAT(g_Probe.Rundowns(), IsEmpty());
}

TEST_F(RpcContextHandle, NullHandleHasTheValueNullAndCanBeGivenOne)
{
    Client client;
    EXPECT_EQ(client.Open(0), kNullHandle);
    EXPECT_EQ(client.Call(kGet, kNullHandle), Response(Word(0)));
    const Bytes handle = Slice(client.Call(kSet, kNullHandle + Word(8)), 24);
    EXPECT_EQ(client.Call(kGet, handle), Response(Word(8)));
}

TEST_F(RpcContextHandle, IsValidOnlyInItsGroupAndForItsType)
{
    Client owner;
    Client partner(owner.group);
    Client stranger;
    const Bytes handle = owner.Open(5);
    stranger.Open(6);

    EXPECT_EQ(partner.Call(kGet, handle), Response(Word(5)));
    EXPECT_EQ(stranger.Call(kGet, handle), kMismatch);
    EXPECT_EQ(stranger.Call(kSet, handle + Word(0)), kMismatch);
    EXPECT_EQ(owner.Call(kGetOther, handle), kMismatch);
    EXPECT_EQ(owner.Call(kGet, With(handle, 19, ~handle[19])), kMismatch);
}

TEST_F(RpcContextHandle, IsRunDownOnceWhenTheLastConnectionGoes)
{
    std::optional<Client> first(std::in_place);
    const Bytes group = first->group;
    std::optional<Client> second(group);
    first->Open(1);
    second->Open(2);
    first->Open(3);

    first.reset();
    EXPECT_THAT(g_Probe.Rundowns(), IsEmpty());
    second.reset();
    EXPECT_THAT(g_Probe.Rundowns(), ElementsAre(3, 2, 1));
    EXPECT_FALSE(Client(group).IsOpen());
}

TEST_F(RpcContextHandle, FaultRunsDownTheNewHandleAndKeepsTheOldOne)
{
    {
        Client client;
        const Bytes handle = client.Open(1);
        EXPECT_EQ(client.Call(kOpen, Word(2) + Word(1726)), Fault(1726));
        EXPECT_EQ(client.Call(kSet, handle), Fault(1783));
        EXPECT_THAT(g_Probe.Rundowns(), ElementsAre(2));
        EXPECT_EQ(client.Call(kGet, handle), Response(Word(1)));
    }
    EXPECT_THAT(g_Probe.Rundowns(), ElementsAre(2, 1));
}

TEST_F(RpcContextHandle, GroupThatHoldsAsManyAsItMayIsRefusedAnotherUntilItClosesOne)
{
    // Like the handles of failed creates, which all have one value.
    Client hoarder;
    const Bytes first = hoarder.Open(7);
    for (int more = 1; more < 65536; ++more)
        hoarder.Open(7);

    EXPECT_EQ(hoarder.Call(kOpen, Word(7) + Word(0)), Fault(1723));
    EXPECT_EQ(hoarder.Call(kGet, first), Response(Word(7)));
    Client newcomer;
    EXPECT_EQ(newcomer.Call(kGet, newcomer.Open(8)), Response(Word(8)));

    EXPECT_EQ(hoarder.Call(kSet, first + Word(0)), Response(kNullHandle));
    EXPECT_EQ(hoarder.Call(kGet, hoarder.Open(9)), Response(Word(9)));
}

TEST_F(RpcContextHandle, ReadersShareItAndClosingWaitsForThem)
{
    Client first;
    Client second(first.group);
    Client closer(first.group);
    const Bytes handle = first.Open(5);

    g_Probe.CloseGate();
    auto firstRead = first.Begin(kGet, handle);
    auto secondRead = second.Begin(kGet, handle);
    g_Probe.AwaitArrivals(2);
    auto closing = closer.Begin(kSet, handle + Word(0));
    EXPECT_TRUE(IsBlocked(closing));
    EXPECT_EQ(g_Probe.Arrivals(), 2);

    g_Probe.OpenGate();
    EXPECT_EQ(firstRead.get(), Response(Word(5)));
    EXPECT_EQ(secondRead.get(), Response(Word(5)));
    EXPECT_EQ(closing.get(), Response(kNullHandle));
}

TEST_F(RpcContextHandle, CallThatArrivesDuringTheCloseFindsItClosed)
{
    Client closer;
    Client reader(closer.group);
    const Bytes handle = closer.Open(5);

    g_Probe.CloseGate();
    auto closing = closer.Begin(kSet, handle + Word(0));
    g_Probe.AwaitArrivals(1);
    auto read = reader.Begin(kGet, handle);
    EXPECT_TRUE(IsBlocked(read));

    g_Probe.OpenGate();
    EXPECT_EQ(read.get(), kMismatch);
}

} // namespace
} // namespace rpctest
