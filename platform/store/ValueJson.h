// Attribute values as JSON, without loss.
//
//     i32, u32        := integer
//     f64             := number | "Infinity" | "-Infinity" | "NaN" | "NaN:" and its 64 bits in hexadecimal
//     string          := string | [UTF-16 unit...]              the second form when it holds a lone surrogate
//     guid, reference := GUID text
//     blob            := string of hexadecimal digits
//     array           := [element...]                           or null, for a null GUID or reference array
//     its references  := GUID text | {"id": GUID text, "second": GUID text, "flag": 0 or -1}
#pragma once

#include "platform/store/Json.h"
#include "platform/store/Text.h"
#include "platform/store/Value.h"

namespace zcsin {

Json ValueToJson(const _zcsValue& value);

/// The text of ValueToJson(value).dump() in pieces, so that no more than a small piece of a large value is held twice.
void WriteValueJson(const _zcsValue& value, TextSink& out);

/// Throws a Fault when the JSON is no value of this type.
Value ValueFromJson(_zcsAttributeType type, const Json& json);

} // namespace zcsin
