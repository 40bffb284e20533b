// The test interface's PDUs, and a client that sends them.
#pragma once

#include "tests/rpc/TestInterface.h"
#include "tests/support/Pdus.h"

#include <rpcHost.h>

#include <gmock/gmock.h>

#include <future>

namespace rpctest {

inline Bytes With(Bytes bytes, std::size_t offset, std::uint8_t value)
{
    bytes.at(offset) = value;
    return bytes;
}

inline const Bytes kInterfaceUuid = Hex("04030201 0605 0807 090a0b0c0d0e0f10");

inline Bytes Offer(std::uint16_t contextId)
{
    return Word(0x10000 | contextId) + kInterfaceUuid + Hex("0200 0100") + kNdr;
}

inline Bytes Bind(const Bytes& group = Word(0), std::uint32_t fragmentSize = 4280)
{
    return BindPdu(Offer(0), group, fragmentSize);
}

inline Bytes Response(const Bytes& parameters)
{
    return Pdu(2, kWhole, Word(parameters.size()) + Word(0) + parameters);
}

/// The fault of a call whose stub ran.
inline Bytes Fault(std::uint32_t status)
{
    return Pdu(3, kWhole, Word(0) + Word(0) + Word(status) + Word(0));
}

/// The fault of a call that reached no stub.
inline Bytes Refusal(std::uint32_t status)
{
    return With(Fault(status), 3, 0x23);
}

/// A connection that is bound to the test interface.
struct Client : rpchost::DirectConnection {
    explicit Client(const Bytes& groupToJoin = Word(0)) : group(GroupOf(Feed(Bind(groupToJoin)))) {}

    Bytes Call(Operation operation, const Bytes& parameters) { return Feed(Request(operation, parameters)); }
    Bytes Open(std::uint32_t value) { return Slice(Call(kOpen, Word(value) + Word(0)), 24); }

    std::future<Bytes> Begin(Operation operation, const Bytes& parameters)
    {
        return std::async(std::launch::async, &Client::Call, this, operation, parameters);
    }

    const Bytes group;
};

/// Gives work that must stay blocked a chance to finish wrongly.
template <typename Result>
bool IsBlocked(const std::future<Result>& work)
{
    return work.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout;
}

class RpcTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(RpcServerRegisterIf(&g_Interface, nullptr, nullptr), RPC_S_OK); }
};

} // namespace rpctest
