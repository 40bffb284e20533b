#include "source/Common/zcsTypeNames.h"
#include "tests/model/ValueSamples.h"

namespace {

bool Equal(const _zcsValue* a, const _zcsValue* b)
{
    bool equal = true;
    EXPECT_EQ(zcsCompareValues(a, b, &equal), S_OK);
    return equal;
}

std::string TextOf(const _zcsValue* value)
{
    WCHAR* text;
    EXPECT_EQ(zcsConvertValueToString(value, &text), S_OK);
    return Taken(text);
}

void ExpectNoPayload(const OwnedValue& value, _zcsAttributeType type)
{
    EXPECT_EQ(value->type, type);
    EXPECT_EQ(value->blob.count, 0u);
    EXPECT_EQ(value->blob.elements, nullptr);
}

TEST(Values, OfEveryTypeLoadCopySaveAndPrint)
{
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(int{sample.saved[0]});
        OwnedValue original = Loaded(sample.saved);
        OwnedValue copy;
        ASSERT_EQ(zcsCopyValue(original.Get(), copy.Get()), S_OK);
        EXPECT_TRUE(Equal(original.Get(), copy.Get()));

        zcsClearValue(original.Get());
        EXPECT_EQ(original->type, copy->type);
        EXPECT_EQ(zcsGetValueSize(original.Get()), 16u);

        EXPECT_EQ(Saved(copy.Get()), sample.saved);
        EXPECT_EQ(zcsGetValueSize(copy.Get()), sample.size);
        EXPECT_EQ(TextOf(copy.Get()), sample.text);
    }
}

TEST(Values, CutShortAnywhereFailAndHoldNothing)
{
    for (const Sample& sample : kSamples) {
        for (std::size_t length = 1; length < sample.saved.size(); ++length) {
            OwnedValue value;
            EXPECT_EQ(zcsLoadValue(Input(sample.saved, length).Get(), value.Get()), E_FAIL);
            ExpectNoPayload(value, static_cast<_zcsAttributeType>(sample.saved[0]));
        }
    }
}

TEST(Values, WithoutElementsKeepTheirFormAndTakeNoRoom)
{
    for (const char* saved :
         {"00", "0E", "C8", "07 00 00 00 00", "0B 00 00 00 00", "0C 00 00 00 00", "0C FF FF FF FF", "0D FF FF FF FF"}) {
        SCOPED_TRACE(saved);
        OwnedValue copy;
        ASSERT_EQ(zcsCopyValue(Loaded(Hex(saved)).Get(), copy.Get()), S_OK);
        EXPECT_EQ(copy->blob.elements, nullptr);
        EXPECT_EQ(Saved(copy.Get()), Hex(saved));
        EXPECT_EQ(zcsGetValueSize(copy.Get()), 16u);
        EXPECT_EQ(TextOf(copy.Get()), kNoText);

        zcsClearValue(copy.Get());
        EXPECT_EQ(copy->blob.count, 0u);
    }
}

TEST(Values, ANullPointerStaysNullIsSavedAsEmptyAndEqualsNothing)
{
    for (const Sample& sample :
         {Sample{Hex("04 00 00 00 00"), 16, kNoText, {}}, Sample{Hex("05") + kNullGuidBytes, 16, kNullGuidText, {}},
          Sample{Hex("06") + kNullGuidBytes, 16, kNullGuidText, {}}}) {
        OwnedValue value;
        value->type = static_cast<_zcsAttributeType>(sample.saved[0]);
        OwnedValue copy;
        ASSERT_EQ(zcsCopyValue(value.Get(), copy.Get()), S_OK);
        ExpectNoPayload(copy, value->type);
        EXPECT_EQ(Saved(copy.Get()), sample.saved);
        EXPECT_EQ(zcsGetValueSize(copy.Get()), sample.size);
        EXPECT_EQ(TextOf(copy.Get()), sample.text);
        EXPECT_FALSE(Equal(value.Get(), copy.Get()));
    }
}

TEST(Values, ASingleReferenceIsCopiedWithoutItsSecondId)
{
    const OwnedValue value = Loaded(SampleOf(zcsReferenceType).saved);
    *value->reference = {kGuid, kGuid, -1};
    OwnedValue copy;
    ASSERT_EQ(zcsCopyValue(value.Get(), copy.Get()), S_OK);
    EXPECT_EQ(copy->reference->secondID, GUID_NULL);
    EXPECT_EQ(copy->reference->flag, -1);
}

