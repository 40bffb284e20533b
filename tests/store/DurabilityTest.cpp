/*
 * Checks what the database holds after restarts, kills, failed syncs, full disks and damage.
 * KillAfter runs work in a child process that ends in SIGKILL, so what the test finds when it
 * opens the store again came through the files alone. LogFiles sits between SQLite and the real
 * file layer, and tests steer it through two static hooks that the logs in a process share; hooks
 * set in a child do not reach the parent. The rule under test is that an answered write stays and
 * a refused one never comes back.
 */
#include "tests/store/StoreTest.h"

#include <sys/resource.h>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <set>

namespace {

using List = ClientList;

/// Stands between SQLite and the disk for every write-ahead log that is opened while it lives.
class LogFiles {
public:
    // The copy keeps the size of the real VFS's file structure, which the real open needs. As the
    // default it serves each connection opened from now on that names no VFS.
    LogFiles() : m_Vfs(*s_Real)
    {
        m_Vfs.zName = "log-files";
        m_Vfs.xOpen = OpenFile;
        sqlite3_vfs_register(&m_Vfs, /*makeDflt=*/1);
    }

    ~LogFiles()
    {
        sqlite3_vfs_unregister(&m_Vfs);
        // The hooks are static and may refer to a test's locals, so they must not outlive it.
        onSync = nullptr;
        room.reset();
    }

    /// Takes the place of each sync, and gives its result.
    static inline std::function<int()> onSync;
    /// The size that a log cannot grow beyond, as on a full disk.
    static inline std::optional<sqlite3_int64> room;

private:
    static int OpenFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        const int result = s_Real->xOpen(s_Real, name, file, flags, outFlags);
        if (result == SQLITE_OK && flags & SQLITE_OPEN_WAL) {
            static const sqlite3_io_methods* const real = file->pMethods;
            static sqlite3_io_methods methods = *real;
            // Even without a hook nothing is really synced. A kill loses no written bytes, since
            // the kernel still has them, so the reported result is what matters here.
            methods.xSync = [](sqlite3_file*, int) { return onSync ? onSync() : SQLITE_OK; };
            // The end of the write counts: with room for 5000 bytes, 100 bytes at 4900 fit and at
            // 4901 do not. Writing over earlier parts of a full log still works.
            methods.xWrite = [](sqlite3_file* log, const void* bytes, int size, sqlite3_int64 offset) {
                return room && offset + size > *room ? SQLITE_FULL : real->xWrite(log, bytes, size, offset);
            };
            file->pMethods = &methods;
        }
        return result;
    }

    // Looked up before a LogFiles can make itself the default; otherwise OpenFile could end up
    // calling itself.
    static inline sqlite3_vfs* const s_Real = sqlite3_vfs_find(nullptr);

    sqlite3_vfs m_Vfs;
};

class DurabilityTest : public StoreTest {
protected:
    // Members are destroyed before the base class, so without this the store would still be open
    // when m_Log unregisters its VFS.
    ~DurabilityTest() override { Close(); }

    /// Runs `work` on the open store in a process that then dies at once. The store is closed afterwards.
    void KillAfter(const std::function<void()>& work)
    {
        // An SQLite connection must not be carried into a child process, so the child opens its
        // own.
        Close();
        const auto workAndDie = [&] {
            ASSERT_EQ(Open(), S_OK);
            work();
            // SIGKILL lets no destructor or flush run. A failed check in the child ends in SIGABRT
            // instead, which the parent reports as the wrong death.
            std::raise(HasFailure() ? SIGABRT : SIGKILL);
        };
        EXPECT_EXIT(workAndDie(), testing::KilledBySignal(SIGKILL), "");
    }

    HRESULT Increment(u32& number) const
    {
        return Service<IzcsServerSynchronizedConfiguration>()->IncrementChangeNumber(u"Rack", &number);
    }

