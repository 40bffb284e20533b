#include "platform/rpc/Connection.h"

#include "platform/rpc/Call.h"
#include "platform/rpc/CallSlot.h"
#include "platform/rpc/Heap.h"
#include "platform/rpc/Status.h"

namespace kurpcs {
namespace {

constexpr std::size_t kFirstInputSize = 2048;
constexpr std::size_t kLargestInputSize = 65536; // more than any fragment
constexpr std::size_t kLargestRequest = 64 * 1024 * 1024;
/// Enough for the largest request in the smallest fragments that a bind allows and that carry any, which carry 8 bytes
/// behind a header of 24, or of 40 with an object's UUID.
constexpr std::size_t kLargestRequestOnWire = 6 * kLargestRequest;

/// A call whose request or reply has this much may leave much free memory in the heap.
constexpr std::size_t kLargeCall = 1024 * 1024;

std::size_t BeyondKeptBlock(std::size_t capacity)
{
    return capacity > NdrBuffer::kKeptBlock ? capacity - NdrBuffer::kKeptBlock : 0;
}

/// What a call may make resident while it runs, for each byte of its request, held against the memory limit. A query of
/// many small conditions, the worst road measured but for change lists, makes 10 times its bytes; a user's name 4. A
/// call that builds more from its bytes, as a commit does, holds the rest itself before it builds.
constexpr std::size_t kCallMemoryPerRequestByte = 12;

} // namespace

// A reply that grows large leaves much free memory behind, also when it is refused. Its operation has run by now, and
// what it did stays done, so the reply waits for room rather than tell the client that nothing was done.
bool Connection::AnswerMeter::Grow(std::size_t capacity, std::size_t newCapacity)
{
    if (newCapacity >= kLargeCall)
        NoteLargeCallEnded();
    const std::size_t more = BeyondKeptBlock(newCapacity) - BeyondKeptBlock(capacity);
    const auto fits = [&] { return m_Share.TakeMore(more); };
    return more == 0 || fits() || m_Peer.AwaitRoom(newCapacity, fits);
}

void Connection::AnswerMeter::Holds(std::size_t capacity)
{
    m_Share.Keep(BeyondKeptBlock(capacity));
}

Connection::Connection(Peer& peer, std::uint16_t port)
    : m_Peer(peer), m_Port(port), m_FavouriteSlot(CallSlot::NextFavourite()), m_Input(kFirstInputSize)
{}

bool Connection::Received(std::size_t count)
{
    m_InputSize += count;
    return StatusOf([&] { ServeInput(); }) == RPC_S_OK;
}

void Connection::ServeInput()
{
    if (m_InputSize == m_Input.size() && m_InputSize < kLargestInputSize) {
        m_Input.resize(2 * m_InputSize);
        NoteBuffersGrown();
    }

    std::span<const std::uint8_t> rest(m_Input.data(), m_InputSize);
    while (rest.size() >= kHeaderSize) {
        const PduHeader header = ReadHeader(rest);
        if (!header.knownVersion)
            RefuseBind(header, NakReason::VersionNotSupported);
        if (rest.size() < header.length)
            break;

        NdrReader body(rest.subspan(kHeaderSize, header.length - kHeaderSize), header.bigEndian);
        ServePdu(header, body);
        rest = rest.subspan(header.length);
        if (!m_Unfinished) {
            ++m_Served;
            continue;
        }
        // A PDU that carries nothing still comes while the request does, and so it counts.
        m_OnWire += header.length;
        if (m_OnWire > kLargestRequestOnWire)
            Refuse(m_Unfinished->address, RPC_S_OUT_OF_MEMORY);
    }

    if (!rest.empty() && rest.size() < m_InputSize)
        std::memmove(m_Input.data(), rest.data(), rest.size());
    m_InputSize = rest.size();
}

void Connection::ServePdu(const PduHeader& header, NdrReader& body)
{
    if (header.type == PduType::Bind)
        return ServeBind(header, body);
    if (!m_Group || header.authenticated)
        Refuse({header.callId, 0});

    switch (header.type) {
    case PduType::Request:
        return ServeRequest(header, body);
    case PduType::AlterContext:
        return ServeAlterContext(header, body);
    case PduType::Cancel:
        // Nothing is read while a call runs, and a server is free to finish a call that is cancelled earlier.
        return;
    case PduType::Orphaned:
        if (m_Unfinished && m_Unfinished->address.callId == header.callId)
            ForgetRequest();
        return;
    default:
        Refuse({header.callId, 0});
    }
}

void Connection::ServeRequest(const PduHeader& header, NdrReader& body)
{
    // The allocation hint is only the peer's word, and no interface tells objects apart.
    body.ReadU32();
    const Request request{{header.callId, body.ReadU16()}, body.ReadU16(), header.bigEndian};
    if (header.flags & kHasObjectUuid)
        body.ReadUuid();
    const auto parameters = body.ReadBytes(body.Remaining());

    const bool first = header.flags & kFirstFragment;
    const bool last = header.flags & kLastFragment;
    const bool inSequence = m_Unfinished ? !first && m_Unfinished->address.callId == header.callId : first;
    if (!inSequence)
        Refuse(request.address);

    // Past the memory limit a request is refused before its parameters are kept or its work allocates anything, and
    // one that runs holds what its call may allocate until its answer is handed over.
    MemoryReservation reservation;
    if (first && last) {
        if (reservation.Reserve(kCallMemoryPerRequestByte * parameters.size()))
            MakeAnswer(request, parameters, reservation);
        else
            MakeFault(m_Output, request.address, RPC_S_SERVER_TOO_BUSY, false);
        return Finish();
    }

    if (first) {
        m_Unfinished = request;
        m_TooBusy = BudgetShare::IsMemoryFull();
    }
    if (parameters.size() > kLargestRequest - m_Arrived)
        Refuse(request.address, RPC_S_OUT_OF_MEMORY);
    m_Arrived += parameters.size();

    // A request that the budget cannot hold is still read to its end, so that its answer comes in turn.
    if (!m_TooBusy && !m_Share.Take(parameters.size())) {
        m_TooBusy = true;
        m_Parameters.Clear();
    }
    if (!m_TooBusy)
        NdrWriter(m_Parameters).WriteBytes(parameters);
    if (!last)
        return;

    if (!m_TooBusy && reservation.Reserve(kCallMemoryPerRequestByte * m_Arrived))
        MakeAnswer(*m_Unfinished, m_Parameters.Bytes(), reservation);
    else
        MakeFault(m_Output, m_Unfinished->address, RPC_S_SERVER_TOO_BUSY, false);
    const bool large = m_Arrived >= kLargeCall;
    ForgetRequest();
    Finish(large);
}

// The slot and the handles are given up before the answer is sent, so a peer that does not read holds up nobody.
void Connection::MakeAnswer(const Request& request, std::span<const std::uint8_t> parameters,
                            MemoryReservation& reservation)
{
    bool executed = false;
    const RPC_STATUS status = StatusOf([&] {
        const auto context = m_Contexts.find(request.address.contextId);
        if (context == m_Contexts.end())
            RpcRaiseException(RPC_S_UNKNOWN_IF);

        const Interface& interface = *context->second;
        const CallSlot slot(interface, m_FavouriteSlot);
        if (interface.withdrawn)
            RpcRaiseException(RPC_S_UNKNOWN_IF);
        const RPC_DISPATCH_TABLE& stubs = *interface.record->DispatchTable;
        if (request.operation >= stubs.Count)
            RpcRaiseException(RPC_S_PROCNUM_OUT_OF_RANGE);

        Call call(*m_Group);
        const MemoryReservation::Running running(reservation);
        RPC_MESSAGE message{.Handle = &call,
                            .BigEndian = request.bigEndian,
                            .Buffer = parameters.data(),
                            .BufferLength = static_cast<std::uint32_t>(parameters.size()),
                            .Reply = &m_Output};
        BeginPdu(m_Output, kResponseHeaderSize);
        executed = true;
        stubs.Table[request.operation](&message);
        EndResponse(m_Output, request.address, m_SentFragmentSize);
        call.KeepNewContext();
    });
    if (status != RPC_S_OK)
        MakeFault(m_Output, request.address, status, executed);
}

void Connection::ForgetRequest()
{
    m_Unfinished.reset();
    m_Arrived = 0;
    m_OnWire = 0;
    m_TooBusy = false;
    m_Share.GiveBack();
    m_Parameters.Clear();
}

void Connection::Finish(bool largeRequest)
{
    if (AllocatedSinceAsked(kLargeCall) || largeRequest || m_Output.Size() >= kLargeCall)
        NoteLargeCallEnded();
    SendOutput();
}

void Connection::SendOutput()
{
    m_Peer.Send(m_Output.Bytes());
    m_Output.Clear();
}

void Connection::Refuse(CallAddress call, RPC_STATUS status)
{
    ForgetRequest();
    MakeFault(m_Output, call, status, false);
    SendOutput();
    RpcRaiseException(status);
}

} // namespace kurpcs
