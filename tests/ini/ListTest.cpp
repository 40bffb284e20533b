/*
 * Exercises a list of one-byte items, with each character of a string literal as one item. The
 * List fixture creates an empty list for a test and destroys it afterwards, so the tests share no
 * state. Indexes count from 1, which leaves 0 free to mean that a search found nothing. The raw
 * header words and block size are compared too, since a wrong growth step would not show in the
 * items.
 */
#include "ini/List.h"
#include "tests/support/FailingHeap.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

class List : public testing::Test {
protected:
    ~List() override { ListDestroy(m_List); }

    std::string Text() const
    {
        // The '?' filler stays visible if the fetch copies nothing.
        std::string text(ListCount(m_List), '?');
        ListGetItems(m_List, text.data(), 1, text.size());
        return text;
    }

    std::array<uint32_t, 6> Header() const { return *static_cast<std::array<uint32_t, 6>*>(m_List->data); }

    LIST m_List = ListCreate(1);
};

TEST_F(List, InsertsAtEveryKindOfIndexAndGrowsByTheItemsAdded)
{
    EXPECT_TRUE(ListInsertItems(m_List, "cf", kListFirst, 2));
    EXPECT_TRUE(ListInsertItems(m_List, "de", 2, 2));
    EXPECT_TRUE(ListInsertItem(m_List, "b", kListFirst));
    EXPECT_TRUE(ListInsertItem(m_List, "g", kListLast));
    EXPECT_TRUE(ListInsertItem(m_List, "h", 7));
    EXPECT_FALSE(ListInsertItem(m_List, "x", 9));
    EXPECT_TRUE(ListRemoveItem(m_List, nullptr, kListLast));
    EXPECT_TRUE(ListInsertItems(m_List, nullptr, 2, 2));

    EXPECT_EQ(Text(), std::string("b\0\0cdefg", 8));
    // The inserts of 2 + 2 + 1 + 1 + 1 items made room for 7. The removal left 6 in it, and adding
    // 2 grew the room by 2 to 9, though one place was free.
    EXPECT_EQ(Header(), (std::array<uint32_t, 6>{0x4C495354, 10, 4, 9, 1, 8}));
    EXPECT_EQ(m_List->size, 9U + 28);
}

TEST_F(List, RemovesAndReadsOnlyWhatItHolds)
{
    ListInsertItems(m_List, "abcde", kListLast, 5);
    char out[3] = {};
    // The last two pairs wrap in 32 bits: 3 + 0xFFFFFFFF gives 2 and 0xFFFFFFFE + 3 gives 1, so a
    // bound check on the sum alone would let them through.
    for (const auto& [index, count] : {std::pair(5U, 2U), {6, 1}, {1, 0}, {0, 2}, {3, 0xFFFFFFFF}, {0xFFFFFFFE, 3}}) {
        EXPECT_FALSE(ListRemoveItems(m_List, out, index, count)) << index;
        EXPECT_FALSE(ListGetItems(m_List, out, index, count)) << index;
    }

    EXPECT_TRUE(ListRemoveItems(m_List, out, 2, 2));
    EXPECT_STREQ(out, "bc");
    EXPECT_EQ(Text(), "ade");
    EXPECT_EQ(*static_cast<char*>(ListGetItemPtr(m_List, kListLast)), 'e');
    EXPECT_EQ(ListGetItemPtr(m_List, 4), nullptr);
}

TEST_F(List, SearchesFromTheStartIndex)
{
    EXPECT_EQ(ListSearch(m_List, "a", kListLast, nullptr), 0U);
    ListInsertItems(m_List, "abab", kListLast, 4);
    EXPECT_EQ(ListSearch(m_List, "b", kListFirst, nullptr), 2U);
    EXPECT_EQ(ListSearch(m_List, "a", 2, nullptr), 3U);
    EXPECT_EQ(ListSearch(m_List, "b", kListLast, nullptr), 4U);
    EXPECT_EQ(ListSearch(m_List, "a", kListLast, nullptr), 0U);
}

TEST_F(List, StaysAsItWasWhenItCannotGrow)
{
    ListInsertItems(m_List, "ab", kListLast, 2);
    const auto header = Header();
    // Added to the 2 items held, the first two counts wrap to 1 and 0. The third gives 0xFFFFFFF2,
    // which still fits in 32 bits until the 28 bytes beyond the items are added.
    for (const uint32_t count : {0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFF0})
        EXPECT_FALSE(ListInsertItems(m_List, nullptr, kListLast, count));
    const FailingHeap heap;
    EXPECT_FALSE(ListInsertItem(m_List, "c", kListFirst));
    EXPECT_EQ(Header(), header);
    EXPECT_EQ(Text(), "ab");

    LIST wide = ListCreate(0x10000);
    EXPECT_FALSE(ListInsertItems(wide, nullptr, kListLast, 0x10000));
    ListDestroy(wide);
}

TEST(NullList, HoldsAndTakesNothing)
{
    char item = 0;
    EXPECT_FALSE(ListInsertItem(nullptr, &item, kListLast));
    EXPECT_FALSE(ListRemoveItem(nullptr, &item, kListFirst));
    EXPECT_FALSE(ListGetItem(nullptr, &item, kListFirst));
    EXPECT_EQ(ListSearch(nullptr, &item, kListFirst, nullptr), 0U);
    ListDestroy(nullptr);
}

} // namespace
