/*
 * Makes chosen allocations fail while a change list is being recorded into, merged, applied,
 * loaded or compacted, and checks what is left afterwards. A Site names the place of the failure,
 * and ExpectFailure arms it, runs one operation, and checks the result, the report on stderr and
 * the lockdown. The tests then compare the list, or the calls that a target received, with the
 * state that a failure is allowed to leave.
 */
#include "tests/changes/ChangesTest.h"

#include "tests/support/Faults.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

struct Site {
    const char* file;
    int number;
    // How often the site is passed before it fails; 1 lets the first allocation there succeed and
    // fails the second.
    int skip = 0;
};

constexpr const char* kList = "zcsChangeList";
constexpr const char* kModify = "zcsModifyObjectChange";
constexpr const char* kStrings = "zcsDuplicateString2";

class ChangesOutOfMemory : public ChangesTest {
protected:
    /// Expects the operation to fail at the site, and to report it under a signature that contains `reporter`.
    static void ExpectFailure(const Site& site, const std::string& reporter, const std::function<HRESULT()>& operation)
    {
        // The fault lasts until the end of this scope, so the operation must do its work when it
        // is called here and not while it is being prepared.
        const InjectedFault fault(std::string("source/Common/") + site.file, site.number, site.skip);
        testing::internal::CaptureStderr();
        const HRESULT result = operation();
        EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr(reporter)) << site.number;
        EXPECT_EQ(result, E_OUTOFMEMORY) << site.number;
        EXPECT_TRUE(TakeLockdown()) << site.number;
    }
};

TEST_F(ChangesOutOfMemory, AFailedOperationLeavesTheListAsItWas)
{
    const List list = FullList();
    const List adding = ListAdding(20);
    const List removing = NewList();
    removing->AppendRemoveObject(Object(20));
    // FullList already modifies attribute 1 of object 5, but not 8 and 9. Merging into object 5
    // therefore mixes an overwritten attribute with new ones, while object 20 needs a whole new
    // record.
    const auto modifying = [&](u32 number) {
        List other = NewList();
        for (const zcsAttributeID attribute : {1, 8, 9})
            other->AppendModifyObject(Object(number), attribute, nullptr, Value(u"merged"), FALSE);
        return other;
    };
    const List modifyingHeld = modifying(5);
    const List modifyingOther = modifying(20);

    const auto modify = [&](u32 number, zcsAttributeID attribute) {
        // The number and the attribute are copied because they are parameters that are gone when
        // the operation runs; the list is a local of the test and may be referred to.
        return [&, number, attribute] {
            return list->AppendModifyObject(Object(number), attribute, Value(u"old"), Value(u"new"), FALSE);
        };
    };
    // The other list is held by reference, so it must be a named one that outlives the table. A
    // temporary would be destroyed before the merge runs.
    const auto merge = [&](const List& other) { return [&] { return list->MergeChanges(other.Get()); }; };
    const std::vector<Site> addValueSites{{kModify, 230}, {kModify, 241}, {kModify, 253}};
    AllocPtr<WCHAR> name;
    RefPtr<IzcsEnumObject> dirty;
    RefPtr<IzcsChangeList> followOn;

    // All cases share one list, which works only because each failure must leave it unchanged. A
    // new attribute, modify(5, 9), is failed at its first and its second string copy, for the old
    // and the new value; modify(5, 2) has one copy to fail, as a held attribute keeps its old
    // value. The merge that skips four copies fails late, when earlier attributes have to be taken
    // back.
    const struct {
        const char* reporter;
        std::vector<Site> sites;
        std::function<HRESULT()> operation;
    } cases[] = {
        {"::AppendAddObject(", {{kList, 171}, {kList, 176}}, [&] { return list->AppendAddObject(Object(2), TRUE); }},
        {"::AppendAddChildObject(",
         {{kList, 209}, {kList, 212}},
         [&] { return list->AppendAddChildObject(Object(1), Object(20), 0, nullptr); }},
        {"::AppendRemoveObject(", {{kList, 241}, {kList, 246}}, [&] { return list->AppendRemoveObject(Object(20)); }},
        {"::AppendRemoveObjectID(",
         {{kList, 274}, {kList, 277}},
         [&] { return list->AppendRemoveObjectID(ID(20), ID(12)); }},
        {"::AppendModifyObject(", {{kList, 318}, {kList, 322}}, modify(20, 1)},
        {"::AddValue(", addValueSites, modify(20, 1)},
        {"::AddValue(", addValueSites, modify(5, 9)},
        {"zcsCopyValue(", {{kStrings, 19}, {kStrings, 19, 1}}, modify(5, 9)},
        {"zcsCopyValue(", {{kStrings, 19}}, modify(5, 2)},
        {"::AppendChanges(", {{kList, 353}, {kList, 355}}, [&] { return list->AppendChanges(adding.Get()); }},
        {"::NotifyAddObjectChange(", {{kList, 1127}, {kList, 1131}}, merge(adding)},
        {"::NotifyRemoveObjectChange(", {{kList, 1165}, {kList, 1169}}, merge(removing)},
        {"::NotifyModifyObjectChange(", {{kList, 1209}, {kList, 1216}}, merge(modifyingOther)},
        {"zcsCopyValue(", {{kStrings, 19}, {kStrings, 19, 4}}, merge(modifyingHeld)},
        {"::CascadeChanges(",
         {{kList, 431}, {kList, 439}, {kList, 451}},
         [&] { return list->CascadeChanges(nullptr, followOn.Out()); }},
        {"::EnumDirtyObjects(",
         {{kList, 578}, {kList, 583}, {kList, 599}, {kList, 611}},
         [&] { return list->EnumDirtyObjects(dirty.Out()); }},
        {"::GetGroupName(", {{kList, 833}}, [&] { return list->GetGroupName(name.Out()); }},
    };
    const Lines before = Contents(list);
    for (const auto& test : cases) {
        for (const Site& site : test.sites) {
            ExpectFailure(site, test.reporter, test.operation);
            EXPECT_EQ(Contents(list), before) << site.number;
        }
    }
    // One merge that succeeds shows that the failures have not left the list unusable.
    EXPECT_EQ(list->MergeChanges(adding.Get()), S_OK);
}

