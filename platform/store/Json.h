// Strict reading of JSON. Whatever is not as asked throws a Fault with E_INVALIDARG.
#pragma once

#include "platform/store/Fault.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <utility>

namespace zcsin {

using Json = nlohmann::json;

Json ParseJson(const std::string& text);

const Json& Member(const Json& object, const char* name);

const Json::object_t& ToObject(const Json& json);
const Json::array_t& ToArray(const Json& json);

/// Refuses a NUL, which no terminated string can hold.
const std::string& ToText(const Json& json);

GUID ToGuid(const Json& json);

template <typename Integer>
Integer ToInteger(const Json& json)
{
    using Limits = std::numeric_limits<Integer>;
    const bool fits = json.is_number_unsigned() ? std::in_range<Integer>(json.get<u64>())
                                                : json.is_number_integer() && std::in_range<Integer>(json.get<i64>());
    if (!fits)
        ThrowMalformed("expected an integer from " + std::to_string(Limits::min()) + " to " +
                       std::to_string(Limits::max()));
    return json.get<Integer>();
}

/// A member through one of the functions above. A Fault names the member.
template <typename Result>
Result Member(const Json& object, const char* name, Result (*convert)(const Json&))
{
    const Json& member = Member(object, name);
    try {
        return convert(member);
    } catch (const Fault& fault) {
        ThrowMalformed(Json(name).dump() + ": " + fault.what());
    }
}

} // namespace zcsin
