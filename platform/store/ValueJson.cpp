#include "platform/store/ValueJson.h"

#include "ku/qlb/ByteOrder.h"
#include "platform/store/Text.h"
#include "source/Common/zcsAlloc.h"

#include <bit>
#include <cmath>

namespace zcsin {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr u64 kPlainNaN = 0x7FF8000000000000;
constexpr std::string_view kNaNPrefix = "NaN:";

std::string ToHex(std::span<const u8> bytes)
{
    constexpr const char* kDigits = "0123456789ABCDEF";
    std::string text;
    for (const u8 byte : bytes)
        text += {kDigits[byte >> 4], kDigits[byte & 0xF]};
    return text;
}

std::vector<u8> FromHex(std::string_view text)
{
    std::vector<u8> bytes;
    bytes.reserve(text.size() / 2);
    for (; !text.empty(); text.remove_prefix(2)) {
        const int high = ku::qlb::HexDigitValue(static_cast<u8>(text[0]));
        const int low = text.size() > 1 ? ku::qlb::HexDigitValue(static_cast<u8>(text[1])) : -1;
        if (high < 0 || low < 0)
            ThrowMalformed("expected pairs of hexadecimal digits");
        bytes.push_back(high << 4 | low);
    }
    return bytes;
}

Json ToJson(std::integral auto number)
{
    return number;
}

Json ToJson(double number)
{
    if (std::isfinite(number))
        return number;
    if (std::isinf(number))
        return number > 0 ? "Infinity" : "-Infinity";
    if (std::bit_cast<u64>(number) == kPlainNaN)
        return "NaN";

    u8 bits[sizeof number];
    ku::qlb::StoreBigEndian(number, bits);
    return std::string(kNaNPrefix) + ToHex(bits);
}

Json ToJson(const WCHAR* text)
{
    const std::u16string_view units = ku::qlb::osdep::ViewOf(text);
    const std::optional<std::string> encoded = ToUtf8(units);
    return encoded ? Json(*encoded) : Json(std::vector<u16>(units.begin(), units.end()));
}

Json ToJson(const GUID& guid)
{
    return GuidText(guid);
}

Json ToJson(const _zcsReference& reference)
{
    if (reference.secondID == GUID_NULL && reference.flag == 0)
        return ToJson(reference.id);
    return {{"id", ToJson(reference.id)}, {"second", ToJson(reference.secondID)}, {"flag", reference.flag}};
}

template <typename Element>
Json ToJson(const zcsArray<Element>& array)
{
    if (array.count == kNullArrayCount)
        return nullptr;
    Json elements = Json::array();
    for (const Element& element : array)
        elements.push_back(ToJson(element));
    return elements;
}

double ToF64(const Json& json)
{
    if (json.is_number())
        return json.get<double>();

    const std::string& text = ToText(json);
    if (text == "Infinity" || text == "-Infinity")
        return text[0] == '-' ? -kInfinity : kInfinity;
    if (text == "NaN")
        return std::bit_cast<double>(kPlainNaN);
    if (text.starts_with(kNaNPrefix) && text.size() == kNaNPrefix.size() + 2 * sizeof(double)) {
        double number;
        ku::qlb::CopyInOrder<std::endian::big>(sizeof number, &number, FromHex(text.substr(kNaNPrefix.size())).data());
        if (std::isnan(number))
            return number;
    }
    ThrowMalformed("expected a number");
}

std::u16string ToUnits(const Json& json)
{
    if (!json.is_array())
        return FromUtf8(ToText(json));

    std::u16string units;
    std::ranges::transform(ToArray(json), std::back_inserter(units), ToInteger<u16>);
    if (units.find(u'\0') != units.npos)
        ThrowMalformed("holds a NUL");
    return units;
}

_zcsReference ToReference(const Json& json)
{
    if (!json.is_object())
        return {ToGuid(json), GUID_NULL, 0};
    return {Member(json, "id", ToGuid), Member(json, "second", ToGuid), Member(json, "flag", ToInteger<i32>) ? -1 : 0};
}

template <typename Element>
std::vector<Element> ToElements(const Json& json, Element (*convert)(const Json&))
{
    std::vector<Element> elements;
    std::ranges::transform(ToArray(json), std::back_inserter(elements), convert);
    return elements;
}

template <typename Element>
Value ArrayValue(_zcsAttributeType type, zcsArray<Element> _zcsValue::*member, const std::vector<Element>& elements)
{
    return CopyValue(BorrowArray(type, member, elements.size(), elements.data()));
}

template <typename Element>
Value NullableArrayValue(_zcsAttributeType type, zcsArray<Element> _zcsValue::*member, const Json& json,
                         Element (*convert)(const Json&))
{
    if (json.is_null())
        return CopyValue(Borrow(type, member, {kNullArrayCount, nullptr}));
    return ArrayValue(type, member, ToElements(json, convert));
}

/// Straight into the value's block, as a blob's text may be large.
Value BlobFromHex(std::string_view text)
{
    if (text.empty() || text.size() % 2 != 0)
        return ArrayValue(zcsBlobType, &_zcsValue::blob, FromHex(text));

    OwnedValue value;
    _zcsValue& blob = *value.Get();
    blob.type = zcsBlobType;
    AllocPtr<u8> bytes = zcsAllocOrThrow<u8>(text.size() / 2);
    for (std::size_t i = 0; i < text.size() / 2; ++i) {
        const int high = ku::qlb::HexDigitValue(static_cast<u8>(text[2 * i]));
        const int low = ku::qlb::HexDigitValue(static_cast<u8>(text[2 * i + 1]));
        if (high < 0 || low < 0)
            ThrowMalformed("expected pairs of hexadecimal digits");
        bytes.Get()[i] = static_cast<u8>(high << 4 | low);
    }
    blob.blob = {static_cast<u32>(text.size() / 2), bytes.Detach()};
    return Share(std::move(value));
}

Value StringArrayValue(const Json& json)
{
    std::vector<std::u16string> texts = ToElements(json, ToUnits);
    std::vector<WCHAR*> pointers;
    std::ranges::transform(texts, std::back_inserter(pointers), [](std::u16string& text) { return text.data(); });
    return ArrayValue(zcsStringArrayType, &_zcsValue::stringArray, pointers);
}

/// What a value's text is made in pieces of: units of a string, or bytes of a blob.
constexpr std::size_t kPiece = 4096;

constexpr bool IsHighSurrogate(u16 unit)
{
    return unit >= 0xD800 && unit < 0xDC00;
}

constexpr bool IsLowSurrogate(u16 unit)
{
    return unit >= 0xDC00 && unit < 0xE000;
}

bool HasLoneSurrogate(std::u16string_view units)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]))
            ++i;
        else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i]))
            return true;
    }
    return false;
}

