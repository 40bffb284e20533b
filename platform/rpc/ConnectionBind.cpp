// A bind and an alter-context request have one form, and so have their answers.
//
//     request := header, u16 largest fragment sent, u16 largest received, u32 group, u8 n, 3 bytes, n x offer
//     offer   := u16 context ID, u8 m, 1 byte, interface syntax, m x transfer syntax
//     answer  := header, u16 largest fragment sent, u16 largest received, u32 group, u16 length, port as text,
//                padding to 4, u8 n, 3 bytes, n x (u16 result, u16 reason, transfer syntax)
//     syntax  := uuid, u32 version (the major one in its low half)
#include "platform/rpc/Connection.h"

#include <algorithm>
#include <string>

namespace kurpcs {
namespace {

constexpr std::uint16_t kSmallestFragment = kResponseHeaderSize + kFragmentAlignment;

/// Every connection-oriented peer must take fragments of this size. Giving a peer that asks for less this much keeps
/// the headers of a reply a small part of it, whatever it asks for.
constexpr std::uint16_t kFragmentEveryPeerTakes = 1432;
constexpr std::size_t kMostContexts = 256;

struct Verdict {
    std::uint16_t result;
    std::uint16_t reason;
    RpcSyntax transferSyntax;
};

constexpr std::uint16_t kProviderRejection = 2;
constexpr Verdict kAccepted{0, 0, kNdrSyntax};
constexpr Verdict kUnknownInterface{kProviderRejection, 1, {}};
constexpr Verdict kUnknownTransferSyntax{kProviderRejection, 2, {}};
constexpr Verdict kTooManyContexts{kProviderRejection, 3, {}};

RpcSyntax ReadSyntax(NdrReader& reader)
{
    const UUID uuid = reader.ReadUuid();
    const std::uint32_t version = reader.ReadU32();
    return {uuid, static_cast<std::uint16_t>(version), static_cast<std::uint16_t>(version >> 16)};
}

void WriteVerdict(NdrWriter& writer, const Verdict& verdict)
{
    writer.WriteU16(verdict.result);
    writer.WriteU16(verdict.reason);
    writer.WriteUuid(verdict.transferSyntax.uuid);
    writer.WriteU16(verdict.transferSyntax.majorVersion);
    writer.WriteU16(verdict.transferSyntax.minorVersion);
}

void WritePort(NdrWriter& writer, std::uint16_t port)
{
    const std::string text = std::to_string(port);
    writer.WriteU16(text.size() + 1);
    writer.WriteBytes({reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1});
}

bool IsWhole(const PduHeader& header)
{
    return (header.flags & kOnlyFragment) == kOnlyFragment;
}

} // namespace

void Connection::ServeBind(const PduHeader& header, NdrReader& body)
{
    if (header.authenticated)
        RefuseBind(header, NakReason::AuthenticationNotRecognized);
    if (m_Group || !IsWhole(header))
        RefuseBind(header, NakReason::NotSpecified);

    // Any size that the header can express suits this side, so the peer's choice holds for what it sends.
    m_ReceivedFragmentSize = body.ReadU16();
    m_SentFragmentSize = std::max(body.ReadU16(), kFragmentEveryPeerTakes);
    if (m_ReceivedFragmentSize < kSmallestFragment)
        RefuseBind(header, NakReason::NotSpecified);

    m_Group = AssociationGroup::Join(body.ReadU32());
    if (!m_Group)
        RefuseBind(header, NakReason::NotSpecified);
    AnswerOffers(header, body);
}

void Connection::ServeAlterContext(const PduHeader& header, NdrReader& body)
{
    if (m_Unfinished || !IsWhole(header))
        Refuse({header.callId, 0});

    // The fragment sizes and the group stay as the bind set them.
    body.ReadBytes(2 * sizeof(std::uint16_t) + sizeof(std::uint32_t));
    AnswerOffers(header, body);
}

void Connection::AnswerOffers(const PduHeader& header, NdrReader& body)
{
    const bool bind = header.type == PduType::Bind;

    BeginPdu(m_Output);
    NdrWriter answer(m_Output);
    answer.WriteU16(m_SentFragmentSize);
    answer.WriteU16(m_ReceivedFragmentSize);
    answer.WriteU32(m_Group->Id());
    if (bind)
        WritePort(answer, m_Port);
    else
        answer.WriteU16(0);

    const std::uint8_t count = body.ReadU8();
    body.Align(4);
    answer.WriteU32(count);
    for (int i = 0; i < count; ++i)
        AnswerOffer(body, answer);

    EndPdu(m_Output, bind ? PduType::BindAck : PduType::AlterContextResponse, header.callId);
    SendOutput();
}

void Connection::AnswerOffer(NdrReader& body, NdrWriter& answer)
{
    const std::uint16_t contextId = body.ReadU16();
    const std::uint8_t syntaxCount = body.ReadU8();
    auto interface = FindInterface(ReadSyntax(body));
    bool offersNdr = false;
    for (int i = 0; i < syntaxCount; ++i)
        offersNdr |= ReadSyntax(body) == kNdrSyntax;

    if (!interface)
        return WriteVerdict(answer, kUnknownInterface);
    if (!offersNdr)
        return WriteVerdict(answer, kUnknownTransferSyntax);
    if (m_Contexts.size() == kMostContexts && !m_Contexts.contains(contextId))
        return WriteVerdict(answer, kTooManyContexts);

    m_Contexts[contextId] = std::move(interface);
    WriteVerdict(answer, kAccepted);
}

void Connection::RefuseBind(const PduHeader& header, NakReason reason)
{
    ForgetRequest();
    MakeBindNak(m_Output, header.callId, reason);
    SendOutput();
    RpcRaiseException(RPC_S_PROTOCOL_ERROR);
}

} // namespace kurpcs
