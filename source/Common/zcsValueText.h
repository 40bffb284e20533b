// An object's attributes as text. The type of an attribute is the one that the object's class gives.
//
//     text  := number | string | GUID | array        a reference shows as the GUID of its target
//     array := '{' [text {',' text}] '}'             here a missing reference shows as NULL
#pragma once

#include "source/Common/zcsStoreInterfaces.h"

HRESULT zcsGetAttributeType(IzcsObject* object, zcsAttributeID attribute, u32* type);

/// E_FAIL for a blob. For a reference or an array *text may be set after a failure as well.
HRESULT zcsGetValueAsString(IzcsObject* object, zcsAttributeID attribute, WCHAR** text);

/// For a number, a string or a GUID; E_FAIL for the rest. A malformed GUID throws exception::BadGuidString.
HRESULT zcsSetValueFromText(IzcsObject* object, zcsAttributeID attribute, const WCHAR* text);

/// The decimal number at the start of the text, or 0. One that is too large gives the type's limit.
i32 zcsTextToI32(const WCHAR* text);
u32 zcsTextToU32(const WCHAR* text);
double zcsTextToF64(const WCHAR* text);

/// Throws exception::BadGuidString.
HRESULT zcsTextToGuid(const WCHAR* text, GUID* out);

/// The same, with or without the braces. Returns `out`.
GUID* zcsGuidFromText(GUID* out, const WCHAR* text);
