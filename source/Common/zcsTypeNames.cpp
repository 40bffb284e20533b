#include "source/Common/zcsTypeNames.h"

#include <iterator>

namespace {

struct DatabaseType {
    u16 code;
    const WCHAR* dataTypeName;
    const WCHAR* typeName;
    const WCHAR* cTypeName;
};

constexpr DatabaseType kLong{0x5AC0, u"kNeoLongDataType", u"kNeoLongType", u"long"};
constexpr DatabaseType kULong{0x58C0, u"kNeoULongDataType", u"kNeoULongType", u"unsigned long"};
constexpr DatabaseType kDouble{0x68C0, u"kNeoDoubleDataType", u"kNeoDoubleType", u"double"};
constexpr DatabaseType kUnicode{0xB8C0, u"kNeoBlobUnicodeDataType", u"kNeoBlobUnicodeType", u"ENeoUnicode"};
constexpr DatabaseType kSwizzler{0x20C0, u"kNeoIDSwizzlerDataType", u"kNeoIDSwizzlerType",
                                 u"TNeoIDSwizzler<CNeoPersist>"};
constexpr DatabaseType kGuid{0xE0C1, u"kNeoGuidDataType", u"kNeoGuidType", u"ENeoGuid"};
constexpr DatabaseType kBlob{0xE2C0, u"kNeoBlobDataType", u"kNeoBlobType", u"ENeoBlob"};

struct TypeNames {
    const WCHAR* enumName;
    const WCHAR* shortName;
    const WCHAR* cTypeName;
    DatabaseType database;
    zcsElementKind element = zcsNoElement;
};

constexpr TypeNames kNames[] = {
    {u"zcsUnspecifiedType", u"unspecified", u"!!! BAD TYPE", kBlob},
    {u"zcsI32Type", u"i32", u"i32", kLong},
    {u"zcsU32Type", u"u32", u"u32", kULong},
    {u"zcsF64Type", u"f64", u"f64", kDouble},
    {u"zcsStringType", u"string", u"wstring", kUnicode},
    {u"zcsReferenceType", u"reference", u"IzcsObject*", kSwizzler},
    {u"zcsGuidType", u"guid", u"GUID", kGuid},
    {u"zcsBlobType", u"blob", u"IzcsBlob*", kBlob},
    {u"zcsI32ArrayType", u"i32_array", u"i32[]", kBlob, zcsI32Element},
    {u"zcsU32ArrayType", u"u32_array", u"u32[]", kBlob, zcsU32Element},
    {u"zcsF64ArrayType", u"f64_array", u"f64[]", kBlob, zcsF64Element},
    {u"zcsStringArrayType", u"string_array", u"wstring[]", kBlob, zcsStringElement},
    {u"zcsReferenceArrayType", u"reference_array", u"IzcsObject*[]", kBlob, zcsReferenceElement},
    {u"zcsGuidArrayType", u"guid_array", u"GUID[]", kBlob, zcsGuidElement},
    {u"zcsFastReferenceType", u"fast_reference", u"IzcsObject*", kLong},
};

static_assert(std::size(kNames) == zcsFastReferenceType + 1);

const TypeNames& NamesOf(_zcsAttributeType type)
{
    return kNames[type < std::size(kNames) ? type : zcsUnspecifiedType];
}

} // namespace

const WCHAR* zcsTypeToEnumName(_zcsAttributeType type)
{
    return NamesOf(type).enumName;
}

const WCHAR* zcsTypeToShortName(_zcsAttributeType type)
{
    return NamesOf(type).shortName;
}

const WCHAR* zcsTypeToCTypeName(_zcsAttributeType type)
{
    return NamesOf(type).cTypeName;
}

u16 zcsTypeToNeoDataTypeCode(_zcsAttributeType type)
{
    return NamesOf(type).database.code;
}

const WCHAR* zcsTypeToNeoDataTypeName(_zcsAttributeType type)
{
    return NamesOf(type).database.dataTypeName;
}

const WCHAR* zcsTypeToNeoTypeName(_zcsAttributeType type)
{
    return NamesOf(type).database.typeName;
}

const WCHAR* zcsTypeToNeoCTypeName(_zcsAttributeType type)
{
    return NamesOf(type).database.cTypeName;
}

zcsElementKind zcsGetArrayElementKind(_zcsAttributeType type)
{
    return NamesOf(type).element;
}
