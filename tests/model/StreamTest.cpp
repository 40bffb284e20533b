/*
 * Checks the byte format of the two streams from both sides: the exact bytes written, and for
 * reads what is consumed and what is left untouched when the bytes run short. Most tests call the
 * stream members directly, while oversized counts go in through zcsLoadValue. The last test covers
 * how the streams answer when asked for an interface.
 */
#include "tests/model/ValueSamples.h"

namespace {

TEST(Streams, WriteLittleEndianWithoutPadding)
{
    CzcsOutputStream stream;
    stream.WriteU32(1);
    stream.WriteString(u"a\u20AC");
    stream.WriteGuid(kGuid);
    stream.WriteAttributeType(zcsFastReferenceType);
    stream.WriteAttributeID(0x01020304);
    stream.WriteF64(1.5);
    stream.WriteString(nullptr);
    stream.WriteBlob(0, nullptr);
    const _zcsReference reference{kGuid, kGuid, 5};
    // On its own a reference is written as its first ID only, 16 bytes. As an array element it
    // takes 36: both IDs and the flag.
    stream.WriteReference(reference);
    stream.WriteReferenceArray(1, &reference);

    EXPECT_EQ(Written(stream), Hex("01 00 00 00  02 00 00 00 61 00 AC 20") + kGuidBytes +
                                   Hex("0E  04 03 02 01  00 00 00 00 00 00 F8 3F  00 00 00 00  00 00 00 00") +
                                   kGuidBytes + Hex("01 00 00 00") + kGuidBytes + kGuidBytes + Hex("05 00 00 00"));
}

TEST(Streams, AReferenceReadsOnlyItsIdAndAnElementItsFlagAsAllOrNothing)
{
    Input input(kGuidBytes + Hex("01 00 00 00") + kNullGuidBytes + kGuidBytes + Hex("05 00 00 00"));
    _zcsReference single{GUID_NULL, IID_IUnknown, 7};
    ASSERT_EQ(input->ReadReference(&single), S_OK);
    EXPECT_EQ(single.id, kGuid);
    EXPECT_EQ(single.secondID, IID_IUnknown);
    EXPECT_EQ(single.flag, 7);

    u32 count = 0;
    AllocPtr<_zcsReference> elements;
    ASSERT_EQ(input->ReadReferenceArray(&count, elements.Out()), S_OK);
    EXPECT_EQ(elements[0].secondID, kGuid);
    // The 5 in the stream is not kept: a flag that is set comes back with all its bits set, which
    // is -1.
    EXPECT_EQ(elements[0].flag, -1);
}

TEST(Streams, AShortReadConsumesNothingButACount)
{
    Input input(Hex("03 00 00 00 61 00 62 00 63"));
    GUID guid = kGuid;
    EXPECT_EQ(input->ReadGuid(&guid), E_FAIL);
    EXPECT_EQ(guid, kGuid);
    EXPECT_EQ(input->Remaining(), 9u);

    WCHAR* text = nullptr;
    // The count 3 is read and asks for 6 bytes, but only 5 of the 9 are left. The count stays
    // consumed, the characters do not.
    EXPECT_EQ(input->ReadString(&text), E_FAIL);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(input->Remaining(), 5u);

    double number;
    EXPECT_EQ(input->ReadF64(&number), E_FAIL);
    EXPECT_EQ(input->Remaining(), 5u);
}

TEST(Streams, ACountThatTheBytesCannotHoldFailsWithoutALockdown)
{
    // Times some element's size, each of these wraps round to almost nothing.
    for (const char* count : {"00 00 00 80", "01 00 00 40", "00 00 00 20", "00 00 00 10", "FE FF FF FF"}) {
        // With 4-byte elements the count 01 00 00 40, which is 0x40000001, comes to 4 bytes in 32
        // bits, and the 64 bytes behind it would satisfy that.
        for (const char* type : {"04", "07", "08", "09", "0A", "0B", "0C", "0D"}) {
            OwnedValue value;
            EXPECT_EQ(zcsLoadValue(Input(Hex(type) + Hex(count) + Bytes(64)).Get(), value.Get()), E_FAIL) << type;
        }
    }
    OwnedValue value;
    EXPECT_EQ(zcsLoadValue(Input(Hex("08 FF FF FF FF")).Get(), value.Get()), E_FAIL);
    EXPECT_FALSE(TakeLockdown());
}

TEST(Streams, AWriteThatRunsOutOfMemoryEmptiesTheBuffer)
{
    CzcsOutputStream stream;
    stream.WriteU32(1);
    // The 4 bytes written before are dropped as well, and the stream can be written to again
    // afterwards.
    ExpectOutOfMemoryAt("zcsOutputStream", 141, [&] { return stream.WriteGuidArray(1, &kGuid); });
    EXPECT_EQ(stream.Size(), 0u);

    const WCHAR* const texts[] = {u"a", u"bc", u"d"};
    ExpectOutOfMemoryAt("zcsOutputStream", 170, [&] { return stream.WriteStringArray(3, texts); });
    EXPECT_EQ(stream.Size(), 0u);
}

template <typename Stream>
void ExpectUncountedQuery(const GUID& foreign)
{
    const RefPtr<Stream> stream = MakeRef<Stream>();
    void* found = nullptr;
    EXPECT_EQ(stream->QueryInterface(Stream::kIID, &found), S_OK);
    EXPECT_EQ(stream->QueryInterface(IID_IUnknown, &found), S_OK);
    EXPECT_EQ(stream->QueryInterface(foreign, &found), E_NOINTERFACE);
    // The refused query left found alone. MakeRef's reference is the first, so the 2 below means
    // that neither successful query added one.
    EXPECT_EQ(found, stream.Get());
    EXPECT_EQ(stream->AddRef(), 2u);
    stream->Release();
}

TEST(Streams, AskingForAnInterfaceAddsNoReference)
{
    ExpectUncountedQuery<CzcsInputStream>(IzcsOutputStream::kIID);
    ExpectUncountedQuery<CzcsOutputStream>(IzcsInputStream::kIID);
}

} // namespace