    // The default name differs in case from the one Increment uses, so the two together also show
    // that case does not matter. A group never raised has number 0.
    u32 ChangeNumber(const WCHAR* group = u"RACK") const
    {
        u32 number = 99;
        EXPECT_EQ(Service<IzcsServerSynchronizedConfiguration>()->GetCurrentChangeNumber(group, &number), S_OK);
        return number;
    }

    void Tamper(const char* statements) const
    {
        sqlite3* connection = nullptr;
        sqlite3_open(m_Root.Host(kDatabase).c_str(), &connection);
        EXPECT_EQ(sqlite3_exec(connection, statements, nullptr, nullptr, nullptr), SQLITE_OK) << statements;
        sqlite3_close(connection);
    }

    LogFiles m_Log;
};

TEST_F(DurabilityTest, ARestartKeepsObjectsReferencesAndNumbers)
{
    AddOneOfEachType();
    ASSERT_EQ(Commit(List().Add(4)), S_OK);
    ASSERT_EQ(Commit(List().Remove(4)), S_OK);
    ASSERT_EQ(Commit(List().Add(6).Remove(6)), S_OK);
    const std::vector<Bytes> before = Everything();

    Close();
    EXPECT_FALSE(m_Root.Exists(kDatabase + std::string("-wal")));
    ASSERT_EQ(Open(), S_OK);

    EXPECT_EQ(Everything(), before);
    ASSERT_EQ(Commit(List().Add(5).Remove(3)), S_OK);
    EXPECT_EQ(Children(1), (Ids{0, 2}));
    // The first three objects have 1 to 3, object 4 had 4, and object 6 used up 5 without
    // outlasting its own commit, so the next number is 6.
    EXPECT_EQ(Form(Object(5)), GuidBytes(5) + GuidBytes(kNode) + U32(6) + U32(0));
}

TEST_F(DurabilityTest, ANumberGivenOutBeforeAnyObjectWasWrittenIsNotGivenAgain)
{
    // The commit leaves no object from which the number could be worked out later, so the number
    // must be stored by itself.
    ASSERT_EQ(Commit(List().Add(1).Remove(1)), S_OK);
    Close();
    ASSERT_EQ(Open(), S_OK);

    ASSERT_EQ(Commit(List().Add(2)), S_OK);
    EXPECT_EQ(Form(Object(2)), GuidBytes(2) + GuidBytes(kNode) + U32(2) + U32(0));
}

TEST_F(DurabilityTest, WhatWasAnsweredSurvivesAKill)
{
    KillAfter([&] {
        u32 number = 0;
        EXPECT_EQ(Commit(List().Add(1).Child(1, 2)), S_OK);
        EXPECT_EQ(Increment(number), S_OK);
        EXPECT_EQ(Increment(number), S_OK);
    });

    ASSERT_EQ(Open(), S_OK);
    EXPECT_EQ(Children(1), Ids{2});
    EXPECT_EQ(ChangeNumber(), 2u);
}

TEST_F(DurabilityTest, AFullDiskFailsTheCommitAndLeavesNoTrace)
{
    constexpr u32 kRoom = 100'000;
    KillAfter([&] {
        // With the signal ignored, a write past the limit fails instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kRoom, kRoom};
        setrlimit(RLIMIT_FSIZE, &limit);

        EXPECT_EQ(Commit(List().Add(1)), S_OK);
        // 100,000 characters take 200,000 bytes, twice what a file may hold. The removal of 1 in
        // the same list must be undone as well.
        EXPECT_EQ(Commit(List().Add(2).Remove(1).Set(2, {StringValue(std::u16string(kRoom, u'x'))})), E_FAIL);
        EXPECT_EQ(Select(), Ids{1});
        EXPECT_EQ(Commit(List().Add(3)), S_OK);
    });

    ASSERT_EQ(Open(), S_OK);
    EXPECT_EQ(Select(), (Ids{1, 3}));
}

