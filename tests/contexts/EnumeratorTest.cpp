/*
 * Runs queries through one client's context and reads the matches back in two ways: as one table
 * from `EnumObjects`, or page by page from an enumerator that hands out either whole records or
 * bare IDs. `QueryFor` builds the queries, and `Open`, `Next` and `NextIDs` drive the enumerators.
 * An enumerator moves on as it is read and shares its position with its clones. The store's log
 * shows which calls a request made and whether it ran under the user's lock.
 */
#include "tests/contexts/ContextTest.h"

#include <rpcHost.h>

#include <thread>

namespace {

using Numbers = std::vector<u32>;
using Enumerator = std::unique_ptr<CzcsRpcEnum>;

// The leading 1 is the version whose contents are read; `Everything` sends a 2 instead. With
// `combine` 0 an object must meet all the conditions, with 1 any of them is enough.
Bytes QueryFor(u32 classID, const std::vector<Bytes>& conditions, u32 combine = 0)
{
    Bytes bytes = U32(1) + GuidBytes(classID) + U32(0) + U32(combine) + U32(conditions.size());
    for (const Bytes& condition : conditions)
        Append(bytes, condition);
    return bytes;
}

/// The nodes after the fixture's three keep clear of the classes' IDs.
u32 NodeNumbered(u32 number)
{
    return number <= 3 ? number : 0x1000 + number;
}

// The length in front is 0x28, high byte first, and counts the 40 bytes after it, so a record
// takes 44. `number` is also the store's own number for the node, which holds while nodes are
// seeded in order, as `SeedUpTo` does.
Bytes Record(u32 number)
{
    return Hex("00000028") + GuidBytes(NodeNumbered(number)) + GuidBytes(kNode) + U32(number) + U32(0);
}

class ContextQueries : public ContextTest {
protected:
    // An unknown identity will do here, whereas `EnumObjects` refuses it.
    Enumerator Open(BOOL idsOnly, const Bytes& query = Everything(), BOOL secondForm = FALSE)
    {
        Enumerator enumerator;
        EXPECT_EQ(m_Context->Enum(kNobody, secondForm, idsOnly, query.size(), query.data(), enumerator), S_OK);
        return enumerator;
    }

    static Answer Next(CzcsRpcEnum& enumerator, u32 count)
    {
        return Ask([&](auto... reply) { return enumerator.Next(count, reply...); });
    }

    static Numbers NextIDs(CzcsRpcEnum& enumerator, u32 count, HRESULT expected)
    {
        std::vector<zcsID> ids(count);
        // Starts at 7 so that a call that leaves it alone is noticed: with a smaller `count`, `at`
        // throws below.
        u32 fetched = 7;
        EXPECT_EQ(enumerator.NextIDs(count, ids.data(), &fetched), expected);
        Numbers numbers;
        for (u32 i = 0; i < fetched; ++i)
            numbers.push_back(ids.at(i).Data1);
        return numbers;
    }