template <typename Element, typename Write>
void WriteElements(const zcsArray<Element>& array, TextSink& out, Write write)
{
    if (array.count == kNullArrayCount) {
        out.Append("null");
        return;
    }
    const char* separator = "";
    out.Append("[");
    for (const Element& element : array) {
        out.Append(std::exchange(separator, ","));
        write(element);
    }
    out.Append("]");
}

void WriteText(const WCHAR* text, TextSink& out)
{
    const std::u16string_view units = ku::qlb::osdep::ViewOf(text);
    if (HasLoneSurrogate(units)) {
        const char* separator = "";
        out.Append("[");
        for (const u16 unit : units) {
            out.Append(std::exchange(separator, ","));
            out.Append(std::to_string(unit));
        }
        out.Append("]");
        return;
    }
    // Escaping goes character by character, so the pieces' texts make the whole text's; a pair stays in one piece.
    out.Append("\"");
    for (std::u16string_view rest = units; !rest.empty();) {
        std::size_t size = std::min(rest.size(), kPiece);
        if (size < rest.size() && IsHighSurrogate(rest[size - 1]))
            --size;
        const std::string piece = Json(*ToUtf8(rest.substr(0, size))).dump();
        out.Append(std::string_view(piece).substr(1, piece.size() - 2));
        rest.remove_prefix(size);
    }
    out.Append("\"");
}

