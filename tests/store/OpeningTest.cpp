/*
 * Opens the store over dictionary files that the tests place in its root directory, and checks
 * what the opening makes of them. The tests arrange the files first and then call Open(), since
 * dictionaries are read at that point. They cover two threads sharing one store, the listing of
 * dictionaries and their classes, and the message that names a malformed file.
 */
#include "tests/store/StoreTest.h"

#include <thread>

namespace {

using OpeningTest = ClosedStoreTest;

TEST_F(OpeningTest, EveryCallerSharesOneStoreWhileItIsOpen)
{
    const auto reopen = [] {
        // Both pointers go at the end of each pass, so the last release on one thread can meet an
        // opening on the other.
        for (int i = 0; i < 20; ++i) {
            zcsStartupOptions options;
            RefPtr<IzcsConfiguration> first;
            RefPtr<IzcsConfiguration> second;
            EXPECT_EQ(zcsGetConfiguration2(&options, first.Out()), S_OK);
            EXPECT_EQ(zcsGetConfiguration2(&options, second.Out()), S_OK);
            EXPECT_EQ(first.Get(), second.Get());
        }
    };
    const std::jthread other(reopen);
    reopen();
}

TEST_F(OpeningTest, TheDictionariesAndTheirClassesAreListed)
{
    m_Root.Install(SOURCE_ROOT "/platform/store/dictionaries/sample.json", "/c/ku-rt/system/dictionaries/sample.json");
    m_Root.Write("/c/ku-rt/system/dictionaries/notes.txt", "not a dictionary");
    ASSERT_EQ(Open(), S_OK);

    RefPtr<IzcsEnumDictionaryDependency> dependencies;
    ASSERT_EQ(Service<IzcsDictionaryDependencies>()->EnumDependencies(dependencies.Out()), S_OK);
    zcsDictionaryDependency records[3];
    u32 fetched = 0;
    // Asking for three records and getting S_FALSE shows that the list ends after two: notes.txt
    // in the same directory is passed over.
    EXPECT_EQ(dependencies->Next(3, records, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_THAT(records[0], testing::FieldsAre(Id(0xD1), 1, 0));
    EXPECT_THAT(records[1], testing::FieldsAre(Id(0xD2), 2, 7));

    RefPtr<IzcsEnumID> classIDs;
    EXPECT_EQ(Service<IzcsDictionaryMapping>()->EnumClassIDs(Id(0xD3), classIDs.Out()), ZCS_E_OBJECT_NOT_FOUND);
    ASSERT_EQ(Service<IzcsDictionaryMapping>()->EnumClassIDs(Id(0xD1), classIDs.Out()), S_OK);
    EXPECT_EQ(Drain(*classIDs), (Ids{0xC1, 0xC2}));
}

TEST_F(OpeningTest, AMalformedDictionaryIsNamedWithItsFault)
{
    const std::string good = m_Root.Read(kDictionary);
    const struct {
        std::string found;
        const char* replacement;
        const char* fault;
    } cases[] = {
        {"7,", "7", "parse error at line 5"},
        {R"("version")", R"("edition")", R"("version" is missing)"},
        {R"("version": 2,)", R"("revision": 1, "version": 2,)", R"("revision" appears twice)"},
        {R"("type": "i32"})", R"("type": "i32", "type": "u32"})", R"("type" appears twice)"},
        {"7,", "2147483648,", R"("revision": expected an integer)"},
        {"{000000D2-", "{D2-", R"("id": expected a GUID)"},
        {R"("type": "blob")", R"("type": "fast_reference")",
         R"(class Everything: "type": there is no type "fast_reference")"},
        {R"("id": 2,)", R"("id": 1,)", "attribute u32 repeats an ID or a name"},
        {R"("name": "u32")", R"("name": "i32")", "attribute i32 repeats an ID or a name"},
        {R"("type": "reference",)", R"("type": "guid",)", "has a child class and holds no references"},
        {R"("childClass": "{000000CB)", R"("childClass": "{000000EE)", "there is no child class {000000EE-"},
        {"{000000CA-", "{000000CB-", "class Node has the same ID as class Everything"},
    };
    for (const auto& [found, replacement, fault] : cases) {
        // Only the first match is replaced. If the dictionary no longer holds the searched text,
        // find gives npos and replace throws std::out_of_range, so an outdated case cannot pass
        // unnoticed.
        m_Root.Write(kDictionary, std::string(good).replace(good.find(found), found.size(), replacement));
        ExpectOpeningToFail(kDictionary, fault);
    }

    // A good opening here shows that the failed ones left nothing behind that blocks it. The store
    // is closed again before the copy is added, so that the next opening meets two files with one
    // ID.
    m_Root.Write(kDictionary, good);
    EXPECT_EQ(Open(), S_OK);
    Close();
    m_Root.Write("/c/ku-rt/system/dictionaries/copy.json", good);
    ExpectOpeningToFail("/c/ku-rt/system/dictionaries/copy.json", "has the same ID as");
}

} // namespace