TEST_F(DurabilityTest, AWriteWhoseSyncFailedIsNotRecovered)
{
    for (const bool commits : {true, false}) {
        KillAfter([&] {
            u32 number = 0;
            EXPECT_EQ(Commit(List().Add(commits ? 1 : 2)), S_OK);
            // The bytes may already be in the log, which the kill leaves intact; the next opening
            // must still not take them for a commit.
            LogFiles::onSync = [] { return SQLITE_IOERR_FSYNC; };
            EXPECT_EQ(commits ? Commit(List().Add(9)) : Increment(number), E_FAIL);
            EXPECT_FALSE(Object(9));
            EXPECT_EQ(ChangeNumber(), 0u);
        });
    }

    ASSERT_EQ(Open(), S_OK);
    EXPECT_EQ(Select(), (Ids{1, 2}));
    EXPECT_EQ(ChangeNumber(), 0u);
}

TEST_F(DurabilityTest, AStampedWriteAndItsNumberAreKeptTogetherOrNeitherIs)
{
    constexpr u32 kCommit = 0, kImport = 1, kExperts = 2;
    const auto hostObject = [&] {
        RefPtr<IzcsObject> host;
        m_Store->GetObject(&kHostObject, host.Out());
        return host;
    };
    // Each but the experts' adds object `id`. Every expert run has something to change, unless renaming failed.
    const auto write = [&](u32 kind, u32 id, u32* number) {
        const auto stamped = Service<IzcsStampedWrites>();
        if (kind == kCommit)
            return stamped->CommitStamped(List().Add(id).Loaded().Get(), u"Rack", number, m_Changes.Out());
        if (kind == kImport) {
            std::array<char, 9> digits{};
            std::snprintf(digits.data(), digits.size(), "%08X", id);
            m_Root.Write("/c/ku-rt/exchange/in.json", R"({"objects": [{"id": "{)" + std::string(digits.data()) +
                                                          R"(-0000-0000-0000-000000000000}",
                                                              "class": "{000000CB-0000-0000-0000-000000000000}", "attributes": {}}]})");
            return stamped->ImportStamped(nullptr, u"in.json", u"Rack", number, m_Changes.Out());
        }
        // The new name gives the experts something to put right. On the first run there may be no
        // host object to rename yet.
        if (const RefPtr<IzcsObject> host = hostObject())
            host->SetString(1, u"elsewhere");
        return stamped->RunResourceExpertsStamped(nullptr, FALSE, 0, nullptr, 0, nullptr, u"Rack", number,
                                                  m_Changes.Out());
    };

    // The store's own writes, which fail too, put the failures in ever other places. Each answer is noted as its kind,
    // whether it succeeded, the object and the raised number.
    for (const int period : {3, 4, 5}) {
        KillAfter([&] {
            int syncs = 0;
            // The counter starts anew in each child. With period 3 the syncs 3, 6, 9 and so on
            // fail, whichever write they belong to.
            LogFiles::onSync = [&] { return ++syncs % period == 0 ? SQLITE_IOERR_FSYNC : SQLITE_OK; };
            std::ofstream answers(m_Root.Host("/answers"), std::ios::app);
            u32 last = ChangeNumber();
            for (u32 step = 0; step < 18; ++step) {
                const u32 kind = step % 3;
                // 100 * period keeps the IDs of the three rounds apart: they lie within 300 to
                // 317, 400 to 417 and 500 to 517.
                const u32 id = kind == kExperts ? kHostObject.Data1 : 100 * period + step;
                u32 number = 77;
                const HRESULT result = write(kind, id, &number);
                const bool changed = SUCCEEDED(result) && (kind != kExperts || m_Changes->IsDirty() == S_OK);
                if (SUCCEEDED(result)) {
                    // A run that changes nothing still succeeds, but gives the number as it
                    // stands.
                    EXPECT_EQ(number, changed ? last + 1 : last) << step;
                    last = number;
                } else {
                    EXPECT_EQ(result, E_FAIL) << step;
                    EXPECT_EQ(number, 77u) << "a refused write gives no number, " << step;
                    EXPECT_TRUE(kind == kExperts || !Object(id)) << step;
                }
                EXPECT_EQ(ChangeNumber(), last) << step;
                // The flush of std::endl is needed, as the kill would discard what the stream
                // still buffers.
                answers << kind << ' ' << SUCCEEDED(result) << ' ' << id << ' ' << (changed ? number : 0) << std::endl;
            }
        });
    }

    ASSERT_EQ(Open(), S_OK);
    std::ifstream answers(m_Root.Host("/answers"));
    std::set<std::pair<u32, bool>> outcomes;
    std::set<u32> kept;
    u32 highest = 0;
    for (u32 kind = 0, id = 0, number = 0; answers >> kind >> std::ws;) {
        bool succeeded = false;
        answers >> succeeded >> id >> number;
        outcomes.emplace(kind, succeeded);
        if (succeeded)
            kept.insert(id);
        if (number != 0) {
            EXPECT_GT(number, highest) << "numbers only rise, and none repeats";
            highest = number;
        }
    }
    EXPECT_EQ(outcomes.size(), 6u) << "each kind of write was both refused and answered";
    EXPECT_EQ(Select(), Ids(kept.begin(), kept.end()));
    // A number raised by a refused write must not have been kept either, so the last answered one
    // is current.
    EXPECT_EQ(ChangeNumber(), highest);
}

