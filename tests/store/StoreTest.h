/*
 * Fixtures that open a store inside a temporary target file system, commit client lists to it and
 * read back what it holds. Open fills m_Store, and Commit hands over a loaded list and keeps the
 * store's answering list in m_Changes. The readers then query the store through its interfaces and
 * reduce objects to plain numbers or saved bytes that a test can compare. They use m_Store
 * unchecked, so opening must have succeeded first: ClosedStoreTest leaves that to the test, while
 * StoreTest does it in SetUp.
 */
#pragma once

#include "source/Common/zcsAlloc.h"
#include "source/Common/zcsStoreServices.h"
#include "source/Servers/stub2/zcs3.h"
#include "tests/support/ClientList.h"
#include "tests/support/TempRoot.h"

#include <gmock/gmock.h>

#include <map>

using Ids = std::vector<u32>;

// What the store keeps for its one expert.
constexpr zcsID kHostClass = zcsGuid("{7A1C5E40-52B6-4D0B-9C37-E1F08A6D4B01}");
// The three host IDs differ only in their last digits, so NumberOf and Drain, which keep just
// Data1, give the same number for all of them.
constexpr zcsID kHostExpert = zcsGuid("{7A1C5E40-52B6-4D0B-9C37-E1F08A6D4B02}");
constexpr zcsID kHostObject = zcsGuid("{7A1C5E40-52B6-4D0B-9C37-E1F08A6D4B03}");

// A failed query is recorded as a test failure but does not stop the test, so the caller goes on
// with whatever the query left in the answer.
template <typename I>
RefPtr<I> As(IUnknown* object)
{
    RefPtr<I> answer;
    EXPECT_EQ(Query(object, answer), S_OK);
    return answer;
}

// A null object gives 0, because the ID starts out zeroed. Children relies on this to show an
// empty slot in a reference array.
inline u32 NumberOf(IzcsObject* object)
{
    zcsID id{};
    if (object)
        object->GetID(&id);
    return id.Data1;
}

/// A root with the module and the dictionary of all types. The store is not open yet.
class ClosedStoreTest : public testing::Test {
protected:
    static constexpr const char* kDictionary = "/c/ku-rt/system/dictionaries/all-types.json";
    static constexpr const char* kDatabase = "/c/ku-rt/system/zcsin.db";

    ClosedStoreTest()
    {
        // The link's folder must exist already; the constructor of m_Root has created it.
        std::filesystem::create_symlink(MODULE_zcsin, m_Root.Host("/c/ku-rt/system/zcsin.out"));
        m_Root.Install(SOURCE_ROOT "/tests/support/all-types.json", kDictionary);
    }

    HRESULT Open()
    {
        zcsStartupOptions options;
        return zcsGetConfiguration2(&options, m_Store.Out());
    }

    // Drops the list before the store, the same order in which the members are destroyed.
    void Close()
    {
        m_Changes.Reset();
        m_Store.Reset();
    }

