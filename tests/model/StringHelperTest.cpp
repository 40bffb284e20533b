/*
 * Covers the helpers that allocate UTF-16 text: growth, failed allocation, long numbers and null
 * arguments. A text pointer and its capacity belong together, because an append may replace both.
 */
#include "source/Common/zcsStrings.h"
#include "tests/model/ValueSamples.h"

namespace {

TEST(StringHelpers, AppendingGrowsInStepsAndKeepsAUnitToSpare)
{
    // Room is needed for the text, its terminator and one spare unit. 10 + 88 + 2 is just 100; one
    // unit more grows it by 360 to 460, and 449 takes two steps, to 820.
    const struct {
        std::size_t appended;
        std::size_t capacity;
    } cases[] = {{0, 100}, {88, 100}, {89, 460}, {448, 460}, {449, 820}};
    for (const auto& [appended, expected] : cases) {
        std::size_t capacity = 100;
        WCHAR* text = zcsAllocOrThrow<WCHAR>(capacity).Detach();
        std::copy_n(u"0123456789", 11, text);
        EXPECT_EQ(zcsAppendString2(&text, std::u16string(appended, u'x').c_str(), &capacity), S_OK);
        EXPECT_EQ(capacity, expected);
        EXPECT_EQ(Taken(text), "0123456789" + std::string(appended, 'x'));
    }
}

TEST(StringHelpers, AFailedAppendChangesNothingAndAStringMayBeAppendedToItself)
{
    WCHAR* text = zcsDuplicateString(u"ab");
    std::size_t capacity = 3;
    // The first append that succeeds outgrows the 3 units and must still read its source from the
    // old text. The second fits in the grown room, where it overwrites the terminator of its own
    // source.
    const auto appendToItself = [&] { return zcsAppendString2(&text, text, &capacity); };
    ExpectOutOfMemoryAt("zcsDuplicateString2", 42, appendToItself);
    EXPECT_EQ(capacity, 3u);
    EXPECT_EQ(appendToItself(), S_OK);
    EXPECT_EQ(appendToItself(), S_OK);
    EXPECT_EQ(Taken(text), "abababab");
}

TEST(StringHelpers, TheLongestNumbersFit)
{
    // The lowest value is written as a difference because 2147483648 does not fit an int.
    EXPECT_EQ(Taken(zcsI32ToString2(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(Taken(zcsF64ToString2(-1.2345678901234567e-300)), "-1.23456789012346e-300");
}

TEST(StringHelpers, NullIsRefusedWithoutALockdown)
{
    WCHAR* text = nullptr;
    std::size_t capacity = 0;
    EXPECT_EQ(zcsDuplicateString2(nullptr, &text), E_POINTER);
    EXPECT_EQ(zcsAppendString2(&text, nullptr, &capacity), E_POINTER);
    EXPECT_EQ(zcsStringFromCLSID(&kGuid, nullptr), E_POINTER);
    // Functions that return the text itself have no error code to give, so null yields kNoText.
    EXPECT_EQ(Taken(zcsDuplicateString(nullptr)), kNoText);
    EXPECT_EQ(Taken(zcsNarrowToString2(nullptr)), kNoText);
    EXPECT_EQ(Taken(zcsNarrowToString2("")), "");
    EXPECT_FALSE(TakeLockdown());
}

} // namespace
