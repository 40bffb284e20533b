/*
 * Pins down the capacities, ordering, searches and failure behaviour of String and NarrowString,
 * and the positions a Tokenizer steps through. FailingHeap makes an allocation fail, which shows
 * both the fallback to a smaller block and that a failed change leaves the text as it was.
 * Capacities are compared with exact numbers, so a change of growth policy shows up here.
 */
#include "ku/qlb/Exception.h"
#include "ku/qlb/Tokenizer.h"
#include "tests/support/FailingHeap.h"
#include "tests/support/Throws.h"

#include <vector>

using namespace ku::qlb;
using exception::OutOfRange;

namespace {

// Searches return this for "not found", and substr takes it as a count meaning "up to the end".
constexpr u32 npos = 0xFFFFFFFF;

TEST(String, IsBuiltExactlyAndTakesNullAsEmpty)
{
    const char16_t* null = nullptr;
    for (const String& empty : {String(), String(null), String(static_cast<const char*>(nullptr))}) {
        EXPECT_EQ(empty.capacity(), 0U);
        EXPECT_EQ(*empty.c_str(), 0);
    }

    // The explicit length keeps the embedded zero. Null appends nothing, even with a length of 4,
    // so the capacity stays at 3 + 2 = 5.
    String text = String(u"a\0b", 3) + String(2, u'c');
    text.append(null, 4) += null;
    EXPECT_EQ(text.view(), std::u16string_view(u"a\0bcc", 5));
    EXPECT_EQ(text.capacity(), 5U);
    EXPECT_TRUE((text = null).empty());
}

TEST(String, AssigningKeepsTheBufferDownToHalfItsCapacity)
{
    // From a capacity of 10, a length of 5 is exactly half and keeps the buffer, 4 falls below
    // half and gets a block of 4, and 11 no longer fits and gets exactly 11.
    for (const auto& [length, capacity] : {std::pair(4U, 4U), {5, 10}, {10, 10}, {11, 11}}) {
        String text(10, u'x');
        text.assign(u"abcdefghijk", length);
        EXPECT_EQ(text.capacity(), capacity);
        EXPECT_EQ(text.c_str(), std::u16string(u"abcdefghijk", length));
    }
}

TEST(String, AppendingDoublesWhatIsNeededOrElseTakesJustThat)
{
    String text;
    // A full buffer grows to twice the length needed: 1 gives 2, then 3 gives 6, then 7 gives 14.
    for (const u32 capacity : {2, 2, 6, 6, 6, 6, 14})
        EXPECT_EQ(text.append(1, u'x').capacity(), capacity);

    const FailingHeap heap;
    // The text needs 7 + 8 = 15. The doubled request for 30 fails, and the smaller one for just 15
    // then succeeds.
    text += u"12345678";
    EXPECT_EQ(text.capacity(), 15U);
    EXPECT_EQ(text.view(), u"xxxxxxx12345678");
}

TEST(String, TakesItsSourceFromAnywhereInItsOwnBuffer)
{
    // Long enough that the buffer moves, whichever way its size changes.
    const std::u16string original = u"abc" + std::u16string(200'000, u'-') + u"xyz";
    String text(original.c_str());
    EXPECT_TRUE(text.assign(text.c_str(), 2).view() == original);
    EXPECT_TRUE(text.append(text.c_str() + 1, text.length() - 1).view() == original + original.substr(1));
    // The source lies at the far end of a buffer that is about to shrink, so its characters must
    // be copied before the old block is released.
    EXPECT_EQ(text.assign(text.end() - 3, 3).view(), u"xyz");
    EXPECT_EQ(text.append(text).view(), u"xyzxyz");
    EXPECT_EQ((text = text.c_str() + 1).view(), u"yzxyz");
}

TEST(String, StaysAsItWasWhenASizeOverflowsOrMemoryRunsOut)
{
    String text(u"abcdef");
    // Three different sums are at stake. 6 + 0xFFFFFFFA is 2^32 and overflows at once; 6 +
    // 0x80000000 still fits, but doubling it does not; and npos characters leave no room for a
    // terminator in a 32-bit count.
    EXPECT_THROW_AT(text.append(0xFFFFFFFA, u'x'), OutOfRange, "ku/qlb/SafeInteger:125");
    EXPECT_THROW_AT(text.append(0x80000000, u'x'), OutOfRange, "ku/qlb/SafeInteger:194");
    EXPECT_THROW_AT(NarrowString(npos, 'x'), OutOfRange, "ku/qlb/SafeInteger:125");
    EXPECT_THROW_AT(text.substr(2, 0xFFFFFFFE), OutOfRange, "ku/qlb/SafeInteger:125");
    // The comma keeps the temporary FailingHeap alive until the end of the full expression, so it
    // covers the assignment.
    EXPECT_THROW((FailingHeap{}, text = u"longer than before"), std::bad_alloc);
    EXPECT_THROW((FailingHeap{}, text = "narrow"), std::bad_alloc);
    EXPECT_EQ(text.view(), u"abcdef");
}

TEST(String, OnlyTheWideOneComparesWithoutCaseAndOnlyForAscii)
{
    EXPECT_EQ(String(u"ABC"), String(u"abc"));
    EXPECT_EQ(String(u"ABC"), u"abc");
    EXPECT_LT(String(u"ab"), String(u"ABC"));
    // Letters are folded to upper case: 'A' (0x41) sorts before '_' (0x5F), while 'a' (0x61) would
    // sort after it.
    EXPECT_LT(String(u"a"), String(u"_"));
    EXPECT_LT(String(u"\u00C4"), String(u"\u00E4"));
    EXPECT_LT(String(u"a"), String(u"\uFFFD"));
    EXPECT_NE(String(u"a\0b", 3), String(u"a\0c", 3));
    EXPECT_LT(String(u"ABC").compareCase(u"abc"), 0);

    EXPECT_GT(NarrowString("abc").compare(NarrowString("ABC")), 0);
    // Narrow characters compare as unsigned: 0xE4 would be negative as a signed char and sort
    // before 'a'.
    EXPECT_GT(NarrowString("\xE4").compare(NarrowString("a")), 0);
    EXPECT_GT(osdep::CompareNoCase("\xE4", "a"), 0);
    EXPECT_EQ(osdep::CompareNoCase<char>(nullptr, ""), 0);
}

TEST(String, SearchesExactlyAndCutsAtItsEnd)
{
    const String text(u"abcabc");
    EXPECT_EQ(text.find(u'A', 0), npos);
    EXPECT_EQ(text.find(u'a', 1), 3U);
    EXPECT_EQ(text.find(u'\0', 6), npos);
    EXPECT_EQ(text.rfind(u'b', 3), 1U);
    EXPECT_EQ(String().rfind(u'b', npos), npos);
    EXPECT_EQ(text.rfind(u"bc", npos), 4U);
    // An empty needle is found at the starting position itself when searching backwards, but a
    // forward search that begins at the end of the text finds nothing.
    EXPECT_EQ(text.rfind(u"", 3), 3U);
    EXPECT_EQ(text.find_last_of(u"xab", 2), 1U);
    EXPECT_EQ(NarrowString("abab").find("ab", 1), 2U);
    EXPECT_EQ(NarrowString("ab").find("", 2), npos);

    EXPECT_EQ(text.substr(2, 2).view(), u"ca");
    EXPECT_EQ(text.substr(2, npos).view(), u"cabc");
    // 1 + 0xFFFFFFFE still fits 32 bits, so the range is cut at the end of the text; starting at
    // 2, the same count would overflow and throw.
    EXPECT_EQ(text.substr(1, 0xFFFFFFFE).view(), u"bcabc");
    EXPECT_EQ(text.substr(6, 1).view(), u"");
}

TEST(Tokenizer, WalksTokenPositionsWithOrWithoutTheEmptyOnes)
{
    // The last position marks the end. With empty tokens kept it is one past the length, so "" has
    // a single empty token and goes from 0 to 1. Without them ".a," starts at 1, behind the
    // leading delimiter, and ends at 3.
    const std::tuple<const char*, bool, std::vector<u32>> cases[] = {
        {"1..3", true, {0, 2, 3, 5}}, {"1..3", false, {0, 3, 5}}, {".a,", true, {0, 1, 3, 4}},
        {".a,", false, {1, 3}},       {"", true, {0, 1}},         {"", false, {0}},
    };
    for (const auto& [text, keepEmpty, expected] : cases) {
        Tokenizer<NarrowString> tokens(text, ".,", keepEmpty);
        std::vector<u32> positions{tokens.position()};
        for (; tokens.hasMoreTokens(); positions.push_back(tokens.position()))
            tokens.nextToken();
        EXPECT_EQ(positions, expected) << text;
    }
}

} // namespace