TEST_F(DurabilityTest, AFailedCommitThatCannotBeWrittenOverStopsWritesUntilItIs)
{
    ASSERT_EQ(Commit(List().Add(1)), S_OK);
    int failures = 1;
    // Only the first sync fails, so the store can write over the failed commit before it makes the
    // next.
    LogFiles::onSync = [&] { return failures-- > 0 ? SQLITE_IOERR_FSYNC : SQLITE_OK; };
    EXPECT_EQ(Commit(List().Add(2)), E_FAIL);
    EXPECT_EQ(Commit(List().Add(3)), S_OK) << "the failed write was undone";
    LogFiles::onSync = nullptr;

    const std::string log = m_Root.Host(kDatabase).string() + "-wal";
    const std::pair<const char*, std::function<void(bool)>> faults[] = {
        {"a full disk",
         [&](bool full) {
             LogFiles::room = full ? std::optional<sqlite3_int64>(std::filesystem::file_size(log)) : std::nullopt;
         }},
        {"failing syncs",
         [](bool failing) { LogFiles::onSync = [failing] { return failing ? SQLITE_IOERR_FSYNC : SQLITE_OK; }; }},
    };
    Ids kept{1, 3};
    u32 round = 0;
    u32 number = 0;
    for (const auto& [fault, fail] : faults) {
        const u32 first = 10 * ++round;
        fail(true);
        EXPECT_EQ(Commit(List().Add(first)), E_FAIL) << fault;
        testing::internal::CaptureStderr();
        // This write and the next are refused because of the earlier failure, and each leaves one
        // line in the error output.
        EXPECT_EQ(Commit(List().Add(first + 1)), E_FAIL) << fault;
        EXPECT_EQ(Increment(number), E_FAIL) << fault;
        const std::string refusals = testing::internal::GetCapturedStderr();
        EXPECT_THAT(refusals, testing::HasSubstr(" ! " + m_Root.Host(kDatabase).string() +
                                                 ": a failed write may come back, so nothing is written until it is "
                                                 "written over (0x80004005) in "));
        EXPECT_EQ(std::ranges::count(refusals, '\n'), 2) << refusals;
        EXPECT_EQ(Select(), kept) << fault;

        fail(false);
        EXPECT_EQ(Commit(List().Add(first + 2)), S_OK) << fault;
        EXPECT_EQ(Increment(number), S_OK) << fault;
        kept.push_back(first + 2);
        Close();
        ASSERT_EQ(Open(), S_OK);
        EXPECT_EQ(Select(), kept) << fault;
        EXPECT_EQ(ChangeNumber(), round) << fault;
    }
}