    void SeedUpTo(u32 last)
    {
        ClientList list;
        // The fixture already holds 1 to 3, so the store ends up with `last` nodes in all.
        for (u32 number = 4; number <= last; ++number)
            list.Add(NodeNumbered(number));
        m_Store.Seed(list);
    }
};

TEST_F(ContextQueries, EachKindOfConditionSelects)
{
    // Node 4 holds a value of each type, node 5 just the number 6. Both are of another class than
    // the fixture's nodes.
    m_Store.Seed(ClientList().Add(4, kEverything).Add(5, kEverything).Set(4, OneOfEachType()).Set(5, {I32Value(6)}));
    // A condition is an attribute number, a type byte and the value, here -2. A string has a flag
    // and its length in units before its text: with flag 1 "A" also finds "a", with 0 the case
    // must match.
    const Bytes minusTwo = Hex("01000000 01 FEFFFFFF");
    const Bytes six = Hex("01000000 01 06000000");
    const struct {
        const char* name;
        Bytes query;
        Numbers selected;
    } cases[] = {
        {"another version", U32(2), {1, 2, 3, 4, 5}},
        {"no class", QueryFor(0, {six}), {1, 2, 3, 4, 5}},
        {"class", QueryFor(kNode, {}), {1, 2, 3}},
        {"i32", QueryFor(kEverything, {six}), {5}},
        {"u32", QueryFor(kEverything, {Hex("02000000 02 FFFFFFFF")}), {4}},
        {"f64", QueryFor(kEverything, {Hex("03000000 03 000000000000F83F")}), {4}},
        {"string", QueryFor(kEverything, {Hex("04000000 04 01000000 02000000 4100 E900")}), {4}},
        {"exact string", QueryFor(kEverything, {Hex("04000000 04 00000000 02000000 6100 E900")}), {4}},
        {"exact string, other case", QueryFor(kEverything, {Hex("04000000 04 00000000 02000000 4100 E900")}), {}},
        {"guid", QueryFor(kEverything, {Hex("06000000 06 78563412 3412 7856 0102030405060708")}), {4}},
        {"a reference has no value", QueryFor(kEverything, {Hex("05000000 05"), six}), {5}},
        {"all", QueryFor(kEverything, {minusTwo, six}), {}},
        {"any", QueryFor(kEverything, {minusTwo, six}, 1), {4, 5}},
    };
    // Nine are asked for and at most five match, so the end is reached in every case.
    for (const auto& [name, query, selected] : cases)
        EXPECT_EQ(NextIDs(*Open(TRUE, query), 9, S_FALSE), selected) << name;
}

// 2,000 records of 44 bytes are more than a reply holds uncharged, while the budget has no room at all.
TEST_F(ContextQueries, APageThatWouldPassTheBudgetIsAnsweredBusyAndTheNextTryGetsTheSameRecords)
{
    SeedUpTo(2000);
    const Enumerator refused = Open(FALSE);
    ASSERT_TRUE(refused->Skip(5) == S_OK);
    const Enumerator fresh = Open(FALSE);
    ASSERT_TRUE(fresh->Skip(5) == S_OK);

    constexpr std::size_t kBudget = 256 * 1024;
    RpcHostSetRequestBudget(kBudget);
    ASSERT_TRUE(RpcHostTakeBudget(kBudget));
    // The refused page must not move the enumerator: 2,000 less the 5 skipped leaves 1,995, as
    // before the call.
    EXPECT_EQ(Next(*refused, 1990), Answer{ZCS_E_BUSY});
    EXPECT_EQ(refused->Left(), 1995u);
    RpcHostGiveBackBudget(kBudget);
    // The whole budget can be taken again, so the refused page left no charge behind.
    EXPECT_TRUE(RpcHostTakeBudget(kBudget));
    RpcHostGiveBackBudget(kBudget);
    RpcHostSetRequestBudget(std::size_t{256} * 1024 * 1024);

    const Answer page = Next(*refused, 1990);
    EXPECT_EQ(page.number, 1990u);
    EXPECT_EQ(Bytes(page.bytes.begin(), page.bytes.begin() + 44), Record(6));
    // The enumerator that was never refused gives the same page, so no record was lost or
    // repeated.
    EXPECT_EQ(page, Next(*fresh, 1990));
}

TEST_F(ContextQueries, AQueryThatIsCutShortOrOfAnUnknownClassIsRefused)
{
    const Bytes query =
        QueryFor(kEverything, {Hex("03000000 03 000000000000F83F"), Hex("04000000 04 01000000 01000000 4100"),
                               Hex("06000000 06") + Bytes(16)});
    // The query has 81 bytes, so this tries every length from 0 to 80, with cuts inside the
    // number, the string and the GUID.
    for (auto cut = query.begin(); cut != query.end(); ++cut)
        EXPECT_EQ(EnumObjects({query.begin(), cut}), Answer{E_FAIL}) << cut - query.begin();
    EXPECT_EQ(EnumObjects(QueryFor(0xCC, {})), Answer{ZCS_E_CLASS_NOT_FOUND});
    EXPECT_THAT(m_Log.Take(), testing::Each("query2"));
}

TEST_F(ContextQueries, TheSecondFormHasItsOwnOperations)
{
    Open(TRUE, QueryFor(kNode, {}), FALSE);
    Open(TRUE, QueryFor(kNode, {}), TRUE);
    // The store has run the queries although nothing was read from the enumerators: opening them
    // is enough.
    EXPECT_EQ(m_Log.Take(), (Calls{"query", "ids", "query2", "ids2"}));
}

TEST_F(ContextQueries, AllMatchesComeAsOneTableUnderTheUsersLock)
{
    GetObjects({2});
    // Node 2 is already held and comes as a bare ID: offset 0x28 with the top bit set. Its 16
    // bytes put node 3 at 0x38.
    EXPECT_EQ(EnumObjects(QueryFor(kNode, {})),
              (Answer{S_OK, Hex("00000000 28000080 38000000") + BareNode(1) + GuidBytes(2) + BareNode(3), 3}));
    // The query runs before the lock, the fetching under it. The fourth fetch is the one that
    // finds the end.
    EXPECT_EQ(m_Log.Take(), (Calls{"query2", "lock 70", "next 1", "next 1", "next 1", "next 1", "unlock 70"}));

    EXPECT_EQ(EnumObjects(QueryFor(kEverything, {})), Answer{S_FALSE});
    EXPECT_EQ(EnumObjects(Everything(), kNobody), Answer{E_FAIL});
    m_Store.busy = 2;
    // The same unknown user is now answered busy, so that gate comes before the look-up of the
    // user.
    EXPECT_EQ(EnumObjects(Everything(), kNobody), Answer{ZCS_E_BUSY});
}

TEST_F(ContextQueries, PagesCarryEveryObjectInFullBehindABigEndianLength)
{
    GetObjects({1});
    const Enumerator objects = Open(FALSE);
    // Node 1 is already held and still comes in full; a page makes no use of bare IDs.
    EXPECT_EQ(Next(*objects, 2), (Answer{S_OK, Record(1) + Record(2), 2}));
    EXPECT_EQ(Next(*objects, 10), (Answer{S_FALSE, Record(3), 1}));
    EXPECT_EQ(Next(*objects, 10), Answer{S_FALSE});
    // Node 3 was sent in a page alone, and that is enough for it to count as held.
    EXPECT_EQ(GetObjects({3}), (Answer{S_OK, Held(3)}));

    EXPECT_EQ(objects->Reset(), S_OK);
    EXPECT_EQ(objects->Skip(1), S_OK);
    EXPECT_EQ(Next(*objects, 1), (Answer{S_OK, Record(2), 1}));
}

TEST_F(ContextQueries, TheCountThatAClientAsksForSizesNothing)
{
    SeedUpTo(512);
    const Enumerator objects = Open(FALSE);
    const struct {
        u32 asked;
        u32 fetched;
        // The result is S_OK just when the full count was fetched, so 512 of 512 is S_OK and 512
        // of 513 is S_FALSE. At eight bytes apiece, 0x20000000 is the first count whose size,
        // 0x100000000, no longer fits in 32 bits.
        HRESULT result;
    } cases[] = {{257, 257, S_OK},           {512, 512, S_OK},           {513, 512, S_FALSE},
                 {0x1FFFFFFF, 512, S_FALSE}, {0x20000000, 512, S_FALSE}, {0xFFFFFFFF, 512, S_FALSE}};

    for (const auto& [asked, fetched, result] : cases) {
        Bytes page;
        for (u32 number = 1; number <= fetched; ++number)
            Append(page, Record(number));
        objects->Reset();
        EXPECT_TRUE(Next(*objects, asked) == (Answer{result, page, fetched})) << asked;
    }
    // However many are asked for, the store is asked for 256 or for one at a time.
    EXPECT_THAT(m_Log.Take(), testing::Each(testing::AnyOf("next 256", "next 1")));
}

TEST_F(ContextQueries, AskingForNoneOrForTheOtherKindFetchesNothing)
{
    const Enumerator objects = Open(FALSE);
    const Enumerator ids = Open(TRUE);
    // Drops what opening has logged, so the last check covers the four requests alone.
    m_Log.Take();
    EXPECT_EQ(Next(*objects, 0), Answer{S_OK});
    EXPECT_EQ(NextIDs(*ids, 0, S_OK), Numbers{});
    EXPECT_EQ(Next(*ids, 1), Answer{E_UNEXPECTED});
    EXPECT_EQ(NextIDs(*objects, 1, E_UNEXPECTED), Numbers{});
    EXPECT_EQ(m_Log.Take(), Calls{});
}

TEST_F(ContextQueries, AnObjectThatFailsToSaveFailsItsPageAndNothingOfItCountsAsSent)
{
    m_Store.standIn = &m_Odd;
    // The odd object's default save result becomes the answer, and the records of that page are
    // not sent.
    EXPECT_EQ(Next(*Open(FALSE), 9), Answer{E_ACCESSDENIED});
    EXPECT_EQ(GetObjects({1}), (Answer{S_OK, InFull(1)}));
}

TEST_F(ContextQueries, ClonesShareOneCursorAndTakeTurnsAtIt)
{
    constexpr u32 kObjects = 40;
    SeedUpTo(kObjects);
    std::atomic<int> inside = 0;
    m_Log.Before([&](const std::string&) {
        // A second thread inside a store call would make this 2.
        EXPECT_EQ(++inside, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // room for an overlap to show
        --inside;
        return S_OK;
    });

    for (const BOOL idsOnly : {FALSE, TRUE}) {
        Enumerator original = Open(idsOnly);
        Enumerator clone;
        ASSERT_EQ(original->Clone(clone), S_OK);

        std::atomic<u32> total = 0;
        const auto drain = [&](CzcsRpcEnum* enumerator) {
            zcsID id;
            u32 fetched = 0;
            // One object is fetched at a time, so the threads can alternate. Each stops at its
            // first result other than S_OK.
            while ((idsOnly ? enumerator->NextIDs(1, &id, &fetched) : Next(*enumerator, 1).result) == S_OK)
                ++total;
        };
        std::thread other(drain, clone.get());
        drain(original.get());
        other.join();
        // A cursor for each would give 80; 40 means that no object was handed out twice or left
        // out.
        EXPECT_EQ(total, kObjects);
    }
    // The hook refers to `inside`, which ends with this function, while the log lives on in the
    // fixture and may still be called as that is torn down.
    m_Log.Before({});
}

TEST_F(ContextQueries, OnlyAnEnumeratorOverIDsOutlivesItsContext)
{
    const Enumerator objects = Open(FALSE);
    const Enumerator ids = Open(TRUE);
    Enumerator clone;
    ASSERT_EQ(objects->Clone(clone), S_OK);
    m_Context.reset();

    // Objects are fetched through the context, so without it the enumerator and its clone both
    // answer that the connection is gone.
    EXPECT_EQ(Next(*objects, 1), Answer{ZCS_E_NO_CONNECTION});
    EXPECT_EQ(Next(*clone, 1), Answer{ZCS_E_NO_CONNECTION});
    EXPECT_EQ(objects->Skip(1), ZCS_E_NO_CONNECTION);
    EXPECT_EQ(objects->Reset(), ZCS_E_NO_CONNECTION);
    EXPECT_EQ(objects->Clone(clone), ZCS_E_NO_CONNECTION);

    EXPECT_EQ(ids->Skip(1), S_OK);
    // The skip still counts: after node 1 come 2 and 3.
    EXPECT_EQ(NextIDs(*ids, 2, S_OK), (Numbers{2, 3}));
}

} // namespace
