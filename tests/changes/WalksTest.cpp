/*
 * Checks the walks that play a change list to somebody else: applying, reverting, notifying,
 * dumping and cascading. A Journal writes down each call as a line and can be told to answer calls
 * with a given result, so the tests compare whole sequences of lines. Applying also stores results
 * in the records, and a later notification or dump depends on them, so the order of the walks
 * matters. Each walk has its own rule for what a failure stops and what it undoes.
 */
#include "tests/changes/ChangesTest.h"

#include <span>
#include <sstream>

namespace {

using ChangeWalks = ChangesTest;

// What a target sees when FullList is applied: additions, children, modifications and removals,
// then the nested lists, each within its own begin and end. Other tests take the first lines of
// this as their expectation.
const Lines kApplied{"begin",
                     "add 1 class 12 flag 1",
                     "add 2 class 12 flag 0",
                     "child 3 of 1/7:-1/8:2",
                     "modify 4 class 12 1=40>41",
                     "modify 5 class 12 1=50>51 2=->text",
                     "remove 6 class 12",
                     "remove 7 class 12",
                     "begin",
                     "add 8 class 12 flag 0",
                     "end",
                     "begin",
                     "add 9 class 12 flag 0",
                     "end",
                     "end"};

/// Writes down what it is handed, and answers with a list that removes the object numbered like the source.
struct Cascader : Uncounted<IzcsChangeCascader> {
    Lines lines;
    // These two fields pick a list by the number of its source. At 0 they pick none only as long
    // as no list with source 0 reaches the cascader.
    u32 failsFor = 0;
    u32 handsNothingFor = 0;

    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }

    HRESULT Cascade(_zcsChangeSource source, u32 addedCount, IzcsObject** added, u32 removedCount, IzcsObject** removed,
                    u32 modifiedCount, zcsModification* modified, IzcsChangeList** followOn) override
    {
        // An empty group must come as a null pointer with a count of zero, and any other as a real
        // array.
        EXPECT_EQ(added == nullptr, addedCount == 0);
        EXPECT_EQ(removed == nullptr, removedCount == 0);
        EXPECT_EQ(modified == nullptr, modifiedCount == 0);

        std::ostringstream line;
        line << source.id.Data1 << ":";
        for (IzcsObject* object : std::span(added, addedCount))
            line << " +" << IDOf(*object).Data1;
        for (IzcsObject* object : std::span(removed, removedCount))
            line << " -" << IDOf(*object).Data1;
        for (const zcsModification& change : std::span(modified, modifiedCount)) {
            // The count covers all attributes, but only the first is written out, so 5(2).1=51
            // stands for two attributes of which 1 is shown.
            line << " " << IDOf(*change.object).Data1 << "(" << change.count << ")." << change.attributes[0] << "="
                 << change.newValues[0].i32Value;
        }
        lines.push_back(line.str());

        if (source.id.Data1 == failsFor)
            return E_ACCESSDENIED;
        if (source.id.Data1 != handsNothingFor) {
            *followOn = MakeRef<CzcsChangeList>(kBroadcastSource, GUID_NULL, nullptr).Detach();
            (*followOn)->AppendRemoveObjectID(source.id, ID(12));
        }
        return S_OK;
    }
};

TEST_F(ChangeWalks, ACleanListIsPlayedToNobodyButADumper)
{
    Journal journal;
    Cascader cascader;
    RefPtr<IzcsChangeList> followOn;
    const List list = NewList();
    EXPECT_EQ(list->ApplyChanges(&journal), S_FALSE);
    EXPECT_EQ(list->RevertChanges(&journal), S_FALSE);
    EXPECT_EQ(list->NotifyChanges(&journal), S_FALSE);
    EXPECT_EQ(list->CascadeChanges(&cascader, followOn.Out()), S_FALSE);
    EXPECT_EQ(list->DumpChanges(&journal), S_OK);
    EXPECT_EQ(journal.lines, (Lines{"begin", "end"}));
    EXPECT_EQ(cascader.lines, Lines{});
}

TEST_F(ChangeWalks, ApplyingGoesBySectionAndTheTargetHasTheLastWord)
{
    Journal target;
    EXPECT_EQ(FullList()->ApplyChanges(&target), S_OK);
    EXPECT_EQ(target.lines, kApplied);

    // The addition fails, but the target's answer to the closing call replaces that error as the
    // result of the whole walk.
    target.answers = {{"add", E_FAIL}, {"end", S_FALSE}};
    EXPECT_EQ(FullList()->ApplyChanges(&target), S_FALSE);
}

