/*
 * Turns text into numbers and GUIDs and writes it to attributes. zcsSetValueFromText asks the
 * object's class for the attribute's type and picks the converter by it. The converters report no
 * errors: text that does not start with a number counts as 0.
 */
#include "source/Common/zcsValueText.h"
#include "source/Common/zcsValueTypes.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

using ku::qlb::NarrowString;
using ku::qlb::String;

namespace {

// Wider than the results, so that they meet their limits at 32 bits whatever the size of long.
long long LeadingInteger(const WCHAR* text)
{
    return std::strtoll(NarrowString(text).c_str(), nullptr, 10);
}

} // namespace

i32 zcsTextToI32(const WCHAR* text)
{
    // A number out of range goes to the nearer limit, so 3000000000 becomes 2147483647. Whatever
    // follows the digits is ignored: 12abc gives 12.
    return std::clamp<long long>(LeadingInteger(text), std::numeric_limits<i32>::min(),
                                 std::numeric_limits<i32>::max());
}

u32 zcsTextToU32(const WCHAR* text)
{
    // As with strtoul, a negative number wraps round.
    constexpr long long kLimit = std::numeric_limits<u32>::max();
    const long long number = LeadingInteger(text);
    // -1 becomes 4294967295 by the conversion to u32, while 5000000000 and -4294967296 lie outside
    // the limits and both give 4294967295.
    return number < -kLimit || number > kLimit ? kLimit : number;
}

double zcsTextToF64(const WCHAR* text)
{
    return std::strtod(NarrowString(text).c_str(), nullptr);
}

HRESULT zcsTextToGuid(const WCHAR* text, GUID* out)
{
    ku::qlb::StringToGuid(out, text);
    return S_OK;
}

GUID* zcsGuidFromText(GUID* out, const WCHAR* text)
{
    const String given = text;
    // Braces are added only to text without an opening one, so both spellings are accepted.
    const String braced = given.find(u'{') == String::npos ? u"{" + given + u"}" : given;
    *out = GUID_NULL;
    zcsTextToGuid(braced.c_str(), out);
    return out;
}

HRESULT zcsSetValueFromText(IzcsObject* object, zcsAttributeID attribute, const WCHAR* text)
{
    u32 type = zcsUnspecifiedType;
    ZCS_RETURN_IF_FAILED(zcsGetAttributeType(object, attribute, &type));

    GUID guid;
    switch (type) {
    case zcsI32Type:
        return object->SetI32(attribute, zcsTextToI32(text));
    case zcsU32Type:
        return object->SetU32(attribute, zcsTextToU32(text));
    case zcsF64Type:
        return object->SetF64(attribute, zcsTextToF64(text));
    case zcsStringType:
        return object->SetString(attribute, text);
    case zcsGuidType:
        return object->SetGuid(attribute, zcsGuidFromText(&guid, text));
    // References, blobs and arrays cannot be set from text.
    default:
        return E_FAIL;
    }
}
