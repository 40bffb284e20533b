/*
 * Passes values through zcsSetValue, zcsGetValue and the text conversions, against an in-memory
 * store that holds one attribute. Attribute turns saved bytes into a value to set, and a fetched
 * value into saved bytes again, so that expectations are plain byte strings. SampleAttribute
 * begins with a value already stored. Failures come from the store's public fields or from faults
 * injected into allocations, and the store's destructor then checks that no path kept a reference.
 */
#include "ku/qlb/Exception.h"
#include "source/Common/zcsValueText.h"
#include "tests/model/OneAttributeStore.h"

namespace {

/// An attribute that is read and written in the saved form of values.
struct Attribute : OneAttributeStore {
    using OneAttributeStore::OneAttributeStore;

    HRESULT Set(const Bytes& saved) { return zcsSetValue(this, kAttribute, Loaded(saved).Get()); }

    // The value is saved even after a failed fetch, so a test can see what the failure left in it.
    Bytes Get(HRESULT expected = S_OK)
    {
        OwnedValue value;
        EXPECT_EQ(zcsGetValue(this, kAttribute, value.Get()), expected);
        return Saved(value.Get());
    }

    std::string Text(HRESULT expected = S_OK)
    {
        WCHAR* text = nullptr;
        EXPECT_EQ(zcsGetValueAsString(this, kAttribute, &text), expected);
        return Taken(text);
    }
};

struct SampleAttribute : Attribute {
    explicit SampleAttribute(_zcsAttributeType type) : Attribute(type) { EXPECT_EQ(Set(SampleOf(type).saved), S_OK); }
};

TEST(Attributes, OfEveryTypeAreStoredFetchedAndShown)
{
    for (const Sample& sample : kSamples) {
        const auto type = static_cast<_zcsAttributeType>(sample.saved[0]);
        SCOPED_TRACE(type);
        SampleAttribute attribute(type);
        EXPECT_EQ(attribute.Get(), sample.saved);
        EXPECT_EQ(attribute.Text(type == zcsBlobType ? E_FAIL : S_OK), sample.attributeText);
    }
}

TEST(Attributes, ANullArrayIsStoredAsAnEmptyOne)
{
    for (const _zcsAttributeType type : {zcsReferenceArrayType, zcsGuidArrayType}) {
        SampleAttribute attribute(type);
        // Bytes(1, type) is one byte holding the type, and the count FF FF FF FF after it loads as
        // a null array. The sample stored before must be replaced, not left in place.
        EXPECT_EQ(attribute.Set(Bytes(1, type) + Hex("FF FF FF FF")), S_OK);
        EXPECT_EQ(attribute.Get(), Bytes(1, type) + Hex("00 00 00 00"));
        EXPECT_EQ(attribute.Text(), "{}");
    }
}

TEST(Attributes, ANullPointerIsStoredAsTheEmptyValue)
{
    for (const _zcsAttributeType type : {zcsStringType, zcsReferenceType, zcsGuidType}) {
        SampleAttribute attribute(type);
        OwnedValue value;
        value->type = type;
        EXPECT_EQ(zcsSetValue(&attribute, Attribute::kAttribute, value.Get()), S_OK);
        EXPECT_EQ(attribute.Text(type == zcsReferenceType ? S_FALSE : S_OK),
                  type == zcsStringType ? "" : kNullGuidText);
    }
}

TEST(Attributes, AnUnknownTargetOrATypeWithoutAPayloadStoresNothing)
{
    Attribute attribute(zcsReferenceArrayType);
    EXPECT_EQ(attribute.Set(Hex("05") + Bytes(16, 1)), ZCS_E_OBJECT_NOT_FOUND);
    // The first element names the store's own object and is found; the second, 36 bytes of 01, is
    // not. The array is stored as a whole or not at all, and a reference taken on the first target
    // must be given back.
    EXPECT_EQ(attribute.Set(Hex("0C 02 00 00 00") + kGuidBytes + Bytes(20) + Bytes(36, 1)), ZCS_E_OBJECT_NOT_FOUND);
    EXPECT_EQ(attribute.Set(Hex("0E")), E_FAIL);
    ExpectOutOfMemoryAt("zcsValue", 1125, [&] { return attribute.Set(SampleOf(zcsReferenceArrayType).saved); });
    EXPECT_FALSE(attribute.IsSet());
}

TEST(Attributes, AClientBlobTakesTheDataInPlaceOfItsBlob)
{
    struct ClientBlob : Uncounted<IzcsClientBlob> {
        HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
        HRESULT SetData(u32 size, const u8* bytes) override
        {
            data.assign(bytes, bytes + size);
            return S_OK;
        }
        Bytes data;
    } clientBlob;

    Attribute attribute(zcsBlobType);
    // The store's QueryInterface now answers for the client blob, which diverts the bytes from the
    // store's own SetData. That is why IsSet is still false at the end.
    attribute.clientBlob = &clientBlob;
    EXPECT_EQ(attribute.Set(SampleOf(zcsBlobType).saved), S_OK);
    EXPECT_EQ(clientBlob.data, Hex("01 00 FF"));
    EXPECT_FALSE(attribute.IsSet());
}

TEST(Attributes, TheStoresFailuresArePassedOn)
{
    SampleAttribute array(zcsStringArrayType);
    OwnedValue value;
    EXPECT_EQ(zcsGetValue(&array, Attribute::kAttribute + 1, value.Get()), E_INVALIDARG);
    EXPECT_EQ(value->type, zcsUnspecifiedType);

    // fillResult applies only to calls with a buffer, so asking for the size still succeeds before
    // the fetch fails. The value keeps its type, with a count of 0.
    array.fillResult = E_ACCESSDENIED;
    EXPECT_EQ(array.Get(E_ACCESSDENIED), Hex("0B 00 00 00 00"));
    EXPECT_EQ(array.Text(E_ACCESSDENIED), "{}");

    SampleAttribute reference(zcsReferenceType);
    reference.fillResult = ZCS_E_OBJECT_NOT_FOUND;
    EXPECT_EQ(zcsGetValue(&reference, Attribute::kAttribute, value.Get()), ZCS_E_OBJECT_NOT_FOUND);
    ASSERT_NE(value->reference, nullptr);
    EXPECT_EQ(value->reference->id, GUID_NULL);
    EXPECT_EQ(reference.Text(ZCS_E_OBJECT_NOT_FOUND), kNullGuidText);
}

TEST(Attributes, AnArrayThatShrinksWhileItIsFetchedHoldsWhatWasDelivered)
{
    SampleAttribute attribute(zcsReferenceArrayType);
    // Asking for the size ignores deliveryLimit, so the later call delivers fewer elements than
    // were announced. The saved count must be the delivered 1; the 20 zero bytes after the ID are
    // the second ID and the flag.
    attribute.deliveryLimit = 1;
    EXPECT_EQ(attribute.Get(), Hex("0C 01 00 00 00") + kGuidBytes + Bytes(20));
    attribute.deliveryLimit = 0;
    EXPECT_EQ(attribute.Get(), Hex("0C 00 00 00 00"));
}

TEST(Attributes, ASuccessThatHandsNothingOverIsUnexpected)
{
    Attribute attribute(zcsBlobType);
    attribute.handsOver = false;
    for (const _zcsAttributeType type : {zcsUnspecifiedType, zcsBlobType, zcsReferenceType}) {
        // With an unspecified type the fetch has to ask the store for the type first, so the
        // missing object is met before any data is read.
        OwnedValue value;
        value->type = type;
        EXPECT_EQ(zcsGetValue(&attribute, Attribute::kAttribute, value.Get()), E_UNEXPECTED) << type;
    }
    for (const _zcsAttributeType type : {zcsBlobType, zcsReferenceType, zcsReferenceArrayType})
        EXPECT_EQ(attribute.Set(SampleOf(type).saved), E_UNEXPECTED) << type;
}

using Site = std::pair<_zcsAttributeType, int>;

TEST(Attributes, AFetchThatRunsOutOfMemoryHoldsNothing)
{
    const Site sites[] = {
        {zcsGuidType, 908},
        {zcsBlobType, 921},
        {zcsReferenceType, 930},
        {zcsI32ArrayType, 946},
        {zcsU32ArrayType, 960},
        {zcsF64ArrayType, 974},
        {zcsGuidArrayType, 988},
        {zcsStringArrayType, 1002},
        {zcsReferenceArrayType, 1016},
        {zcsReferenceArrayType, 1018},
    };
    for (const auto& [type, number] : sites) {
        SampleAttribute attribute(type);
        OwnedValue value;
        ExpectOutOfMemoryAt("zcsValue", number,
                            [&] { return zcsGetValue(&attribute, Attribute::kAttribute, value.Get()); });
        // The size is the same 16 for each type, so no payload is counted after the failure.
        EXPECT_EQ(zcsGetValueSize(value.Get()), 16u);
    }
}

TEST(Attributes, AnArrayTextThatRunsOutOfMemoryIsHandedOutAsFarAsItGot)
{
    const Site sites[] = {{zcsI32ArrayType, 96},   {zcsU32ArrayType, 111},    {zcsF64ArrayType, 126},
                          {zcsGuidArrayType, 141}, {zcsStringArrayType, 158}, {zcsReferenceArrayType, 174}};
    for (const auto& [type, number] : sites) {
        SampleAttribute attribute(type);
        const InjectedFault fault("source/Common/zcscmn", number);
        // Only the opening brace was written before the fault. It is still handed out, so the
        // caller receives text even with E_OUTOFMEMORY.
        EXPECT_EQ(attribute.Text(E_OUTOFMEMORY), "{");
        EXPECT_TRUE(TakeLockdown());
    }
}

TEST(Attributes, AreSetFromTextWithin32Bits)
{
    // Signed numbers are clamped to the 32-bit range. Unsigned ones are negated modulo 2^32 if
    // their magnitude fits: -2 becomes 4294967296 - 2 = 4294967294, and -4294967295 becomes 1. The
    // magnitude 4294967296 is too large and gives 4294967295, whatever the sign. Reading stops at
    // the first character that does not belong to the number, and text without digits gives 0.
    const struct {
        _zcsAttributeType type;
        const WCHAR* given;
        std::string shown;
    } cases[] = {
        {zcsI32Type, u"12abc", "12"},
        {zcsI32Type, u"abc", "0"},
        {zcsI32Type, u"4294967297", "2147483647"},
        {zcsI32Type, u"-4294967297", "-2147483648"},
        {zcsU32Type, u"-2", "4294967294"},
        {zcsU32Type, u"4294967297", "4294967295"},
        {zcsU32Type, u"-4294967295", "1"},
        {zcsU32Type, u"-4294967296", "4294967295"},
        {zcsF64Type, u" 2.5e-1x", "0.25"},
        {zcsStringType, u" 1 ", " 1 "},
        {zcsGuidType, u"d57c1f31-7bae-4034-a03e-6b2ba42c30f0", kGuidText},
        {zcsGuidType, u"{D57C1F31-7BAE-4034-A03E-6B2BA42C30F0}", kGuidText},
    };
    for (const auto& [type, given, shown] : cases) {
        Attribute attribute(type);
        EXPECT_EQ(zcsSetValueFromText(&attribute, Attribute::kAttribute, given), S_OK);
        EXPECT_EQ(attribute.Text(), shown);
    }

    Attribute guid(zcsGuidType);
    // Malformed GUID text throws, whereas the unsupported array type below is reported by an
    // HRESULT.
    EXPECT_THROW(zcsSetValueFromText(&guid, Attribute::kAttribute, u"12"), ku::qlb::exception::BadGuidString);
    Attribute array(zcsI32ArrayType);
    EXPECT_EQ(zcsSetValueFromText(&array, Attribute::kAttribute, u"{1}"), E_FAIL);
}

} // namespace
