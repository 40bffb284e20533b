// PDUs put together by hand, and a client that sends them.
#pragma once

#include "tests/rpc/TestInterface.h"

#include <rpcHost.h>

#include <gmock/gmock.h>

#include <future>
#include <sstream>

namespace rpctest {

using Bytes = std::vector<std::uint8_t>;

/// Pairs of hexadecimal digits, with spaces anywhere between them.
inline Bytes Hex(const std::string& text)
{
    Bytes bytes;
    std::istringstream input(text);
    for (char high, low; input >> high >> low;)
        bytes.push_back(std::stoi(std::string{high, low}, nullptr, 16));
    return bytes;
}

inline Bytes operator+(Bytes left, const Bytes& right)
{
    for (const std::uint8_t byte : right)
        left.push_back(byte);
    return left;
}

inline Bytes Slice(const Bytes& bytes, std::size_t start, std::size_t count = SIZE_MAX)
{
    start = std::min(start, bytes.size());
    return {bytes.begin() + start, bytes.begin() + start + std::min(count, bytes.size() - start)};
}

inline Bytes With(Bytes bytes, std::size_t offset, std::uint8_t value)
{
    bytes.at(offset) = value;
    return bytes;
}

inline Bytes Word(std::uint32_t value)
{
    Bytes bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(value >> shift & 0xFF);
    return bytes;
}

constexpr std::uint8_t kMiddle = 0, kFirst = 1, kLast = 2, kWhole = 3;

inline const Bytes kInterfaceUuid = Hex("04030201 0605 0807 090a0b0c0d0e0f10");
inline const Bytes kNdr = Hex("045d888a eb1c c911 9fe808002b104860 02000000");

inline Bytes Pdu(std::uint8_t type, std::uint8_t flags, const Bytes& body, std::uint32_t callId = 7)
{
    return Bytes{5, 0, type, flags} + Word(0x10) + Word(16 + body.size()) + Word(callId) + body;
}

inline Bytes Offer(std::uint16_t contextId)
{
    return Word(0x10000 | contextId) + kInterfaceUuid + Hex("0200 0100") + kNdr;
}

inline Bytes Bind(const Bytes& group = Word(0), std::uint32_t fragmentSize = 4280)
{
    return Pdu(11, kWhole, Word(fragmentSize << 16 | fragmentSize) + group + Word(1) + Offer(0));
}

inline Bytes Request(std::uint32_t operation, const Bytes& parameters, std::uint8_t flags = kWhole)
{
    return Pdu(0, flags, Word(0xFFFFFFFF) + Word(operation << 16) + parameters);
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
    explicit Client(const Bytes& groupToJoin = Word(0)) : group(Slice(Feed(Bind(groupToJoin)), 20, 4)) {}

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
