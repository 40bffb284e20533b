// A query: a class, and conditions on its attributes. Its wire form, in the primitives of the binary stream format:
//
//     query     := I32 version (1), GUID class, I32 flag, I32 combine, U32 n, n x condition
//     condition := AttributeID, AttributeType, value
//     value     := I32 | U32 | F64 | (I32 stringFlag, String) | GUID        nothing for any other type
//
// Its text form:
//
//     query     := GUID (",t" | ",f") (",o" | ",a") {',' condition}
//     condition := attribute '=' [number | ['~'] string | GUID]
#pragma once

#include "source/Common/zcsStreamInterfaces.h"

constexpr i32 kQueryVersion = 1;

struct _zcsQueryCondition {
    zcsAttributeID attributeID;
    BOOL stringFlag;
    _zcsAttributeType type;
    union {
        GUID guid; // first, so that {} zeroes the whole value
        i32 i32Value;
        u32 u32Value;
        double f64Value;
        WCHAR* string;
    };
};

/// Owns its conditions and their strings, all from zcsAlloc, until zcsClearQuery frees them. What `flag` and `combine`
/// mean is the store's business.
struct _zcsQuery {
    GUID classID;
    BOOL flag;
    i32 combine;
    u32 count;
    _zcsQueryCondition* conditions;
};

HRESULT zcsMarshalQueryToStream(const _zcsQuery* query, IzcsOutputStream* stream);

/// Expects a query without conditions, which must be cleared after a failure as well. Another version gives S_OK and
/// leaves the query as it was.
HRESULT zcsMarshalQueryFromStream(IzcsInputStream* stream, _zcsQuery* query);

HRESULT zcsConvertQueryToString(const _zcsQuery* query, WCHAR** text);

/// Frees the conditions and leaves the query with none.
void zcsClearQuery(_zcsQuery* query);
