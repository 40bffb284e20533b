// The records in which attribute values cross module boundaries. Their layout is fixed.
#pragma once

#include "source/Common/zcsTypes.h"

enum _zcsAttributeType : u32 {
    zcsUnspecifiedType,
    zcsI32Type,
    zcsU32Type,
    zcsF64Type,
    zcsStringType,
    zcsReferenceType,
    zcsGuidType,
    zcsBlobType,
    zcsI32ArrayType,
    zcsU32ArrayType,
    zcsF64ArrayType,
    zcsStringArrayType,
    zcsReferenceArrayType,
    zcsGuidArrayType,
    zcsFastReferenceType,
};

struct _zcsReference {
    zcsID id;
    zcsID secondID;
    i32 flag; ///< 0 or -1
};

/// The count of a reference or GUID array that is null, as opposed to empty. It has no elements.
constexpr u32 kNullArrayCount = 0xFFFFFFFF;

/// `elements` is null when there are none.
template <typename T>
struct zcsArray {
    u32 count;
    T* elements;

    /// The number of elements that are really there.
    u32 size() const { return elements && count != kNullArrayCount ? count : 0; }
    T* begin() const { return elements; }
    T* end() const { return elements + size(); }
};

/// A tagged value. It owns every block that it points to, all from zcsAlloc, until zcsClearValue frees them. A string,
/// reference or GUID may be null. `_zcsValue{}` is the empty value.
struct _zcsValue {
    _zcsAttributeType type;
    u32 reserved;
    union {
        u8 payload[sizeof(zcsArray<u8>)]; // first, and without padding, so that {} zeroes every other member
        i32 i32Value;
        u32 u32Value;
        double f64Value;
        WCHAR* string;
        _zcsReference* reference;
        GUID* guid;
        zcsArray<u8> blob;
        zcsArray<i32> i32Array;
        zcsArray<u32> u32Array;
        zcsArray<double> f64Array;
        zcsArray<WCHAR*> stringArray;
        zcsArray<_zcsReference> referenceArray;
        zcsArray<GUID> guidArray;
    };
};

constexpr bool kIsTargetLayout = sizeof(void*) == 4;

static_assert(sizeof(_zcsReference) == 36);
static_assert(!kIsTargetLayout || sizeof(_zcsValue) == 16);
