// Wide strings in blocks from zcsAlloc. Whoever receives one frees it with zcsFree.
#pragma once

#include "ku/qlb/String.h"
#include "source/Common/zcsAlloc.h"

#include <cstddef>

/// Null for null, and on failure, which is not reported.
WCHAR* zcsDuplicateString(const WCHAR* text);

/// A failure is reported, and leaves *out alone.
HRESULT zcsDuplicateString2(const WCHAR* source, WCHAR** out);

/// Appends to a string whose block holds *capacity units, and moves it to a larger block when no unit would be left
/// to spare. A failure changes nothing.
HRESULT zcsAppendString2(WCHAR** buffer, const WCHAR* append, std::size_t* capacity);

/// Null on failure, which is not reported.
WCHAR* zcsNarrowToString2(const char* text);
WCHAR* zcsI32ToString2(i32 value);
WCHAR* zcsU32ToString2(u32 value);
WCHAR* zcsF64ToString2(double value);

HRESULT zcsStringFromCLSID(const GUID* id, WCHAR** out);

/// Empty on failure.
ku::qlb::String zcsStringFromGuid(const GUID& id);

/// Null on failure.
WCHAR* zcsGuidToString2(const GUID& id);

/// The same texts without a block of their own. These throw std::bad_alloc.
ku::qlb::String zcsTextOf(i32 value);
ku::qlb::String zcsTextOf(u32 value);
ku::qlb::String zcsTextOf(double value);
ku::qlb::String zcsTextOf(const GUID& id);

/// Takes over the result of one of the functions that answer null on failure, and throws std::bad_alloc for that.
AllocPtr<WCHAR> zcsTextOrThrow(WCHAR* text);
