/*
 * Measures the glibc heap around a second raise of a very long group name, to show that the group
 * is found again under either letter case without another copy of its name.
 */
#include "platform/store/Groups.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace {

using zcsin::Groups;

std::size_t HeapInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

// A stamping user's group may be named by megabytes, and every write of it raises its number.
TEST(Groups, RaisingTheNumberOfAGroupThatHasOneCopiesNotItsNameWhicheverCaseTheCallerWrites)
{
    constexpr std::size_t kUnits = 4 << 20;
    const std::u16string lower(kUnits, u'g');
    const std::u16string upper(kUnits, u'G');
    Groups groups({});

    Groups::Raise first = groups.Raised(lower.c_str());
    EXPECT_EQ(first.Number(), 1u);
    EXPECT_EQ(first.ToWrite().folded, upper);
    groups.Keep(first);

    const std::size_t heapBefore = HeapInUse();
    Groups::Raise second = groups.Raised(upper.c_str());
    // One copy of the name takes 8 MiB, 4 Mi units of two bytes, so even a single copy breaks this
    // bound of 4 MiB.
    EXPECT_LT(HeapInUse() - heapBefore, kUnits);
    EXPECT_EQ(second.Number(), 2u);
    EXPECT_EQ(second.ToWrite().folded, upper);
    EXPECT_EQ(groups.ChangeNumber(lower.c_str()), 1u) << "a raise counts once it is kept";
    groups.Keep(second);

    EXPECT_EQ(groups.ChangeNumber(lower.c_str()), 2u);
    EXPECT_EQ(groups.ChangeNumber(u"gg"), 0u);
}

} // namespace
