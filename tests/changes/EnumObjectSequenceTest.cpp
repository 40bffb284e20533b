/*
 * Tests an enumerator of objects and the enumerator of IDs obtained from it, over the sequence
 * object 1, null, object 3. Both move the same cursor, so a test can advance one and read the
 * position through the other. Objects that Next hands out carry a reference, which the test must
 * release to satisfy ChangesTest.
 */
#include "source/Common/zcsEnumObjectSequence.h"

#include "tests/changes/ChangesTest.h"
#include "tests/support/Faults.h"

namespace {

class EnumObjectSequence : public ChangesTest {
protected:
    /// Over object 1, null and object 3.
    EnumObjectSequence()
    {
        ku::qlb::Vector<IzcsObject*> objects;
        objects.push_back(Object(1));
        objects.push_back(nullptr);
        objects.push_back(Object(3));
        m_Objects = MakeRef<CzcsEnumObjectSequence<ku::qlb::Vector<IzcsObject*>>>(objects);
        EXPECT_EQ(Query(m_Objects.Get(), m_IDs), S_OK);
    }

    // A count of 0 with a null buffer makes Next report how many elements remain, without moving
    // the cursor. The 99 shows that the answer was written.
    static u32 Left(IzcsEnumID& enumerator)
    {
        u32 left = 99;
        EXPECT_EQ(enumerator.Next(0, nullptr, &left), S_OK);
        return left;
    }

    RefPtr<IzcsEnumObject> m_Objects;
    RefPtr<IzcsEnumID> m_IDs;
};

TEST_F(EnumObjectSequence, ObjectsComeWithAReferenceUntilNoneIsLeft)
{
    // Filled with object 9, so that a null written by Next differs from a slot left untouched.
    IzcsObject* objects[2] = {Object(9), Object(9)};
    u32 fetched = 99;
    EXPECT_EQ(m_Objects->Next(2, objects, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    ASSERT_EQ(objects[0], Object(1));
    EXPECT_EQ(objects[1], nullptr);
    EXPECT_EQ(objects[0]->Release(), 1u);

    EXPECT_EQ(m_Objects->Next(2, objects, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    ASSERT_EQ(objects[0], Object(3));
    objects[0]->Release();

    EXPECT_EQ(m_Objects->Next(1, objects, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
}

TEST_F(EnumObjectSequence, IDsShareTheCursorAndAHugeCountCostsNothing)
{
    EXPECT_EQ(m_Objects->Skip(1), S_OK);
    std::vector ids{ID(9), ID(9)};
    u32 fetched = 99;
    // The buffer has two slots for a huge count, so Next may write only the two elements left. The
    // null object gives GUID_NULL.
    EXPECT_EQ(m_IDs->Next(0xFFFFFFFF, ids.data(), &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(ids, (std::vector{GUID_NULL, ID(3)}));
}

TEST_F(EnumObjectSequence, NextNeedsSomewhereToAnswer)
{
    zcsID id;
    u32 fetched = 99;
    EXPECT_EQ(m_Objects->Next(1, nullptr, &fetched), E_INVALIDARG);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(m_IDs->Next(1, nullptr, &fetched), E_INVALIDARG);
    EXPECT_EQ(m_IDs->Next(0, &id, nullptr), E_INVALIDARG);
    // The refused calls left the cursor at the start.
    EXPECT_EQ(Left(*m_IDs), 3u);
}

TEST_F(EnumObjectSequence, SkippingSucceedsOnlyWhileSomethingIsLeft)
{
    // Each row starts with two elements left. Skipping 1 leaves one and gives S_OK; skipping 2
    // reaches the end and gives S_FALSE, though both were there to skip. The largest count stops
    // at the end and does not wrap.
    for (const auto& [count, result, left] :
         {std::tuple{1u, S_OK, 1u}, {2u, S_FALSE, 0u}, {0xFFFFFFFFu, S_FALSE, 0u}}) {
        m_IDs->Reset();
        m_IDs->Skip(1);
        EXPECT_EQ(m_IDs->Skip(count), result);
        EXPECT_EQ(Left(*m_IDs), left);
    }
}

TEST_F(EnumObjectSequence, ACloneStartsAtTheCursorAndGoesItsOwnWay)
{
    m_IDs->Skip(2);
    RefPtr<IzcsEnumID> clone;
    ASSERT_EQ(m_IDs->Clone(clone.Out()), S_OK);
    EXPECT_EQ(Left(*clone), 1u);
    clone->Reset();
    // Resetting the clone did not move the original.
    EXPECT_EQ(Left(*m_IDs), 1u);
    EXPECT_EQ(m_IDs->Clone(nullptr), E_POINTER);

    const InjectedFault fault("source/Common/zcsEnumObjectSequence", 217);
    RefPtr<IzcsEnumObject> failed;
    EXPECT_EQ(m_Objects->Clone(failed.Out()), E_OUTOFMEMORY);
    EXPECT_TRUE(TakeLockdown());
}

} // namespace
