// The names of the attribute types, which are never freed. An unknown type counts as unspecified.
#pragma once

#include "source/Common/zcsValueTypes.h"

const WCHAR* zcsTypeToEnumName(_zcsAttributeType type);
const WCHAR* zcsTypeToShortName(_zcsAttributeType type);
const WCHAR* zcsTypeToCTypeName(_zcsAttributeType type);

/// In the object database's vocabulary, where all but the scalar types are blobs.
u16 zcsTypeToNeoDataTypeCode(_zcsAttributeType type);
const WCHAR* zcsTypeToNeoDataTypeName(_zcsAttributeType type);
const WCHAR* zcsTypeToNeoTypeName(_zcsAttributeType type);
const WCHAR* zcsTypeToNeoCTypeName(_zcsAttributeType type);

/// Not the numbers of _zcsAttributeType: here the GUID comes before the reference.
enum zcsElementKind : u32 {
    zcsNoElement,
    zcsI32Element,
    zcsU32Element,
    zcsF64Element,
    zcsStringElement,
    zcsGuidElement,
    zcsReferenceElement,
};

zcsElementKind zcsGetArrayElementKind(_zcsAttributeType type);
