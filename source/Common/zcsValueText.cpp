/*
 * Renders values as text. zcsConvertValueToString works on a value in memory and writes arrays as
 * "1, 2, ", while zcsGetValueAsString fetches an attribute and writes them as "{1,2}". Both choose
 * the formatting by the type, and the caller owns the text they return. Failed allocations travel
 * as std::bad_alloc up to the nearest CatchOutOfMemory.
 */
#include "source/Common/zcsValueText.h"

#include "source/Common/zcsStrings.h"
#include "source/Common/zcsValueTable.h"

using ku::qlb::String;

namespace {

// Numbers, GUIDs and references have no entry, since their Show overloads check no site.
constexpr TypeSite kConvertSites[] = {
    {zcsStringType, {kValueFile, 1675}},         {zcsI32ArrayType, {kValueFile, 1706}},
    {zcsU32ArrayType, {kValueFile, 1721}},       {zcsF64ArrayType, {kValueFile, 1736}},
    {zcsGuidArrayType, {kValueFile, 1753}},      {zcsStringArrayType, {kValueFile, 1767}},
    {zcsReferenceArrayType, {kValueFile, 1787}},
};

constexpr const char* kFile = "source/Common/zcscmn";
constexpr TypeSite kArraySites[] = {
    {zcsI32ArrayType, {kFile, 96}},   {zcsU32ArrayType, {kFile, 111}},    {zcsF64ArrayType, {kFile, 126}},
    {zcsGuidArrayType, {kFile, 141}}, {zcsStringArrayType, {kFile, 158}}, {zcsReferenceArrayType, {kFile, 174}},
};

template <typename T>
String ElementText(const T& element)
{
    if constexpr (std::is_same_v<T, WCHAR*>)
        return element;
    else if constexpr (Identifier<T>)
        return zcsTextOf(IdOf(element));
    else
        return zcsTextOf(element);
}

WCHAR* CopyOf(const WCHAR* text)
{
    return zcsTextOrThrow(zcsDuplicateString(text)).Detach();
}

WCHAR* Show(NumberPayload auto number, const PayloadAllocator&)
{
    return CopyOf(zcsTextOf(number).c_str());
}

WCHAR* Show(const WCHAR* text, const PayloadAllocator& allocator)
{
    if (!text)
        return nullptr;
    allocator.Check();
    return CopyOf(text);
}

template <Identifier T>
WCHAR* Show(const T* block, const PayloadAllocator&)
{
    return zcsTextOrThrow(zcsGuidToString2(IdOf(block))).Detach();
}

// Blobs have no text. Being no template, this overload wins over the one for arrays below.
WCHAR* Show(const zcsArray<u8>&, const PayloadAllocator&)
{
    return nullptr;
}

template <typename T>
WCHAR* Show(const zcsArray<T>& array, const PayloadAllocator& allocator)
{
    if (array.size() == 0)
        return nullptr;

    // The text is built without Alloc, so the site has to be checked by hand.
    allocator.Check();
    String text;
    // The separator follows the last element too: {7, 8} gives "7, 8, ".
    for (const T& element : array)
        text.append(ElementText(element)) += u", ";
    return CopyOf(text.c_str());
}

/// Throws std::bad_alloc.
WCHAR* Show(const _zcsValue& value, std::span<const TypeSite> sites)
{
    const PayloadAllocator allocator(sites, value.type);
    // WCHAR* is spelled out because nullptr alone would make the result type std::nullptr_t.
    return VisitType<WCHAR*>(value.type, nullptr, [&](const auto& row) { return Show(value.*row.payload, allocator); });
}

// VisitType compiles its visitor for every row, so numbers, strings, single blocks and blobs need
// an overload as well, which adds nothing.
void AppendElements(const auto&, String&) {}

template <typename T>
void AppendElements(const zcsArray<T>& array, String& text) requires(!std::is_same_v<T, u8>)
{
    for (const T& element : array) {
        if (&element != array.begin())
            text += u",";
        // A null reference reads NULL, whereas GUID_NULL in a GUID array is written out like any
        // other GUID.
        if constexpr (std::is_same_v<T, _zcsReference>)
            text.append(element.id == GUID_NULL ? u"NULL" : ElementText(element));
        else
            text.append(ElementText(element));
    }
}

HRESULT zcsGetArrayValueAsString(IzcsObject* object, zcsAttributeID attribute, _zcsAttributeType type, String& text)
{
    constexpr const char* kSignature =
        "HRESULT zcsGetArrayValueAsString(IzcsObject*, zcsAttributeID, zcsAttributeType, ku::qlb::String&)";
    return CatchOutOfMemory(kSignature, [&] {
        text = u"{";
        OwnedValue value;
        value->type = type;
        const HRESULT result = FetchPayload(object, attribute, kArraySites, value.Get());
        // A failed fetch leaves the value empty, so the text becomes {} while the failure is still
        // returned.
        return VisitType(type, result, [&](const auto& row) {
            AppendElements(value.Get()->*row.payload, text);
            text += u"}";
            return result;
        });
    });
}

HRESULT GetReferenceAsString(IzcsObject* object, zcsAttributeID attribute, WCHAR** text)
{
    // The ID starts as zeros, so a getter that fails or finds no object still yields a text,
    // together with its result.
    zcsID id{};
    RefPtr<IzcsObject> target;
    const HRESULT result = object->GetReference(attribute, target.Out());
    if (SUCCEEDED(result) && target)
        ZCS_RETURN_IF_FAILED(target->GetID(&id));
    *text = zcsTextOrThrow(zcsGuidToString2(id)).Detach();
    return result;
}

HRESULT GetAsString(IzcsObject* object, zcsAttributeID attribute, _zcsAttributeType type, WCHAR** text)
{
    // The range checks rely on the order of the type constants: arrays lie between zcsI32ArrayType
    // and zcsGuidArrayType.
    if (type >= zcsI32ArrayType && type <= zcsGuidArrayType) {
        String elements;
        const HRESULT result = zcsGetArrayValueAsString(object, attribute, type, elements);
        *text = CopyOf(elements.c_str());
        return result;
    }
    if (type == zcsReferenceType)
        return GetReferenceAsString(object, attribute, text);
    if (type < zcsI32Type || type > zcsGuidType)
        return E_FAIL;

    OwnedValue value;
    value->type = type;
    const HRESULT result = FetchPayload(object, attribute, {}, value.Get());
    // *text is set only on success here, whereas arrays get theirs even when the fetch fails.
    if (SUCCEEDED(result))
        *text = Show(*value.Get(), std::span<const TypeSite>());
    return result;
}

} // namespace

HRESULT zcsConvertValueToString(const _zcsValue* value, WCHAR** text)
{
    *text = nullptr;
    return CatchOutOfMemory("HRESULT zcsConvertValueToString(const zcsValue*, wchar_t**)", [&] {
        *text = Show(*value, kConvertSites);
        return S_OK;
    });
}

HRESULT zcsGetValueAsString(IzcsObject* object, zcsAttributeID attribute, WCHAR** text)
{
    u32 type = zcsUnspecifiedType;
    // *text stays as it was when the type cannot be found.
    ZCS_RETURN_IF_FAILED(zcsGetAttributeType(object, attribute, &type));
    return CatchOutOfMemory("HRESULT zcsGetValueAsString(IzcsObject*, zcsAttributeID, wchar_t**)",
                            [&] { return GetAsString(object, attribute, static_cast<_zcsAttributeType>(type), text); });
}
