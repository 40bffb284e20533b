/*
 * Copies, frees, compares and measures the payload of a value. Each operation lets VisitType,
 * directly or through FillPayload, find the member that the value's type uses, and then calls the
 * overload of Copy, Clear, Equal or BlockSize that fits it: a number, a string, a GUID or
 * reference block, or an array. A value owns its blocks, so a copy shares none with its source and
 * both must be cleared.
 */
#include "source/Common/zcsValue.h"

#include "source/Common/zcsStrings.h"
#include "source/Common/zcsValueTable.h"

#include <cstring>

using ku::qlb::osdep::ViewOf;

namespace {

// Strings have no entry, since Copy makes them with zcsDuplicateString2 and not through the
// allocator.
constexpr TypeSite kCopySites[] = {
    {zcsGuidType, {kValueFile, 1262}},           {zcsBlobType, {kValueFile, 1277}},
    {zcsReferenceType, {kValueFile, 1288}},      {zcsI32ArrayType, {kValueFile, 1300}},
    {zcsU32ArrayType, {kValueFile, 1313}},       {zcsF64ArrayType, {kValueFile, 1326}},
    {zcsGuidArrayType, {kValueFile, 1339}},      {zcsStringArrayType, {kValueFile, 1352}},
    {zcsReferenceArrayType, {kValueFile, 1371}},
};

constexpr u32 kTargetValueSize = 16;
constexpr u32 kTargetPointerSize = 4;

template <NumberPayload T>
void Copy(T from, T& to, const PayloadAllocator&)
{
    to = from;
}

void Copy(const WCHAR* from, WCHAR*& to, const PayloadAllocator&)
{
    if (from && FAILED(zcsDuplicateString2(from, &to)))
        throw std::bad_alloc();
}

template <Identifier T>
void Copy(const T* from, T*& to, const PayloadAllocator& allocator)
{
    if (!from)
        return;
    to = allocator.Alloc<T>();
    // The ID and the flag are taken over, but the member between them is reset to GUID_NULL in the
    // copy.
    if constexpr (std::is_same_v<T, _zcsReference>)
        *to = {from->id, GUID_NULL, from->flag};
    else
        *to = *from;
}

template <typename T>
void Copy(const zcsArray<T>& from, zcsArray<T>& to, const PayloadAllocator& allocator)
{
    if (from.size() == 0) {
        // A null array of GUIDs or references keeps kNullArrayCount here and so stays distinct
        // from an empty one.
        to = ArrayWithoutElements<T>(from.count);
        return;
    }

    // The zeroed block joins the payload before it is filled. If the third string cannot be
    // copied, the OwnedValue in FillPayload still frees the first two and the block.
    to = {from.count, allocator.Alloc<T>(from.count)};
    if constexpr (std::is_same_v<T, WCHAR*>) {
        for (u32 i = 0; i < from.count; ++i)
            Copy(from.elements[i], to.elements[i], allocator);
    } else {
        std::copy(from.begin(), from.end(), to.elements);
    }
}

void Clear(NumberPayload auto) {}

template <typename T>
void Clear(T*& block)
{
    zcsFree(std::exchange(block, nullptr));
}

template <typename T>
void Clear(zcsArray<T>& array)
{
    if constexpr (std::is_same_v<T, WCHAR*>)
        std::for_each(array.begin(), array.end(), zcsFree);
    zcsFree(std::exchange(array, {}).elements);
}

template <NumberPayload T>
bool Equal(T a, T b)
{
    return a == b;
}

// Two null strings are not equal, and neither are a null and an empty one.
bool Equal(const WCHAR* a, const WCHAR* b)
{
    return a && b && ViewOf(a) == ViewOf(b);
}

template <Identifier T>
bool Equal(const T* a, const T* b)
{
    return a && b && IdOf(*a) == IdOf(*b);
}

template <typename T>
bool Equal(const zcsArray<T>& a, const zcsArray<T>& b)
{
    if (a.count != b.count)
        return false;
    if (a.count == 0 || (std::is_same_v<T, _zcsReference> && a.count == kNullArrayCount))
        return true;
    if (a.size() == 0 || b.size() == 0)
        return false;

    // Numbers are compared by their bytes, so in an F64 array 0.0 differs from -0.0, though the
    // two are equal as single values.
    if constexpr (std::is_same_v<T, WCHAR*>)
        return std::equal(a.begin(), a.end(), b.begin(), [](T x, T y) { return ViewOf(x) == ViewOf(y); });
    else if constexpr (Identifier<T>)
        return std::equal(a.begin(), a.end(), b.begin(), [](const T& x, const T& y) { return IdOf(x) == IdOf(y); });
    else
        return std::memcmp(a.elements, b.elements, a.count * sizeof(T)) == 0;
}

u32 TextSize(const WCHAR* text)
{
    return (ViewOf(text).size() + 1) * sizeof(WCHAR);
}

u32 BlockSize(NumberPayload auto)
{
    return 0;
}

u32 BlockSize(const WCHAR* text)
{
    return text ? TextSize(text) : 0;
}

u32 BlockSize(const GUID* guid)
{
    return guid ? sizeof(GUID) : 0;
}

u32 BlockSize(const _zcsReference* reference)
{
    return reference ? kTargetPointerSize : 0;
}

// A pointer and a terminated text for each element: {"a", "bc"} takes (4 + 4) + (4 + 6) = 18
// bytes.
u32 BlockSize(const zcsArray<WCHAR*>& texts)
{
    u32 size = 0;
    for (const WCHAR* text : texts)
        size += kTargetPointerSize + TextSize(text);
    return size;
}

template <typename T>
u32 BlockSize(const zcsArray<T>& array)
{
    return array.size() * sizeof(T);
}

} // namespace

HRESULT zcsCopyValue(const _zcsValue* source, _zcsValue* destination)
{
    // Copying a value onto itself has to stop here, because FillPayload empties the destination
    // before Copy reads the source.
    if (!source || !destination || source == destination)
        return S_OK;

    destination->type = source->type;
    return CatchOutOfMemory("HRESULT zcsCopyValue(const zcsValue*, zcsValue*)", [&] {
        return FillPayload(destination, [&](const auto& row, auto& payload) {
            Copy(source->*row.payload, payload, PayloadAllocator(kCopySites, source->type));
            return S_OK;
        });
    });
}

HRESULT zcsClearValue(_zcsValue* value)
{
    return VisitType(value->type, S_OK, [&](const auto& row) {
        Clear(value->*row.payload);
        return S_OK;
    });
}

// Two values of unspecified type are equal, while other types without a payload never compare
// equal.
HRESULT zcsCompareValues(const _zcsValue* a, const _zcsValue* b, bool* equal)
{
    const auto samePayload = [&](const auto& row) { return Equal(a->*row.payload, b->*row.payload); };
    *equal = a->type == b->type && VisitType(a->type, a->type == zcsUnspecifiedType, samePayload);
    return S_OK;
}

u32 zcsGetValueSize(const _zcsValue* value)
{
    const auto blockSize = [&](const auto& row) { return BlockSize(value->*row.payload); };
    return kTargetValueSize + VisitType<u32>(value->type, 0, blockSize);
}
