// A client's PDUs, put together by hand.
#pragma once

#include "tests/support/Bytes.h"

// The flags are bits: a whole PDU is first and last at once.
constexpr u8 kMiddle = 0, kFirst = 1, kLast = 2, kWhole = 3;

inline const Bytes kNdr = Hex("045d888a eb1c c911 9fe808002b104860 02000000");

inline Bytes Word(u32 value)
{
    return {u8(value), u8(value >> 8), u8(value >> 16), u8(value >> 24)};
}

// Clamps both ends, so a start beyond the end gives an empty result.
inline Bytes Slice(const Bytes& bytes, std::size_t start, std::size_t count = SIZE_MAX)
{
    start = std::min(start, bytes.size());
    return {bytes.begin() + start, bytes.begin() + start + std::min(count, bytes.size() - start)};
}

inline Bytes Pdu(u8 type, u8 flags, const Bytes& body, u32 callId = 7)
{
    // The length field includes the 16-byte header, so a body of 8 bytes gives 24.
    return Bytes{5, 0, type, flags} + Word(0x10) + Word(16 + body.size()) + Word(callId) + body;
}

/// A bind with one offer.
inline Bytes BindPdu(const Bytes& offer, const Bytes& group, u32 fragmentSize)
{
    return Pdu(11, kWhole, Word(fragmentSize << 16 | fragmentSize) + group + Word(1) + offer);
}

// Skips the header and the fragment sizes.
inline Bytes GroupOf(const Bytes& bindAck)
{
    return Slice(bindAck, 20, 4);
}

inline Bytes Request(u32 operation, const Bytes& parameters, u8 flags = kWhole)
{
    // The operation fills the upper half of its word: 5 becomes 00 00 05 00.
    return Pdu(0, flags, Word(0xFFFFFFFF) + Word(operation << 16) + parameters);
}