    /// Expects one line that names the file and the fault, and every file left as it was.
    void ExpectOpeningToFail(const std::string& file, const std::string& fault)
    {
        // Taken before the attempt, so that a file created, removed or rewritten by the failed
        // opening shows up in the comparison.
        const auto before = Files();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Open(), E_FAIL);
        const std::string trace = testing::internal::GetCapturedStderr();
        EXPECT_THAT(trace, testing::HasSubstr(" ! " + m_Root.Host(file).string() + ": "));
        EXPECT_THAT(trace, testing::HasSubstr(fault));
        EXPECT_EQ(std::ranges::count(trace, '\n'), 1) << trace;
        EXPECT_TRUE(Files() == before) << fault;
    }

    template <typename I>
    RefPtr<I> Service() const
    {
        return As<I>(m_Store.Get());
    }

    HRESULT Commit(const ClientList& list)
    {
        return Service<IzcsAtomicCommit>()->Commit(list.Loaded().Get(), m_Changes.Out());
    }

    /// Null when there is none.
    RefPtr<IzcsObject> Object(u32 number) const
    {
        const zcsID id = Id(number);
        RefPtr<IzcsObject> object;
        m_Store->GetObject(&id, object.Out());
        return object;
    }

    static Bytes Form(const RefPtr<IzcsObject>& object) { return SavedForm(*As<IzcsPersistStream>(object.Get())); }

    /// The persisted forms of all objects.
    std::vector<Bytes> Everything() const
    {
        RefPtr<IzcsEnumObject> objects;
        EXPECT_EQ(Service<IzcsFastStorage>()->EnumObjects(nullptr, objects.Out()), S_OK);
        std::vector<Bytes> forms;
        for (RefPtr<IzcsObject> object; objects->Next(1, object.Out(), nullptr) == S_OK;)
            forms.push_back(Form(object));
        return forms;
    }

    // Lists the Data1 of each matching ID, in the order in which the store enumerates them.
    Ids Select(IzcsQuery* query = nullptr) const
    {
        RefPtr<IzcsEnumID> ids;
        EXPECT_EQ(m_Store->EnumObjectIDs(query, ids.Out()), S_OK);
        return Drain(*ids);
    }

    static Ids Drain(IzcsEnumID& ids)
    {
        Ids numbers;
        for (zcsID id; ids.Next(1, &id, nullptr) == S_OK;)
            numbers.push_back(id.Data1);
        return numbers;
    }

    // Asks twice: first with no room, to learn the count, then with an array of that size.
    Ids Children(u32 parent, u32 classID = 0) const
    {
        const auto object = As<IzcsFastObject>(Object(parent).Get());
        u32 count = 0;
        EXPECT_EQ(object->GetReferencesOfClass(kChildren, 0, Id(classID), nullptr, &count), S_OK);
        std::vector<RefPtr<IzcsObject>> children(count);
        // The guard keeps children[0] from being touched in an empty vector. The call fills the
        // whole array through the address of its first element, which works only while a RefPtr is
        // laid out as a bare pointer.
        if (count > 0)
            object->GetReferencesOfClass(kChildren, count, Id(classID), children[0].Out(), &count);
        Ids numbers;
        for (const RefPtr<IzcsObject>& child : children)
            numbers.push_back(NumberOf(child.Get()));
        return numbers;
    }

    static i32 I32Of(const RefPtr<IzcsObject>& object)
    {
        // Stays -1 when the call fails without writing, so -1 is a poor choice for a value under
        // test.
        i32 value = -1;
        EXPECT_EQ(object->GetI32(kI32, &value), S_OK);
        return value;
    }

    /// The saved form of the store's last list behind its header, whose source is checked.
    Bytes OwnRecords() const
    {
        const Bytes header =
            Hex("01000000 00000000 00000000 02000000") + GuidBytes(0) + Hex("05000000 7A00 6300 7300 6900 6E00");
        const Bytes saved = SavedForm(*m_Changes);
        // The comparison stops at the first difference or at the end of the shorter range. If all
        // 46 header bytes match, `records` points just behind them; an empty saved form is
        // accepted and gives an empty result.
        const auto [unmatched, records] = std::ranges::mismatch(header, saved);
        EXPECT_TRUE(saved.empty() || unmatched == header.end());
        return {records, saved.end()};
    }

    /// The contents of every file under the root, by its path.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        const std::string root = m_Root.Host("");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string path = entry.path().string().substr(root.size());
            // Folders and links are listed with empty contents. The link test is needed because
            // is_regular_file follows links, and would otherwise have the module itself read.
            files[path] = entry.is_regular_file() && !entry.is_symlink() ? m_Root.Read(path) : "";
        }
        return files;
    }

    // Declared first and so destroyed last: the folder is removed after the list and the store
    // have been released.
    TempRoot m_Root;
    RefPtr<IzcsConfiguration> m_Store;
    RefPtr<IzcsChangeList> m_Changes; ///< what the store last handed back
};

class StoreTest : public ClosedStoreTest {
protected:
    // A fatal failure here makes the framework skip the test's body.
    void SetUp() override { ASSERT_EQ(Open(), S_OK); }

    /// Object 1 with a value of each type, and the nodes 2 and 3 that it refers to.
    void AddOneOfEachType()
    {
        ASSERT_EQ(Commit(ClientList().Add(1, kEverything).Add(2).Add(3).Set(1, OneOfEachType())), S_OK);
    }
};
