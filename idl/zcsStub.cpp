/*
 * Converts the arrays, strings and IDs of a call between their wire form and the memory that a
 * manager routine works on. Stub runs each Read in parameter order, then the routine, then each
 * Write, so a Read can rely on the Size read before it. Sizes that contradict each other raise a
 * fault while the request is being read, and the routine is not reached.
 */
#include "idl/zcsStub.h"

#include "source/Servers/Out/Server/zcsRpcClientNotifier.h"

#include <algorithm>

namespace stub {

namespace {

/// The most IDs that one call may ask an enumerator for.
constexpr u32 kMostIDsAtOnce = 1024 * 1024;

// RpcRaiseException does not return, so code after a call can take the condition as given.
void Expect(bool agrees)
{
    if (!agrees)
        RpcRaiseException(RPC_X_BAD_STUB_DATA);
}

// An array's size travels twice, as the Size parameter and again in front of the elements, and the
// two must agree.
void ReadConformance(NdrReader& reader, u32 size)
{
    Expect(reader.ReadU32() == size);
}

/// The number of elements that a varying array carries.
u32 ReadLength(NdrReader& reader, u32 size)
{
    // For a size of 8, the words 8, 0, 5 give 5 elements. An offset other than 0 or a length above
    // 8 is refused.
    ReadConformance(reader, size);
    Expect(reader.ReadU32() == 0);
    const u32 length = reader.ReadU32();
    Expect(length <= size);
    return length;
}

std::u16string ReadUnits(NdrReader& reader, u32 count)
{
    // Comes before the allocation, so that a count has to be backed by the request before memory
    // is taken for it.
    reader.Require(count, sizeof(WCHAR));
    std::u16string units(count, 0);
    std::ranges::generate(units, [&] { return reader.ReadU16(); });
    return units;
}

std::u16string ReadUnitArray(NdrReader& reader, u32 size)
{
    ReadConformance(reader, size);
    return ReadUnits(reader, size);
}

std::u16string ReadString(NdrReader& reader, u32 size)
{
    std::u16string text = ReadUnits(reader, ReadLength(reader, size));
    // Also refuses a length of 0: an empty string still carries its terminator.
    Expect(text.ends_with(u'\0'));
    return text;
}

} // namespace

void WriteElements(NdrWriter& reply, const u8* bytes, u32 count)
{
    reply.WriteBytes({bytes, count});
}

void WriteElements(NdrWriter& reply, const zcsID* ids, u32 count)
{
    for (const zcsID& id : std::span(ids, count))
        reply.WriteUuid(std::bit_cast<UUID>(id));
}

// Goes field by field, so the wire form does not depend on how the record is laid out in memory.
void WriteElements(NdrWriter& reply, const zcsDictionaryDependency* records, u32 count)
{
    for (const zcsDictionaryDependency& record : std::span(records, count)) {
        WriteElements(reply, &record.id, 1);
        reply.WriteU32(record.version);
        reply.WriteU32(record.revision);
    }
}

void InBytes::Read(Request& request)
{
    ReadConformance(request.reader, request.size);
    // Points into the request, not to a copy, so it is good only as long as the request's buffer.
    bytes = request.reader.ReadBytes(request.size).data();
}

void InIDs::Read(Request& request)
{
    ReadConformance(request.reader, request.size);
    request.reader.Require(request.size, sizeof(zcsID));
    ids.resize(request.size);
    std::ranges::generate(ids, [&] { return std::bit_cast<zcsID>(request.reader.ReadUuid()); });
}

void InString::Read(Request& request)
{
    text = ReadString(request.reader, request.size);
}

void InClientName::Read(Request& request)
{
    text = ReadString(request.reader, kClientNameCapacity);
}

void InFileName::Read(Request& request)
{
    text = ReadUnitArray(request.reader, request.size);
    // The routine gets a plain pointer and no promise that the last unit is the terminator, so one
    // has to be somewhere within the array.
    Expect(text.find(u'\0') != text.npos);
}

void InOutExpertName::Read(Request& request)
{
    units = ReadUnitArray(request.reader, kExpertNameCapacity);
}

// Sends the whole array, including whatever follows the terminator.
void InOutExpertName::Write(NdrWriter& reply) const
{
    reply.WriteU32(units.size());
    for (const WCHAR unit : units)
        reply.WriteU16(unit);
}

void InOutIDs::Read(Request& request)
{
    capacity = request.size;
    // Has to precede the multiplication and the allocation below. At the limit, 1,048,576 IDs of
    // 16 bytes take 16 MiB.
    Expect(capacity <= kMostIDsAtOnce);
    // Steps over the elements that the client sent; their values are not used.
    request.reader.ReadBytes(ReadLength(request.reader, capacity) * sizeof(zcsID));

    // The one size that no bytes stand behind. The room is bounded and left untouched, and failing to get it faults
    // this call without locking the server down.
    ids = std::make_unique_for_overwrite<zcsID[]>(capacity);
}

// Sends only the elements that were fetched, as the rest of the room was never initialised. With
// room for 10 and 3 fetched, the reply is 10, 0, 3, three IDs, and 3 again. The routine must keep
// `fetched` within the capacity.
void InOutIDs::Write(NdrWriter& reply) const
{
    reply.WriteU32(capacity);
    reply.WriteU32(0);
    reply.WriteU32(fetched);
    WriteElements(reply, ids.get(), fetched);
    reply.WriteU32(fetched);
}

} // namespace stub