TEST(Values, CompareByTheRulesOfTheirType)
{
    const Bytes minusZero = Hex("00 00 00 00 00 00 00 80");
    const Bytes notANumber = Hex("00 00 00 00 00 00 F8 7F");
    const Bytes oneReference = Hex("0C 01 00 00 00");
    const struct {
        Bytes a;
        Bytes b;
        bool equal;
    } cases[] = {
        {Hex("00"), Hex("00"), true},
        {Hex("0E"), Hex("0E"), false},
        {Hex("01 01 00 00 00"), Hex("02 01 00 00 00"), false},
        {Hex("01 01 00 00 00"), Hex("01 01 00 00 01"), false},
        {Hex("03") + Bytes(8), Hex("03") + minusZero, true},
        {Hex("03") + notANumber, Hex("03") + notANumber, false},
        {Hex("0A 01 00 00 00") + Bytes(8), Hex("0A 01 00 00 00") + minusZero, false},
        {Hex("04 01 00 00 00 61 00"), Hex("04 01 00 00 00 41 00"), false},
        {Hex("05") + kGuidBytes, Hex("05") + kNullGuidBytes, false},
        {Hex("07 01 00 00 00 01"), Hex("07 02 00 00 00 01 02"), false},
        {Hex("0B 01 00 00 00 01 00 00 00 61 00"), Hex("0B 01 00 00 00 01 00 00 00 41 00"), false},
        {oneReference + kGuidBytes + Bytes(20), oneReference + kGuidBytes + Bytes(20, 0xFF), true},
        {oneReference + kGuidBytes + Bytes(20), oneReference + Bytes(36), false},
        {Hex("0C FF FF FF FF"), Hex("0C FF FF FF FF"), true},
        {Hex("0C FF FF FF FF"), Hex("0C 00 00 00 00"), false},
        {Hex("0D FF FF FF FF"), Hex("0D FF FF FF FF"), false},
        {Hex("0D 00 00 00 00"), Hex("0D 00 00 00 00"), true},
    };
    for (const auto& pair : cases)
        EXPECT_EQ(Equal(Loaded(pair.a).Get(), Loaded(pair.b).Get()), pair.equal) << "case " << &pair - cases;
}

struct Site {
    _zcsAttributeType type;
    int number;
    const char* file = "zcsValue";
    int skip = 0;
};

TEST(Values, ACopyThatRunsOutOfMemoryHoldsNothing)
{
    const Site sites[] = {
        {zcsGuidType, 1262},
        {zcsBlobType, 1277},
        {zcsReferenceType, 1288},
        {zcsI32ArrayType, 1300},
        {zcsU32ArrayType, 1313},
        {zcsF64ArrayType, 1326},
        {zcsGuidArrayType, 1339},
        {zcsStringArrayType, 1352},
        {zcsReferenceArrayType, 1371},
        {zcsStringType, 19, "zcsDuplicateString2"},
        {zcsStringArrayType, 19, "zcsDuplicateString2", 1},
    };
    for (const Site& site : sites) {
        const OwnedValue value = Loaded(SampleOf(site.type).saved);
        OwnedValue copy;
        const auto operation = [&] { return zcsCopyValue(value.Get(), copy.Get()); };
        ExpectOutOfMemoryAt(site.file, site.number, operation, site.skip);
        ExpectNoPayload(copy, site.type);
    }
}

TEST(Values, ALoadThatRunsOutOfMemoryHoldsNothing)
{
    const Site sites[] = {
        {zcsGuidType, 1606},
        {zcsReferenceType, 1613},
        {zcsStringArrayType, 176, "zcsInputStream", 1},
        {zcsGuidArrayType, 274, "zcsInputStream"},
        {zcsStringArrayType, 294, "zcsInputStream"},
        {zcsReferenceArrayType, 312, "zcsInputStream"},
    };
    for (const Site& site : sites) {
        OwnedValue value;
        const auto operation = [&] { return zcsLoadValue(Input(SampleOf(site.type).saved).Get(), value.Get()); };
        ExpectOutOfMemoryAt(site.file, site.number, operation, site.skip);
        ExpectNoPayload(value, site.type);
    }
}

