/*
 * Reads and writes a value as its type followed by its payload. The type comes first because
 * loading picks the read operation, and with it the overload of Load, by the type just read. A
 * value without a payload consists of the type alone.
 */
#include "source/Common/zcsValue.h"
#include "source/Common/zcsValueTable.h"

namespace {

// GUIDs and references alone get their blocks here; the stream operations supply strings and
// arrays.
constexpr TypeSite kLoadSites[] = {{zcsGuidType, {kValueFile, 1606}}, {zcsReferenceType, {kValueFile, 1613}}};

template <typename Read, typename T>
HRESULT Load(IzcsInputStream* stream, Read read, T& payload, const PayloadAllocator&)
{
    return (stream->*read)(&payload);
}

template <typename Read, Identifier T>
HRESULT Load(IzcsInputStream* stream, Read read, T*& block, const PayloadAllocator& allocator)
{
    block = allocator.Alloc<T>();
    return (stream->*read)(block);
}

template <typename Read, typename T>
HRESULT Load(IzcsInputStream* stream, Read read, zcsArray<T>& array, const PayloadAllocator&)
{
    // The value takes over the elements and later frees them with zcsFree.
    return (stream->*read)(&array.count, &array.elements);
}

template <typename Write, typename T>
HRESULT Save(IzcsOutputStream* stream, Write write, T payload)
{
    return (stream->*write)(payload);
}

template <typename Write, Identifier T>
HRESULT Save(IzcsOutputStream* stream, Write write, T* block)
{
    // A null block is written as zeros and so comes back from loading as an allocated block.
    return (stream->*write)(block ? *block : T{});
}

template <typename Write, typename T>
HRESULT Save(IzcsOutputStream* stream, Write write, zcsArray<T> array)
{
    // Writes the raw count, so that kNullArrayCount reaches the stream.
    return (stream->*write)(array.count, array.elements);
}

} // namespace

HRESULT zcsLoadValue(IzcsInputStream* stream, _zcsValue* value)
{
    ZCS_RETURN_IF_FAILED(stream->ReadAttributeType(&value->type));
    return CatchOutOfMemory("HRESULT zcsLoadValue(IzcsInputStream*, zcsValue*)", [&] {
        return FillPayload(value, [&](const auto& row, auto& payload) {
            return Load(stream, row.read, payload, PayloadAllocator(kLoadSites, value->type));
        });
    });
}

HRESULT zcsSaveValue(IzcsOutputStream* stream, const _zcsValue* value)
{
    ZCS_RETURN_IF_FAILED(stream->WriteAttributeType(value->type));
    return VisitType(value->type, S_OK, [&](const auto& row) { return Save(stream, row.write, value->*row.payload); });
}