TEST_F(ChangeWalks, AFailureRollsBackItsOwnSectionOnly)
{
    const struct {
        const char* failing;
        HRESULT result;
        // How many lines of kApplied come before the failure, counting the failing one.
        int linesUpToIt;
        // Only records done earlier in the failing section are undone, so when child 3 fails, the
        // additions stay. A refused begin gets no end. ZCS_E_NO_ROLLBACK suppresses the undoing in
        // the section where it arises: when add 9 answers with it, list 109 simply ends, but the
        // list around it still undoes 108, which it had already applied.
        Lines afterwards;
    } cases[] = {
        {"begin", E_FAIL, 1, {}},
        {"add 2", E_FAIL, 3, {"undo add 1 flag 1", "end failed"}},
        {"child 3", E_FAIL, 4, {"end failed"}},
        {"modify 5", E_INVALIDARG, 6, {"undo modify 4 1=40", "end failed"}},
        {"remove 7", E_FAIL, 8, {"undo remove 6", "end failed"}},
        {"remove 7", ZCS_E_NO_ROLLBACK, 8, {"end failed"}},
        {"add 9", ZCS_E_NO_ROLLBACK, 13, {"end failed", "undo add 8 flag 0", "end failed"}},
    };
    for (const auto& test : cases) {
        Journal target;
        target.answers[test.failing] = test.result;
        EXPECT_EQ(FullList()->ApplyChanges(&target), test.result) << test.failing;

        Lines expected(kApplied.begin(), kApplied.begin() + test.linesUpToIt);
        expected.insert(expected.end(), test.afterwards.begin(), test.afterwards.end());
        EXPECT_EQ(target.lines, expected);
    }
}

TEST_F(ChangeWalks, ATargetMayLearnThatAModifiedObjectIsAboutToGo)
{
    const List list = NewList();
    list->AppendModifyObject(Object(1), 1, nullptr, Value(0), FALSE);
    list->AppendModifyObject(Object(2), 1, nullptr, Value(0), FALSE);
    list->AppendRemoveObject(Object(2));

    Journal target;
    target.offersOptionalInterfaces = true;
    list->ApplyChanges(&target);
    // The same list removes object 2 later on, so its modification is announced as doomed, while
    // object 1 is staying.
    EXPECT_EQ(target.lines,
              (Lines{"begin", "modify 1 class 12 staying", "modify 2 class 12 doomed", "remove 2 class 12", "end"}));
}

TEST_F(ChangeWalks, ALoadedRecordKeepsWhatItsTargetStoresInIt)
{
    // Acts as a target that finds the object and reports an old value and an out value. The using
    // declaration keeps the base class's functions of the same name from being hidden by the
    // override.
    struct Store : Journal {
        IzcsObject* found = nullptr;

        using Journal::DoModifyObjectChange;
        HRESULT DoModifyObjectChange(zcsID, zcsID, u32 count, const zcsAttributeID*, const _zcsValue*,
                                     _zcsValue* oldValues, u32* outValue, IzcsObject** object) override
        {
            *object = zcsAddRef(found);
            *outValue = 77;
            // Only the last old value is filled in, so attribute 1 shows none in the dump and
            // attribute 2 shows "before".
            return zcsCopyValue(Value(u"before"), &oldValues[count - 1]);
        }
    } store;
    store.found = Object(1);

    const List sent = NewList();
    sent->AppendModifyObject(Object(1), 1, Value(0), Value(1), FALSE);
    sent->AppendModifyObject(Object(1), 2, Value(0), Value(2), FALSE);
    const List list = NewList();
    ASSERT_EQ(Load(list, Saved(sent)), S_OK);

    Journal journal;
    // A freshly loaded record knows only IDs, so there is no object to report yet. After the apply
    // has stored one, the same call reports the modification.
    list->NotifyChanges(&journal);
    list->ApplyChanges(&store);
    list->NotifyChanges(&journal);
    list->DumpChanges(&journal);
    EXPECT_EQ(journal.lines, (Lines{"from 0", "over 0", "from 0", "modified 1 1=1 2=2", "over 0", "begin",
                                    "modify 1 class 12 1=->1 2=before>2 out 77 from 0 last 0", "end"}));
}

TEST_F(ChangeWalks, RevertingGoesBackwardsUpToTheFirstFailure)
{
    // The exact reverse of applying, nested lists first. The child addition has no undo line.
    Lines reverted{"undo add 9 flag 0",      "undo add 8 flag 0",  "undo remove 7",     "undo remove 6",
                   "undo modify 5 1=50 2=-", "undo modify 4 1=40", "undo add 2 flag 0", "undo add 1 flag 1"};
    Journal target;
    EXPECT_EQ(FullList()->RevertChanges(&target), S_OK);
    EXPECT_EQ(target.lines, reverted);

    const List list = FullList();
    // This replaces the removal of object 6 by one that knows only its ID, and reverting that one
    // fails. Three lines have been written by then, and the modifications and additions are left
    // alone.
    list->AppendRemoveObjectID(ID(6), ID(12));
    target.lines.clear();
    reverted.resize(3);
    EXPECT_EQ(list->RevertChanges(&target), E_FAIL);
    EXPECT_EQ(target.lines, reverted);
}