void WriteHex(std::span<const u8> bytes, TextSink& out)
{
    out.Append("\"");
    for (; !bytes.empty(); bytes = bytes.subspan(std::min(bytes.size(), kPiece)))
        out.Append(ToHex(bytes.first(std::min(bytes.size(), kPiece))));
    out.Append("\"");
}

} // namespace

void WriteValueJson(const _zcsValue& value, TextSink& out)
{
    const auto dumped = [&](const auto& element) { out.Append(ToJson(element).dump()); };
    switch (value.type) {
    case zcsStringType:
        return WriteText(value.string, out);
    case zcsBlobType:
        return WriteHex({value.blob.begin(), value.blob.end()}, out);
    case zcsI32ArrayType:
        return WriteElements(value.i32Array, out, dumped);
    case zcsU32ArrayType:
        return WriteElements(value.u32Array, out, dumped);
    case zcsF64ArrayType:
        return WriteElements(value.f64Array, out, dumped);
    case zcsStringArrayType:
        return WriteElements(value.stringArray, out, [&](const WCHAR* text) { WriteText(text, out); });
    case zcsReferenceArrayType:
        return WriteElements(value.referenceArray, out, dumped);
    case zcsGuidArrayType:
        return WriteElements(value.guidArray, out, dumped);
    default:
        out.Append(ValueToJson(value).dump());
    }
}

Json ValueToJson(const _zcsValue& value)
{
    switch (value.type) {
    case zcsI32Type:
        return ToJson(value.i32Value);
    case zcsU32Type:
        return ToJson(value.u32Value);
    case zcsF64Type:
        return ToJson(value.f64Value);
    case zcsStringType:
        return ToJson(value.string);
    case zcsReferenceType:
        return ToJson(value.reference ? value.reference->id : GUID_NULL);
    case zcsGuidType:
        return ToJson(value.guid ? *value.guid : GUID_NULL);
    case zcsBlobType:
        return ToHex({value.blob.begin(), value.blob.end()});
    case zcsI32ArrayType:
        return ToJson(value.i32Array);
    case zcsU32ArrayType:
        return ToJson(value.u32Array);
    case zcsF64ArrayType:
        return ToJson(value.f64Array);
    case zcsStringArrayType:
        return ToJson(value.stringArray);
    case zcsReferenceArrayType:
        return ToJson(value.referenceArray);
    case zcsGuidArrayType:
        return ToJson(value.guidArray);
    default:
        ThrowMalformed("no attribute has this type");
    }
}

Value ValueFromJson(_zcsAttributeType type, const Json& json)
{
    switch (type) {
    case zcsI32Type:
        return CopyValue(Borrow(type, &_zcsValue::i32Value, ToInteger<i32>(json)));
    case zcsU32Type:
        return CopyValue(Borrow(type, &_zcsValue::u32Value, ToInteger<u32>(json)));
    case zcsF64Type:
        return CopyValue(Borrow(type, &_zcsValue::f64Value, ToF64(json)));
    case zcsStringType:
        return CopyValue(BorrowString(ToUnits(json).c_str()));
    case zcsReferenceType:
        return ReferenceValue(ToGuid(json));
    case zcsGuidType: {
        GUID guid = ToGuid(json);
        return CopyValue(Borrow(type, &_zcsValue::guid, &guid));
    }
    case zcsBlobType:
        return BlobFromHex(ToText(json));
    case zcsI32ArrayType:
        return ArrayValue(type, &_zcsValue::i32Array, ToElements(json, ToInteger<i32>));
    case zcsU32ArrayType:
        return ArrayValue(type, &_zcsValue::u32Array, ToElements(json, ToInteger<u32>));
    case zcsF64ArrayType:
        return ArrayValue(type, &_zcsValue::f64Array, ToElements(json, ToF64));
    case zcsStringArrayType:
        return StringArrayValue(json);
    case zcsReferenceArrayType:
        return NullableArrayValue(type, &_zcsValue::referenceArray, json, ToReference);
    case zcsGuidArrayType:
        return NullableArrayValue(type, &_zcsValue::guidArray, json, ToGuid);
    default:
        ThrowMalformed("no attribute has this type");
    }
}

} // namespace zcsin
