/*
 * Builds requests as byte strings and reads values out of replies, without touching a socket.
 * Parameter helpers are joined with + and given to Call, which cuts the result into fragments. The
 * readers expect a reply's parameters with the fragment headers removed, as Connection::Ask
 * returns them.
 */
#include "tests/client/Calls.h"

namespace client {

namespace {

constexpr zcsID kInterface = zcsGuid("{158513D1-ADCB-11D3-AA08-005004D131EE}");
constexpr u32 kFragmentSize = 5840;
constexpr u32 kClientVersion = 0x40000;
constexpr u32 kClientNameCapacity = 39;

// Zero bytes fill up to a multiple of four: 10 bytes become 12, and 12 stay 12.
Bytes Padded(Bytes bytes)
{
    bytes.resize((bytes.size() + 3) / 4 * 4);
    return bytes;
}

Bytes Terminated(std::string_view ascii)
{
    return Padded(Units(ascii) + Bytes{0, 0});
}

Bytes StringOfSize(u32 size, std::string_view ascii)
{
    return Word(size) + Word(0) + Word(ascii.size() + 1) + Terminated(ascii);
}

} // namespace

Bytes Bind(const Bytes& groupToJoin)
{
    return BindPdu(Word(0x10000) + Guid(kInterface) + Word(1) + kNdr, groupToJoin, kFragmentSize);
}

Bytes Call(Operation operation, const Bytes& parameters)
{
    constexpr std::size_t kPiece = kFragmentSize - kResponseHeaderSize;
    Bytes fragments;
    // The test for zero lets a request without parameters still produce one fragment.
    for (std::size_t at = 0; at == 0 || at < parameters.size(); at += kPiece) {
        // At 5816 parameter bytes a piece, 6000 bytes give a first fragment of 5816 and a last one
        // of 184.
        const u8 flags = (at == 0 ? kFirst : kMiddle) | (at + kPiece >= parameters.size() ? kLast : kMiddle);
        Append(fragments, Request(operation, Slice(parameters, at, kPiece), flags));
    }
    return fragments;
}

Bytes SizedBytes(const Bytes& bytes)
{
    return Word(bytes.size()) + Word(bytes.size()) + Padded(bytes);
}

Bytes SizedString(std::string_view ascii)
{
    return Word(ascii.size() + 1) + StringOfSize(ascii.size() + 1, ascii);
}

Bytes SizedFileName(std::string_view ascii)
{
    return Word(ascii.size() + 1) + Word(ascii.size() + 1) + Terminated(ascii);
}

Bytes Create(std::string_view clientName)
{
    return Call(kCreate, StringOfSize(kClientNameCapacity, clientName) + Word(0) + Word(kClientVersion));
}

Bytes RegisterUser(const Bytes& context, std::string_view group, u32 flags)
{
    return Call(kRegisterUser, context + Guid(ObjectID(0)) + SizedString("user") + SizedString(group) + Word(flags));
}

Bytes GetObject(const Bytes& user, const zcsID& id)
{
    return Call(kGetObject, user + Guid(id));
}

Bytes CommitChanges(const Bytes& user, const Bytes& savedList)
{
    return Call(kCommitChanges, user + SizedBytes(savedList) + Word(TRUE));
}

Bytes EnumCreate(const Bytes& user, const Bytes& query)
{
    return Call(kEnumCreate, user + Word(TRUE) + Word(FALSE) + SizedBytes(query));
}

HRESULT ResultOf(const Bytes& reply)
{
    return static_cast<HRESULT>(WordAt(reply, reply.size() - sizeof(HRESULT)));
}

Bytes HandleOf(const Bytes& reply)
{
    return Slice(reply, reply.size() - sizeof(HRESULT) - kHandleSize, kHandleSize);
}

Bytes BufferAt(const Bytes& reply, std::size_t offset)
{
    // A zero word at the offset means no array; otherwise the length is in the second word and the
    // data starts at offset + 8.
    return WordAt(reply, offset) != 0 ? Slice(reply, offset + 8, WordAt(reply, offset + 4)) : Bytes();
}

} // namespace client