TEST_F(ChangesOutOfMemory, ApplyingAlsoRevertsTheRecordJustApplied)
{
    const List list = FullList();
    Journal target;
    const auto apply = [&] { return list->ApplyChanges(&target); };
    const auto lastLines = [&] { return Lines(target.lines.end() - 3, target.lines.end()); };

    // The second record has been carried out when the allocation fails, so its undo must come too:
    // add 2 is undone first, then add 1.
    ExpectFailure({kList, 1299, 1}, "::ApplyChanges(const std::map<", apply);
    EXPECT_EQ(lastLines(), (Lines{"undo add 2 flag 0", "undo add 1 flag 1", "end failed"}));
    // The same holds for nested lists: 109 has been applied when the failure comes, and its
    // addition of 9 is undone before the addition of 8 in 108.
    ExpectFailure({kList, 1341, 1}, "::ApplyChanges(const std::list<", apply);
    EXPECT_EQ(lastLines(), (Lines{"undo add 9 flag 0", "undo add 8 flag 0", "end failed"}));
}

TEST_F(ChangesOutOfMemory, LoadingTakesBackWhatItsSectionHadGained)
{
    const List sent = FullList();
    sent->AppendAddChildObject(Object(1), Object(30), 0, nullptr);
    const Bytes bytes = Saved(sent);

    const struct {
        Site site;
        const char* reporter;
        // The last line of the list after the failure. Where a section fails, the ones before it
        // stay whole, so a failure among the modifications ends at child 30. Where a record fails
        // in its own Load, the record may stay without its contents: child 3 lacks its path, and
        // the modification of 5 its attributes.
        const char* lastKept;
    } cases[] = {
        {{kList, 1554}, "::LoadChanges(std::map<", "add 2 class 12 flag 0"},
        {{kList, 1572}, "::LoadChanges(std::map<", "child 30 of 1"},
        {{kList, 1563}, "::LoadChanges(std::map<", "modify 5 class 12 1=->51 2=->text"},
        {{kList, 1636}, "::LoadChanges(std::list<", "remove 7 class 12"},
        {{"zcsAddChildObjectChange", 188}, "CzcsAddChildObjectChange::Load(", "child 3 of 1"},
        {{kModify, 478}, "CzcsModifyObjectChange::Load(", "modify 5 class 12 "},
        {{"zcsCompositeChange", 128}, "CzcsCompositeChange::Load(", "remove 7 class 12"},
    };
    for (const auto& test : cases) {
        const List list = NewList();
        ExpectFailure(test.site, test.reporter, [&] { return Load(list, bytes); });
        EXPECT_EQ(Contents(list).back(), test.lastKept);
    }

    // A record that the list held before the load is not taken back, but it has already been
    // overwritten: the flag of object 1 has gone from 0 to 1. The loaded addition of 2 is gone.
    const List holding = ListAdding(1);
    ExpectFailure({kList, 1545}, "::LoadChanges(std::map<", [&] { return Load(holding, bytes); });
    EXPECT_EQ(Contents(holding), Lines{"add 1 class 12 flag 1"});
}

TEST_F(ChangesOutOfMemory, CompactingKeepsAListThatItCouldNotMerge)
{
    for (const int skip : {0, 1}) {
        const List envelope = NewList(0, kEnvelopeSource);
        envelope->AppendChanges(ListAdding(1).Get());
        envelope->AppendChanges(ListAdding(2).Get());

        const InjectedFault fault("source/Common/zcsChangeList", 1127, skip);
        EXPECT_EQ(envelope->Compact(), S_FALSE);
        EXPECT_TRUE(TakeLockdown());
        // A merge may stop halfway, so the test does not fix how the lists are nested afterwards,
        // only that neither addition is lost.
        EXPECT_THAT(Contents(envelope), testing::IsSupersetOf({"add 1 class 12 flag 0", "add 2 class 12 flag 0"}));
    }
}

} // namespace
