// The PDUs of connection-oriented DCE/RPC 5.0. A peer's are in the byte order that their header names; ours are
// little-endian.
//
//     header   := u8 5, u8 minor version, u8 type, u8 flags, u8 byte order, 3 bytes, u16 length, u16 auth length,
//                 u32 call ID
//     request  := header, u32 allocation hint, u16 context ID, u16 operation, [object uuid], parameters
//     response := header, u32 bytes left, u16 context ID, u16 0, parameters
//     fault    := header, u32 0, u16 context ID, u16 0, u32 status, u32 0
//     bind nak := header, u16 reason, u8 1, u8 5, u8 0, padding to 4
#pragma once

#include <rpcndr.h>

namespace kurpcs {

enum class PduType : std::uint8_t {
    Request = 0,
    Response = 2,
    Fault = 3,
    Bind = 11,
    BindAck = 12,
    BindNak = 13,
    AlterContext = 14,
    AlterContextResponse = 15,
    Cancel = 18,
    Orphaned = 19,
};

enum class NakReason : std::uint16_t {
    NotSpecified = 0,
    VersionNotSupported = 4,
    AuthenticationNotRecognized = 8,
};

constexpr std::uint8_t kFirstFragment = 0x01;
constexpr std::uint8_t kLastFragment = 0x02;
constexpr std::uint8_t kOnlyFragment = kFirstFragment | kLastFragment;
constexpr std::uint8_t kDidNotExecute = 0x20;
constexpr std::uint8_t kHasObjectUuid = 0x80;

constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kResponseHeaderSize = 24;

/// Each fragment of a response but the last carries a multiple of this.
constexpr std::size_t kFragmentAlignment = 8;

struct PduHeader {
    bool knownVersion;
    PduType type;
    std::uint8_t flags;
    bool bigEndian;
    std::uint16_t length;
    bool authenticated;
    std::uint32_t callId;
};

/// What an answer repeats of its request.
struct CallAddress {
    std::uint32_t callId;
    std::uint16_t contextId;
};

/// Raises RPC_S_PROTOCOL_ERROR for bytes that can start no PDU.
PduHeader ReadHeader(std::span<const std::uint8_t> bytes);

/// Empties the buffer but for room for a header, which EndPdu fills in.
void BeginPdu(NdrBuffer& pdu, std::size_t headerSize = kHeaderSize);
void EndPdu(NdrBuffer& pdu, PduType type, std::uint32_t callId, std::uint8_t flags = kOnlyFragment);

/// Turns room for a response header and the parameters behind it into fragments, laid end to end.
void EndResponse(NdrBuffer& pdus, CallAddress call, std::size_t fragmentSize);

void MakeFault(NdrBuffer& pdu, CallAddress call, RPC_STATUS status, bool executed);
void MakeBindNak(NdrBuffer& pdu, std::uint32_t callId, NakReason reason);

} // namespace kurpcs
