#include "platform/rpc/Pdu.h"

#include <algorithm>

namespace kurpcs {
namespace {

constexpr std::uint8_t kMajorVersion = 5;
constexpr std::uint8_t kHighestMinorVersion = 1;

constexpr std::size_t kByteOrderOffset = 4;
constexpr std::uint8_t kByteOrderMask = 0xF0;
constexpr std::uint8_t kBigEndian = 0x00;
constexpr std::uint8_t kLittleEndian = 0x10;

/// The statuses for which the protocol has numbers of its own.
constexpr struct {
    RPC_STATUS status;
    std::uint32_t fault;
} kProtocolFaults[] = {
    {RPC_X_SS_CONTEXT_MISMATCH, 0x1C00001A},  {RPC_S_OUT_OF_MEMORY, 0x1C00001B},
    {RPC_S_PROCNUM_OUT_OF_RANGE, 0x1C010002}, {RPC_S_UNKNOWN_IF, 0x1C010003},
    {RPC_S_PROTOCOL_ERROR, 0x1C01000B},
};

std::uint32_t FaultOf(RPC_STATUS status)
{
    for (const auto& entry : kProtocolFaults) {
        if (entry.status == status)
            return entry.fault;
    }
    return status;
}

std::uint8_t* PutWords(std::uint8_t* at, std::initializer_list<std::uint32_t> words)
{
    for (const std::uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8)
            *at++ = static_cast<std::uint8_t>(word >> shift);
    }
    return at;
}

std::uint8_t* PutHeader(std::uint8_t* at, PduType type, std::uint32_t flags, std::uint32_t length, std::uint32_t callId)
{
    const std::uint32_t firstWord = kMajorVersion | static_cast<std::uint32_t>(type) << 16 | flags << 24;
    return PutWords(at, {firstWord, kLittleEndian, length, callId});
}

} // namespace

PduHeader ReadHeader(std::span<const std::uint8_t> bytes)
{
    const std::uint8_t byteOrder = bytes[kByteOrderOffset] & kByteOrderMask;
    PduHeader header{};
    header.bigEndian = byteOrder == kBigEndian;

    NdrReader reader(bytes, header.bigEndian);
    const std::uint8_t majorVersion = reader.ReadU8();
    const std::uint8_t minorVersion = reader.ReadU8();
    header.knownVersion = majorVersion == kMajorVersion && minorVersion <= kHighestMinorVersion;
    header.type = static_cast<PduType>(reader.ReadU8());
    header.flags = reader.ReadU8();
    reader.ReadU32();
    header.length = reader.ReadU16();
    header.authenticated = reader.ReadU16() != 0;
    header.callId = reader.ReadU32();

    if (byteOrder > kLittleEndian || header.length < kHeaderSize)
        RpcRaiseException(RPC_S_PROTOCOL_ERROR);
    return header;
}

void BeginPdu(NdrBuffer& pdu, std::size_t headerSize)
{
    pdu.Clear();
    pdu.Extend(headerSize);
}

void EndPdu(NdrBuffer& pdu, PduType type, std::uint32_t callId, std::uint8_t flags)
{
    PutHeader(pdu.Bytes().data(), type, flags, pdu.Size(), callId);
}

void EndResponse(NdrBuffer& pdus, CallAddress call, std::size_t fragmentSize)
{
    const std::size_t total = pdus.Size() - kResponseHeaderSize;
    const std::size_t share = (fragmentSize - kResponseHeaderSize) / kFragmentAlignment * kFragmentAlignment;
    const std::size_t count = total <= share ? 1 : (total + share - 1) / share;
    pdus.Reserve((count - 1) * kResponseHeaderSize);
    pdus.Extend((count - 1) * kResponseHeaderSize);

    // Last fragment first, so that each moves up into room that is already free.
    std::uint8_t* const start = pdus.Bytes().data();
    for (std::size_t i = count; i-- > 0;) {
        const std::uint32_t left = total - i * share;
        const std::size_t size = std::min<std::size_t>(left, share);
        std::uint8_t* const fragment = start + i * (kResponseHeaderSize + share);
        if (i > 0)
            std::memmove(fragment + kResponseHeaderSize, start + kResponseHeaderSize + i * share, size);

        const std::uint8_t flags = (i == 0 ? kFirstFragment : 0) | (i == count - 1 ? kLastFragment : 0);
        PutWords(PutHeader(fragment, PduType::Response, flags, kResponseHeaderSize + size, call.callId),
                 {left, call.contextId});
    }
}

void MakeFault(NdrBuffer& pdu, CallAddress call, RPC_STATUS status, bool executed)
{
    BeginPdu(pdu);
    NdrWriter writer(pdu);
    for (const std::uint32_t word : {0U, std::uint32_t{call.contextId}, FaultOf(status), 0U})
        writer.WriteU32(word);
    EndPdu(pdu, PduType::Fault, call.callId, executed ? kOnlyFragment : kOnlyFragment | kDidNotExecute);
}

void MakeBindNak(NdrBuffer& pdu, std::uint32_t callId, NakReason reason)
{
    constexpr std::uint8_t kSupportedVersions[] = {1, kMajorVersion, 0};

    BeginPdu(pdu);
    NdrWriter writer(pdu);
    writer.WriteU16(static_cast<std::uint16_t>(reason));
    writer.WriteBytes(kSupportedVersions);
    writer.Align(4);
    EndPdu(pdu, PduType::BindNak, callId);
}

} // namespace kurpcs