TEST(Values, PrintingThatRunsOutOfMemoryGivesNoText)
{
    const Site sites[] = {
        {zcsStringType, 1675},         {zcsI32ArrayType, 1706},
        {zcsU32ArrayType, 1721},       {zcsF64ArrayType, 1736},
        {zcsGuidArrayType, 1753},      {zcsStringArrayType, 1767},
        {zcsReferenceArrayType, 1787}, {zcsGuidType, 77, "zcsTypeToString2"},
    };
    for (const Site& site : sites) {
        const OwnedValue value = Loaded(SampleOf(site.type).saved);
        WCHAR unit = 0;
        WCHAR* text = &unit;
        ExpectOutOfMemoryAt(site.file, site.number, [&] { return zcsConvertValueToString(value.Get(), &text); });
        EXPECT_EQ(text, nullptr);
    }
}

TEST(TypeNames, FollowTheTypeAndTreatAnUnknownOneAsUnspecified)
{
    const struct {
        u32 type;
        const char* names; // enumerator, short, C type, and the database's data type, type and C type
        u16 code;
        u32 elementKind;
    } rows[] = {
        {0, "zcsUnspecifiedType|unspecified|!!! BAD TYPE|kNeoBlobDataType|kNeoBlobType|ENeoBlob", 0xE2C0, 0},
        {1, "zcsI32Type|i32|i32|kNeoLongDataType|kNeoLongType|long", 0x5AC0, 0},
        {2, "zcsU32Type|u32|u32|kNeoULongDataType|kNeoULongType|unsigned long", 0x58C0, 0},
        {3, "zcsF64Type|f64|f64|kNeoDoubleDataType|kNeoDoubleType|double", 0x68C0, 0},
        {4, "zcsStringType|string|wstring|kNeoBlobUnicodeDataType|kNeoBlobUnicodeType|ENeoUnicode", 0xB8C0, 0},
        {5,
         "zcsReferenceType|reference|IzcsObject*|kNeoIDSwizzlerDataType|kNeoIDSwizzlerType|TNeoIDSwizzler<CNeoPersist>",
         0x20C0, 0},
        {6, "zcsGuidType|guid|GUID|kNeoGuidDataType|kNeoGuidType|ENeoGuid", 0xE0C1, 0},
        {7, "zcsBlobType|blob|IzcsBlob*|kNeoBlobDataType|kNeoBlobType|ENeoBlob", 0xE2C0, 0},
        {8, "zcsI32ArrayType|i32_array|i32[]|kNeoBlobDataType|kNeoBlobType|ENeoBlob", 0xE2C0, 1},
        {9, "zcsU32ArrayType|u32_array|u32[]|kNeoBlobDataType|kNeoBlobType|ENeoBlob", 0xE2C0, 2},
        {10, "zcsF64ArrayType|f64_array|f64[]|kNeoBlobDataType|kNeoBlobType|ENeoBlob", 0xE2C0, 3},
        {11, "zcsStringArrayType|string_array|wstring[]|kNeoBlobDataType|kNeoBlobType|ENeoBlob", 0xE2C0, 4},
        {12, "zcsReferenceArrayType|reference_array|IzcsObject*[]|kNeoBlobDataType|kNeoBlobType|ENeoBlob", 0xE2C0, 6},
        {13, "zcsGuidArrayType|guid_array|GUID[]|kNeoBlobDataType|kNeoBlobType|ENeoBlob", 0xE2C0, 5},
        {14, "zcsFastReferenceType|fast_reference|IzcsObject*|kNeoLongDataType|kNeoLongType|long", 0x5AC0, 0},
        {15, "zcsUnspecifiedType|unspecified|!!! BAD TYPE|kNeoBlobDataType|kNeoBlobType|ENeoBlob", 0xE2C0, 0},
        {0xFFFFFFFF, "zcsUnspecifiedType|unspecified|!!! BAD TYPE|kNeoBlobDataType|kNeoBlobType|ENeoBlob", 0xE2C0, 0},
    };
    for (const auto& row : rows) {
        const auto type = static_cast<_zcsAttributeType>(row.type);
        std::string names;
        for (const auto name : {zcsTypeToEnumName, zcsTypeToShortName, zcsTypeToCTypeName, zcsTypeToNeoDataTypeName,
                                zcsTypeToNeoTypeName, zcsTypeToNeoCTypeName})
            names.append(names.empty() ? "" : "|").append(ku::qlb::NarrowString(name(type)).view());
        EXPECT_EQ(names, row.names) << row.type;
        EXPECT_EQ(zcsTypeToNeoDataTypeCode(type), row.code) << row.type;
        EXPECT_EQ(zcsGetArrayElementKind(type), row.elementKind) << row.type;
    }
}

} // namespace
