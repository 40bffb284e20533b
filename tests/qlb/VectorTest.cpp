/*
 * Tests how Vector allocates, how it treats arguments that lie in its own storage, and that a
 * failed growth changes nothing. It also covers the null results of Malloc and Realloc and the
 * deletion of a reference-counted object. FailingHeap makes a chosen allocation fail, so that each
 * step of a growth can be interrupted in turn.
 */
#include "ku/qlb/Vector.h"
#include "ku/qlb/Exception.h"
#include "ku/qlb/RefCountedThreadSafePolicy.h"
#include "tests/support/FailingHeap.h"
#include "tests/support/Throws.h"

#include <gmock/gmock.h>

using namespace ku::qlb;
using testing::ElementsAre;

namespace {

TEST(Vector, GrowsToTwicePlusOneAndOtherwiseAllocatesExactly)
{
    Vector<u32> numbers;
    EXPECT_EQ(Vector<u32>(numbers).begin(), nullptr);
    // A full vector grows to 2n + 1: 0, 1, 3, 7. A copy takes only what it needs, here 4.
    for (const u32 capacity : {1, 3, 3, 7}) {
        numbers.push_back(numbers.size());
        EXPECT_EQ(numbers.capacity(), capacity);
    }
    EXPECT_EQ(Vector<u32>(numbers).capacity(), 4U);

    numbers.reserve(5);
    numbers.resize(2, 9);
    EXPECT_EQ(numbers.capacity(), 7U);
    numbers.resize(4, 9);
    EXPECT_EQ(numbers.capacity(), 4U);
    numbers.reserve(10);
    EXPECT_THAT(numbers, ElementsAre(0, 1, 9, 9));
    // Clearing removes the elements but keeps the block for reuse.
    numbers.clear();
    EXPECT_EQ(numbers.capacity(), 10U);
}

TEST(Vector, AddsItsOwnElementsAndClosesTheGapOfErasedOnes)
{
    Vector<std::string> texts;
    const std::string first(40, 'a');
    texts.push_back(first);
    // The vector is full, so its block moves while the argument still refers to the old one. The
    // element must be copied before that block is released; the append and the resize below pass
    // their own elements too.
    texts.push_back(texts[0]);
    texts.push_back("b");
    texts.append(texts.begin() + 1, 2);
    texts.resize(6, texts[2]);
    EXPECT_THAT(texts, ElementsAre(first, first, "b", first, "b", "b"));

    EXPECT_EQ(texts.erase(texts.begin() + 1), texts.begin() + 1);
    // The first two and the last element remain of five. The empty range after it erases nothing,
    // and pop_back then leaves two.
    texts.erase(texts.begin() + 2, texts.begin() + 4);
    texts.erase(texts.begin(), texts.begin());
    texts.pop_back();
    EXPECT_THAT(texts, ElementsAre(first, "b"));
}

TEST(Vector, StaysAsItWasWhenGrowingFails)
{
    Vector<String> texts;
    for (const char16_t* text : {u"a", u"b", u"c"})
        texts.push_back(text);
    // At four bytes or more an element, 0x40000000 elements need at least 2^32 bytes, more than a
    // 32-bit size can hold.
    EXPECT_THROW_AT(texts.reserve(0x40000000), exception::OutOfRange, "ku/qlb/SafeInteger:163");

    // One allocation for the block, and one for each of the four strings in it.
    for (int successes = 0; successes < 5; ++successes) {
        // The vector is full at 3, so the push has to build a new block. The old one must stay
        // intact until the last copy has succeeded, wherever the failure falls.
        EXPECT_THROW((FailingHeap{successes}, texts.push_back(texts[0])), std::bad_alloc);
        EXPECT_THAT(texts, ElementsAre(u"a", u"b", u"c"));
        EXPECT_EQ(texts.capacity(), 3U);
    }
}

TEST(Memory, ANullResultThrowsUnlessABlockWasShrunkToNothing)
{
    // The compiler would drop an allocation whose block nobody can see.
    void* volatile block = nullptr;
    EXPECT_THROW(const FailingHeap heap; block = Malloc(0), std::bad_alloc);
    // The assignment above never completed, so the block is still null here; a null result is
    // accepted when the size asked for is 0.
    EXPECT_NO_THROW(const FailingHeap heap; block = Realloc(block, 0));
    EXPECT_EQ(block, nullptr);
}

TEST(RefCountedThreadSafePolicy, DeletesWithTheLastReference)
{
    struct Shared : RefCountedThreadSafePolicy {
        // The token dies with the object, so the weak pointer reveals the deletion without
        // touching freed memory.
        std::shared_ptr<int> token = std::make_shared<int>();
    };
    Shared* volatile shared = new Shared;
    const std::weak_ptr<int> token = shared->token;
    // A new object starts with no references, so two increments need two decrements, and the
    // second deletes it.
    shared->increment();
    shared->increment();
    shared->decrement();
    ASSERT_FALSE(token.expired());
    shared->decrement();
    EXPECT_TRUE(token.expired());
}

} // namespace
