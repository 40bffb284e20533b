#include "tests/rpc/TestInterface.h"

#include <rpcndr.h>

#include <array>
#include <forward_list>
#include <stdexcept>

namespace rpctest {
namespace {

void* ToValue(std::uintptr_t number)
{
    return reinterpret_cast<void*>(number);
}

std::uint32_t ToNumber(void* value)
{
    return reinterpret_cast<std::uintptr_t>(value);
}

void Rundown(void* value)
{
    g_Probe.NoteRundown(ToNumber(value));
}

void OtherRundown(void*) {}

void Echo(RPC_MESSAGE* message)
{
    NdrReader request(*message);
    const auto bytes = request.ReadBytes(request.ReadU32());
    NdrWriter reply(*message);
    reply.WriteReferent(bytes.data());
    reply.WriteU32(bytes.size());
    reply.WriteBytes(bytes);
    reply.WriteU32(bytes.size());
}

void Mirror(RPC_MESSAGE* message)
{
    NdrReader request(*message);
    NdrWriter reply(*message);
    reply.WriteU16(request.ReadU16());
    reply.WriteU32(request.ReadU32());
    reply.WriteUuid(request.ReadUuid());
}

void Fail(RPC_MESSAGE* message)
{
    const std::uint32_t status = NdrReader(*message).ReadU32();
    if (status == 1)
        throw std::bad_alloc();
    if (status == 2)
        throw std::logic_error("something else");
    RpcRaiseException(status);
}

void Open(RPC_MESSAGE* message)
{
    NdrReader request(*message);
    NdrContext* const context = NdrNewContext(*message, Rundown);
    context->value = ToValue(request.ReadU32());
    NdrWriter reply(*message);
    NdrWriteContext(reply, *context);
    if (const std::uint32_t status = request.ReadU32())
        RpcRaiseException(status);
}

template <NdrRundown type>
void Get(RPC_MESSAGE* message)
{
    NdrReader request(*message);
    void* const value = NdrReadContext(*message, request, type);
    g_Probe.PassGate();
    NdrWriter(*message).WriteU32(ToNumber(value));
}

void Set(RPC_MESSAGE* message)
{
    NdrReader request(*message);
    NdrContext* const context = NdrReadContextForUpdate(*message, request, Rundown);
    g_Probe.PassGate();
    context->value = ToValue(request.ReadU32());
    NdrWriter reply(*message);
    NdrWriteContext(reply, *context);
}

void Rundowns(RPC_MESSAGE* message)
{
    NdrWriter(*message).WriteU32(g_Probe.Rundowns().size());
}

void Spread(RPC_MESSAGE* message)
{
    NdrReader request(*message);
    auto bytes = request.ReadBytes(request.ReadU32());
    std::forward_list<std::array<std::uint8_t, 16>> blocks;
    std::uint32_t count = 0;
    for (; bytes.size() >= 16; bytes = bytes.subspan(16), ++count)
        std::memcpy(blocks.emplace_front().data(), bytes.data(), 16);
    NdrWriter(*message).WriteU32(count);
}

constexpr RpcStub kStubs[] = {Echo, Mirror, Fail, Open, Get<Rundown>, Get<OtherRundown>, Set, Rundowns, Spread};
constexpr RPC_DISPATCH_TABLE kDispatchTable{kOperationCount, kStubs};

} // namespace

const RPC_SERVER_INTERFACE g_Interface{
    .Length = sizeof g_Interface,
    .InterfaceId = {{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}}, 2, 1},
    .TransferSyntax = kNdrSyntax,
    .DispatchTable = &kDispatchTable,
    .Flags = 0};

Probe g_Probe;

void Probe::CloseGate()
{
    const std::scoped_lock guard(m_Lock);
    m_Closed = true;
    m_Arrivals = 0;
}

void Probe::OpenGate()
{
    const std::scoped_lock guard(m_Lock);
    m_Closed = false;
    m_Changed.notify_all();
}

void Probe::PassGate()
{
    std::unique_lock guard(m_Lock);
    ++m_Arrivals;
    m_Changed.notify_all();
    m_Changed.wait(guard, [&] { return !m_Closed; });
}

void Probe::AwaitArrivals(int count)
{
    std::unique_lock guard(m_Lock);
    m_Changed.wait(guard, [&] { return m_Arrivals >= count; });
}

int Probe::Arrivals()
{
    const std::scoped_lock guard(m_Lock);
    return m_Arrivals;
}

void Probe::NoteRundown(std::uint32_t value)
{
    const std::scoped_lock guard(m_Lock);
    m_Rundowns.push_back(value);
}

std::vector<std::uint32_t> Probe::Rundowns()
{
    const std::scoped_lock guard(m_Lock);
    return m_Rundowns;
}

} // namespace rpctest