TEST_F(DurabilityTest, ASmallCommitIsOneSyncDuringWhichReadersSeeTheOldState)
{
    ASSERT_EQ(Commit(List().Add(1, kEverything).Set(1, {I32Value(1)})), S_OK);
    std::vector<i32> seen;
    LogFiles::onSync = [&] {
        // Runs inside the commit's sync. A reader that had to wait for the writer would block here
        // forever. The unknown group adds 0, so the sum is the old value 1.
        seen.push_back(
            std::async(std::launch::async, [&] { return I32Of(Object(1)) + ChangeNumber(u"unknown"); }).get());
        return SQLITE_OK;
    };

    EXPECT_EQ(Commit(List().Set(1, {I32Value(2)})), S_OK);
    LogFiles::onSync = nullptr;

    EXPECT_EQ(seen, std::vector<i32>{1});
    EXPECT_EQ(I32Of(Object(1)), 2);
}

TEST_F(DurabilityTest, ADamagedDatabaseIsNamedAndLeftAlone)
{
    constexpr std::size_t kPage = 4096;
    AddOneOfEachType();
    Close();
    const std::string good = m_Root.Read(kDatabase);

    const std::pair<std::string, const char*> files[] = {
        {"", "not a database"},
        {std::string(kPage, 'x'), "not a database"},
        {good.substr(0, 2 * kPage), "malformed"},
        {std::string(good).replace(kPage, 64, 64, '\xFF'), "malformed"},
    };
    for (const auto& [contents, fault] : files) {
        m_Root.Write(kDatabase, contents);
        ExpectOpeningToFail(kDatabase, fault);
    }

    // These leave a file that SQLite itself can read, so the store's own checks must find the
    // fault. The 40 bytes before an object's attributes survive the cut to 50, so it falls among
    // the values.
    const std::pair<const char*, const char*> changes[] = {
        {"PRAGMA user_version = 2", "not a database of this store"},
        {"DROP TABLE change_numbers", "no such table"},
        {"UPDATE objects SET form = substr(form, 1, 50)", "an object is damaged"},
        {"UPDATE objects SET number = 7 WHERE number = 3", "number is damaged"},
        {"DELETE FROM objects WHERE number = 3", "object {00000003-0000-0000-0000-000000000000} is referred to"},
    };
    for (const auto& [statement, fault] : changes) {
        m_Root.Write(kDatabase, good);
        Tamper(statement);
        ExpectOpeningToFail(kDatabase, fault);
    }
}

TEST_F(DurabilityTest, DataThatTheDictionariesHaveNoPlaceForStopsTheOpening)
{
    // The kill leaves the store without a proper close. The failed openings below must not cost it
    // any object, as the last opening shows.
    KillAfter([&] { AddOneOfEachType(); });
    const std::string good = m_Root.Read(kDictionary);

    // Each changes the dictionary under objects that exist: a class is gone, an attribute has
    // another ID, a type differs.
    const std::array<std::string, 3> cases[] = {
        {"{000000CA-", "{000000CC-", "has class {000000CA-"},
        {R"("id": 7,)", R"("id": 70,)", "has attribute 7 of type 7"},
        {R"("type": "u32")", R"("type": "i32")", "has attribute 2 of type 2"},
    };
    for (const auto& [found, replacement, fault] : cases) {
        m_Root.Write(kDictionary, std::string(good).replace(good.find(found), found.size(), replacement));
        ExpectOpeningToFail(kDatabase, fault);
    }

    m_Root.Write(kDictionary, good);
    ASSERT_EQ(Open(), S_OK);
    EXPECT_EQ(Select(), (Ids{1, 2, 3}));
}

} // namespace
