/*
 * Reads queries from byte strings and compares the fields, the text form and the bytes written
 * back. OwnedQuery starts zeroed and clears itself when it goes, so a query that a failed read
 * left half filled goes through the same clean-up as a complete one.
 */
#include "source/Common/zcsQuery.h"
#include "tests/model/ValueSamples.h"

namespace {

struct OwnedQuery : _zcsQuery {
    OwnedQuery() : _zcsQuery{} {}
    ~OwnedQuery() { zcsClearQuery(this); }

    HRESULT Read(const Bytes& bytes) { return zcsMarshalQueryFromStream(Input(bytes).Get(), this); }

    std::string Text() const
    {
        WCHAR* text = nullptr;
        EXPECT_EQ(zcsConvertQueryToString(this, &text), S_OK);
        return Taken(text);
    }
};

const Bytes kHead = Hex("01 00 00 00") + kGuidBytes;

// After the head come the flag, the combine value and the count, 7. Each condition is a 4-byte
// attribute ID, a type byte and a payload. A string has a flag and a length in 16-bit units before
// its characters, and type 05 has no payload. F9 FF FF FF is -7 as type 01 and 4294967289 as type
// 02.
const Bytes kEveryCondition = kHead + Hex(R"(
    01 00 00 00  00 00 00 00  07 00 00 00
    05 00 00 00  01  F9 FF FF FF
    FF FF FF FF  02  F9 FF FF FF
    06 00 00 00  03  00 00 00 00 00 00 F8 3F
    07 00 00 00  04  01 00 00 00  02 00 00 00 61 00 62 00
    08 00 00 00  04  00 00 00 00  01 00 00 00 63 00
    09 00 00 00  05
    0A 00 00 00  06)") + kGuidBytes;

TEST(Queries, WithEveryKindOfConditionAreReadWrittenAndShown)
{
    OwnedQuery query;
    ASSERT_EQ(query.Read(kEveryCondition), S_OK);
    EXPECT_EQ(query.Text(), kGuidText + ",t,a,5=-7,-1=4294967289,6=1.5,7=~ab,8=c,9=,10=" + kGuidText);

    CzcsOutputStream stream;
    EXPECT_EQ(zcsMarshalQueryToStream(&query, &stream), S_OK);
    EXPECT_EQ(Written(stream), kEveryCondition);
}

TEST(Queries, FlagsAreReadAsZeroOrOneButCombineAsItIs)
{
    OwnedQuery query;
    ASSERT_EQ(query.Read(kHead + Hex("07 00 00 00  07 00 00 00  01 00 00 00  01 00 00 00 04 07 00 00 00 00 00 00 00")),
              S_OK);
    EXPECT_EQ(query.flag, 1);
    EXPECT_EQ(query.combine, 7);
    EXPECT_EQ(query.conditions[0].stringFlag, 1);
    EXPECT_EQ(query.Text(), kGuidText + ",t,o,1=~");
}

TEST(Queries, OfAnotherVersionReadAsNothing)
{
    OwnedQuery query;
    query.classID = kGuid;
    // Another version is a success that leaves the query alone: the class ID set above survives,
    // and the 28 bytes of 01 show up nowhere.
    EXPECT_EQ(query.Read(Hex("02 00 00 00") + Bytes(28, 1)), S_OK);
    EXPECT_EQ(query.Text(), kGuidText + ",f,a");
}

TEST(Queries, CutShortAnywhereFailAndCanBeFreed)
{
    for (std::size_t length = 0; length < kEveryCondition.size(); ++length) {
        OwnedQuery query;
        EXPECT_EQ(zcsMarshalQueryFromStream(Input(kEveryCondition, length).Get(), &query), E_FAIL) << length;
    }
}

TEST(Queries, ACountThatTheBytesCannotHoldFailsWithoutALockdown)
{
    // The count claims 4294967295 conditions, but the bytes hold 100 of 5 bytes each. Those read
    // before the end stay in the query, and its count covers just them, so that clearing does not
    // run past them.
    Bytes bytes = kHead + Bytes(8) + Hex("FF FF FF FF");
    for (u8 attribute = 0; attribute < 100; ++attribute)
        bytes = bytes + Bytes{attribute, 0, 0, 0, zcsBlobType};

    OwnedQuery query;
    EXPECT_EQ(query.Read(bytes), E_FAIL);
    EXPECT_FALSE(TakeLockdown());
    ASSERT_EQ(query.count, 100u);
    for (u32 i = 0; i < query.count; ++i)
        EXPECT_EQ(query.conditions[i].attributeID, i);
}

TEST(Queries, RunningOutOfMemoryFailsTheReadOrTheWholeText)
{
    // The length 00 01 00 00 is 256 units, hence the 512 bytes that follow.
    const Bytes longString = kHead + Bytes(8) + Hex("01 00 00 00  01 00 00 00 04 00 00 00 00  00 01 00 00");
    const Bytes bytes = longString + Bytes(512, 0x41);
    OwnedQuery query;
    ExpectOutOfMemoryAt("zcscmn", 1257, [&] { return query.Read(bytes); });
    ASSERT_EQ(query.Read(bytes), S_OK);

    WCHAR* text = nullptr;
    const auto convert = [&] { return zcsConvertQueryToString(&query, &text); };
    ExpectOutOfMemoryAt("zcscmn", 1132, convert);
    ExpectOutOfMemoryAt("zcsTypeToString2", 77, convert);
    ExpectOutOfMemoryAt("zcsDuplicateString2", 42, convert);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(zcsConvertQueryToString(&query, nullptr), E_POINTER);
}

} // namespace