TEST_F(ChangeWalks, ASinksFailureEndsOnlyItsOwnSection)
{
    Journal sink;
    // The failures of "from" and "over" change nothing. The one of "added 1" skips "added 2", but
    // the children come next as usual, and the walk as a whole still succeeds.
    sink.answers = {{"from", E_FAIL}, {"added 1", E_FAIL}, {"over", E_FAIL}};
    EXPECT_EQ(FullList()->NotifyChanges(&sink), S_OK);
    EXPECT_EQ(sink.lines,
              (Lines{"from 100", "added 1", "added child 3", "modified 4 1=41", "modified 5 1=51 2=text", "removed 6",
                     "removed 7", "from 108", "added 8", "over 108", "from 109", "added 9", "over 109", "over 100"}));
}

TEST_F(ChangeWalks, OnlyWhatWasCarriedOutAsGivenIsReported)
{
    const List list = ListAdding(1);
    list->AppendAddChildObject(Object(1), Object(2), 0, nullptr);
    list->AppendModifyObject(Object(3), 1, nullptr, Value(0), FALSE);
    list->AppendModifyObject(Object(4), 1, nullptr, Value(0), /*silent=*/TRUE);
    list->AppendRemoveObject(Object(5));
    list->AppendRemoveObjectID(ID(6), ID(12));
    list->AppendRemoveObjectID(ID(7), ID(12));

    Journal target;
    for (const char* line : {"add", "child", "modify 3", "remove 5", "remove 7"})
        target.answers[line] = S_FALSE;
    // Applying has to come first, because each record remembers the target's answer for the
    // notifications below.
    list->ApplyChanges(&target);

    Journal sink;
    list->NotifyChanges(&sink);
    sink.offersOptionalInterfaces = true;
    list->NotifyChanges(&sink);
    // S_FALSE keeps the addition, the child, the modification of 3 and the removal of 5 from being
    // reported, and the silent flag keeps back the modification of 4. Of the removals by ID, only
    // 7, which was answered with S_FALSE, is reported, and only once the sink offers its optional
    // interfaces.
    EXPECT_EQ(sink.lines, (Lines{"from 0", "over 0", "from 0", "removed ID 7 class 12", "over 0"}));
}

TEST_F(ChangeWalks, ADumpLeavesChildrenOutAndEndsAtTheFirstFailure)
{
    Journal dumper;
    dumper.answers["add 8"] = E_FAIL;
    EXPECT_EQ(FullList()->DumpChanges(&dumper), E_FAIL);
    // Both open lists are still closed, the inner one first, and list 109 is never reached.
    // Records name the source of the list that holds them, so add 8 comes from 108.
    EXPECT_EQ(dumper.lines, (Lines{"begin", "add 1 class 12 from 100 last 0", "add 2 class 12 from 100 last 0",
                                   "modify 4 class 12 1=40>41 out -1 from 100 last 0",
                                   "modify 5 class 12 1=50>51 2=->text out -1 from 100 last 0",
                                   "remove 6 class 12 from 100 last 0", "remove 7 class 12 from 100 last 0", "begin",
                                   "add 8 class 12 from 108 last 0", "end failed", "end failed"}));
}

TEST_F(ChangeWalks, ACascadeGathersTheFollowOnChangesOfNestedLists)
{
    Cascader cascader;
    cascader.handsNothingFor = 108;
    RefPtr<IzcsChangeList> followOn;
    ASSERT_EQ(FullList()->CascadeChanges(&cascader, followOn.Out()), S_OK);
    // Each list is cascaded separately under its own source. Child 3 is not handed over with the
    // additions.
    EXPECT_EQ(cascader.lines, (Lines{"100: +1 +2 -6 -7 4(1).1=41 5(2).1=51", "108: +8", "109: +9"}));

    Journal target;
    followOn->ApplyChanges(&target);
    // The follow-on list for 100 is the outer one and takes in the one for 109. List 108 got none,
    // which is allowed for a nested list.
    EXPECT_EQ(target.lines, (Lines{"begin", "remove 100 class 12", "begin", "remove 109 class 12", "end", "end"}));

    cascader.handsNothingFor = 100;
    // The outermost list does need a follow-on list, as the others are gathered in it.
    EXPECT_EQ(FullList()->CascadeChanges(&cascader, followOn.Out()), E_UNEXPECTED);
    // List 100 still gets nothing, so this also shows that the error of a nested list is reported
    // rather than E_UNEXPECTED.
    cascader.failsFor = 108;
    EXPECT_EQ(FullList()->CascadeChanges(&cascader, followOn.Out()), E_ACCESSDENIED);
}

} // namespace
