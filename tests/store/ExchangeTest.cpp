/*
 * Exports objects to JSON files in the exchange folder and imports them again, checking the text,
 * the budget, the locking and the paths that a client may name. An import leaves its changes in
 * m_Changes, so while one runs on another thread, nothing else may fill that list. PausedSite
 * stops such a thread at a chosen point of the exchange, so that the test can measure the heap and
 * the budget or commit something in between. The request budget belongs to the whole process, so a
 * test that narrows it widens it again before it ends.
 */
#include "platform/store/Fault.h"
#include "platform/store/Files.h"
#include "tests/store/StoreTest.h"
#include "tests/support/Faults.h"

#include <rpcHost.h>

#include <malloc.h>
#include <sys/stat.h>

#include <bit>
#include <functional>

namespace {

using List = ClientList;

constexpr auto kFileNotFound = static_cast<HRESULT>(0x80070002);

// The fault sites where an export is about to write an object, and an import to keep one that it has read.
constexpr const char* kExchangeFile = "platform/store/ExchangeFile";
constexpr int kObjectWrittenSite = 30;
constexpr int kObjectReadSite = 60;

Bytes Blob(std::size_t size, u8 byte)
{
    return Hex("07") + U32(size) + Bytes(size, byte);
}

/// What the heap holds, small blocks and large ones.
std::size_t HeapInUse()
{
    // Large blocks are mapped apart from the arenas, and uordblks leaves them out.
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

class ExchangeTest : public StoreTest {
protected:
    static std::string InFolder(const std::string& name) { return "/c/ku-rt/exchange/" + name; }

    // With no IDs the export takes every object.
    HRESULT Export(const std::u16string& name, const std::vector<zcsID>& ids = {})
    {
        return m_Store->ExportToFile(ids.size(), ids.data(), name.c_str());
    }

    HRESULT Import(const std::u16string& name)
    {
        return Service<IzcsAtomicImport>()->Import(nullptr, name.c_str(), m_Changes.Out());
    }

    HRESULT ImportText(const std::string& text)
    {
        m_Root.Write(InFolder("in.json"), text);
        return Import(u"in.json");
    }

    /// A file with a sound new object, and then object 1 with these attributes.
    static std::string FileWith(const std::string& attributes, const std::string& classID = "CA")
    {
        // Object 9 comes first, so that a fault in object 1 is met when something has already been
        // read and could be left behind.
        return R"({"objects": [{"id": "{00000009-0000-0000-0000-000000000000}",
            "class": "{000000CB-0000-0000-0000-000000000000}", "attributes": {}},
            {"id": "{00000001-0000-0000-0000-000000000000}",
            "class": "{000000)" +
               classID + R"(-0000-0000-0000-000000000000}", "attributes": {)" + attributes + "}}]}";
    }

    /// The persisted forms without their object numbers.
    std::vector<Bytes> Contents() const
    {
        // The number lies at offset 32, behind two GUIDs of 16 bytes. An object that is removed
        // and imported again gets a new one, so it must not count in a comparison.
        std::vector<Bytes> forms = Everything();
        for (Bytes& form : forms)
            std::fill_n(&form[32], 4, 0);
        return forms;
    }
};

TEST_F(ExchangeTest, AnExportIsReadableJsonOfTheChosenObjects)
{
    ASSERT_EQ(Commit(List()
                         .Add(1)
                         .Add(2, kEverything)
                         .Add(3)
                         .Set(2, {I32Value(-1), StringValue(u"é\"\U0001F600"), Hex("07 02000000 00FF")})),
              S_OK);
    // Longer than the export, so remains of the old file would show behind it.
    m_Root.Write(InFolder("out.json"), std::string(1000, 'x'));

    // The IDs are out of order and 3 is there twice; the file has each object once, by ascending
    // ID. The refused export after it must leave this file as it is.
    EXPECT_EQ(Export(u"out.json", {Id(3), Id(2), Id(3)}), S_OK);
    EXPECT_EQ(Export(u"out.json", {Id(1), Id(4)}), ZCS_E_OBJECT_NOT_FOUND);

    EXPECT_EQ(m_Root.Read(InFolder("out.json")), R"({"objects": [
  {"id": "{00000002-0000-0000-0000-000000000000}", "class": "{000000CA-0000-0000-0000-000000000000}", "attributes": {
    "i32": -1,
    "string": "é\"😀",
    "blob": "00FF"}},
  {"id": "{00000003-0000-0000-0000-000000000000}", "class": "{000000CB-0000-0000-0000-000000000000}", "attributes": {}}
]}
)");
    EXPECT_TRUE(std::filesystem::is_empty(m_Root.Host(InFolder(".exporting"))));
    // These are out.json and the scratch folder itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_Root.Host(InFolder(""))), {}), 2);
}

TEST_F(ExchangeTest, AnExportWritesAsItGoesWithinItsShareOfTheBudgetAndAnotherIsRefusedBeyondIt)
{
    constexpr u32 kObjects = 8;
    constexpr std::size_t kBlobSize = 1 << 20; // each takes 2 MiB of the file
    List list;
    for (u32 id = 1; id <= kObjects; ++id)
        list.Add(id, kEverything).Set(id, {Blob(kBlobSize, id)});
    ASSERT_EQ(Commit(list), S_OK);
    const std::vector<Bytes> exported = Contents();
    m_Root.Write(InFolder("second.json"), "old");
    // An export holds 128 KiB besides its snapshot: room for one at a time.
    constexpr std::size_t kBudget = 192 << 10;
    // 192 - 128 = 64 KiB stay free while one export runs, too little for a second.
    RpcHostSetRequestBudget(kBudget);

    {
        // Declared before the pause and so destroyed after it: the future's destructor waits for
        // the export, which cannot finish while it is held at the site.
        std::future<HRESULT> first;
        PausedSite pause(kExchangeFile, kObjectWrittenSite, kObjects / 2);
        const std::size_t heapBefore = HeapInUse();
        first = std::async(std::launch::async, [&] { return Export(u"first.json"); });
        pause.AwaitArrival();
        // Four objects with 1 MiB each are written by now, yet the heap has grown by less than one
        // of them.
        EXPECT_LT(HeapInUse() - heapBefore, kBlobSize);
        EXPECT_EQ(Export(u"second.json"), ZCS_E_BUSY);
        EXPECT_EQ(m_Root.Read(InFolder("second.json")), "old");
        pause.Resume();
        EXPECT_EQ(first.get(), S_OK);
    }
    EXPECT_EQ(Export(u"second.json"), S_OK);
    EXPECT_TRUE(std::filesystem::is_empty(m_Root.Host(InFolder(".exporting"))));
    EXPECT_TRUE(RpcHostTakeBudget(kBudget)); // all given back
    RpcHostGiveBackBudget(kBudget);

    RpcHostSetRequestBudget(std::size_t{256} << 20);
    List removeAll;
    for (u32 id = 1; id <= kObjects; ++id)
        removeAll.Remove(id);
    // Each file must bring the whole store back by itself, so the objects are removed before
    // either import.
    for (const char16_t* name : {u"first.json", u"second.json"}) {
        ASSERT_EQ(Commit(removeAll), S_OK);
        EXPECT_EQ(Import(name), S_OK);
        EXPECT_EQ(Contents(), exported);
    }
}

/// What is left of the request budget, found by taking and giving back.
std::size_t BudgetLeft(std::size_t budget)
{
    // Tries the powers of two from the largest down and keeps those that fit. With a budget of 10
    // and 5 left, 8 fails, 4 fits, 4 + 2 fails and 4 + 1 fits: 5. The answer holds only while
    // nobody else takes or gives back.
    std::size_t fits = 0;
    for (std::size_t step = std::bit_floor(budget); step != 0; step /= 2) {
        if (RpcHostTakeBudget(fits + step)) {
            RpcHostGiveBackBudget(fits + step);
            fits += step;
        }
    }
    return fits;
}

TEST_F(ExchangeTest, StatesThatCommitsReplaceUnderARunningExportAreChargedToItAndPastTheBudgetItIsBusy)
{
    constexpr u32 kObjects = 4;
    constexpr std::size_t kBlobSize = 1 << 20;
    List list;
    for (u32 id = 1; id <= kObjects; ++id)
        list.Add(id, kEverything).Set(id, {Blob(kBlobSize, id)});
    ASSERT_EQ(Commit(list), S_OK);
    m_Root.Write(InFolder("out.json"), "old");
    // Room for the export's own 128 KiB and one replaced object, not two.
    constexpr std::size_t kBudget = (128 << 10) + kBlobSize * 3 / 2;
    RpcHostSetRequestBudget(kBudget);

    {
        std::future<HRESULT> exported;
        PausedSite pause(kExchangeFile, kObjectWrittenSite, /*skip=*/1); // object 1 is written, 2 to 4 are held
        exported = std::async(std::launch::async, [&] { return Export(u"out.json"); });
        pause.AwaitArrival();
        // About 1.5 MiB: the budget less the export's own share.
        const std::size_t left = BudgetLeft(kBudget);

        EXPECT_EQ(Commit(List().Set(1, {Blob(kBlobSize, 0xE1)})), S_OK);
        EXPECT_EQ(BudgetLeft(kBudget), left) << "a state that the export has let go costs it nothing";

        // Takes a further 1 MiB, leaving about half of one.
        EXPECT_EQ(Commit(List().Remove(2)), S_OK);
        const std::size_t afterRemoval = BudgetLeft(kBudget);
        EXPECT_LE(afterRemoval + kBlobSize, left) << "a removed state that the export holds is charged to it";

        // The half that is left cannot cover object 3. The commit is not made to fail for it; the
        // export pays by ending as busy.
        EXPECT_EQ(Commit(List().Set(3, {Blob(kBlobSize, 0xE3)})), S_OK) << "the writer goes on past the budget";
        EXPECT_EQ(BudgetLeft(kBudget), afterRemoval);

        pause.Resume();
        EXPECT_EQ(exported.get(), ZCS_E_BUSY);
    }
    EXPECT_TRUE(m_Root.Read(InFolder("out.json")) == "old"); // not the whole file when it fails
    EXPECT_TRUE(std::filesystem::is_empty(m_Root.Host(InFolder(".exporting"))));
    EXPECT_EQ(BudgetLeft(kBudget), kBudget); // all given back

    // The refusal was the running export's alone; a new one works from the present state.
    EXPECT_EQ(Export(u"out.json"), S_OK);
    RpcHostSetRequestBudget(std::size_t{256} << 20);
}

TEST_F(ExchangeTest, AnImportReadsItsFileWhileAnotherWriterCommits)
{
    AddOneOfEachType();
    m_Root.Write(InFolder("in.json"), FileWith(R"("i32": -2)"));
    const auto locks = Service<IzcsTransactionLockCfg>();

    // As a client's request does: the user lock, and the store's call at once.
    const auto locked = [&](const zcsID& user, const std::function<HRESULT()>& call) {
        locks->LockUser(user);
        const HRESULT result = call();
        locks->UnlockUser(user);
        return result;
    };
    std::future<HRESULT> importing;
    std::future<HRESULT> committing;
    // Object 9 is read and object 1 is about to be kept, so the import is in the middle of its
    // file.
    PausedSite pause(kExchangeFile, kObjectReadSite, /*skip=*/1);
    importing = std::async(std::launch::async, [&] { return locked(Id(100), [&] { return Import(u"in.json"); }); });
    pause.AwaitArrival();
    committing = std::async(std::launch::async, [&] {
        // m_Changes belongs to the import on the other thread.
        RefPtr<IzcsChangeList> changes;
        return locked(Id(101),
                      [&] { return Service<IzcsAtomicCommit>()->Commit(List().Add(7).Loaded().Get(), changes.Out()); });
    });
    // If the import held up writers while it reads, the commit could not finish before the pause
    // ends. The limit turns that wait into a failure.
    EXPECT_EQ(committing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    pause.Resume();
    EXPECT_EQ(committing.get(), S_OK);
    EXPECT_EQ(importing.get(), S_OK);
    EXPECT_EQ(Select(), (Ids{1, 2, 3, 7, 9}));
    EXPECT_EQ(I32Of(Object(1)), -2);
}

TEST_F(ExchangeTest, WhatAnImportHoldsOfManySmallValuesIsChargedToTheBudget)
{
    constexpr int kObjects = 2000;
    // 200 empty strings for each of 2000 objects make 400,000 values that take about four bytes
    // each in the file but far more in memory.
    std::string emptyStrings = R"("")";
    for (int i = 1; i < 200; ++i)
        emptyStrings += R"(, "")";
    std::string objects;
    for (int id = 16; id < 16 + kObjects; ++id) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "{%08X-0102-0304-0506-0708090A0B0C}", id);
        objects += std::string(objects.empty() ? "" : ",") + R"({"id": ")" + guid +
                   R"(", "class": "{000000CA-0000-0000-0000-000000000000}", "attributes": {"string_array": [)" +
                   emptyStrings + "]}}";
    }
    m_Root.Write(InFolder("small.json"), R"({"objects": [)" + objects + "]}");
    constexpr std::size_t kBudget = 64 << 20;
    RpcHostSetRequestBudget(kBudget);

    std::future<HRESULT> importing;
    {
        // Stops at the last object, when the import already holds all the others.
        PausedSite pause(kExchangeFile, kObjectReadSite, /*skip=*/kObjects - 1);
        const std::size_t heapBefore = HeapInUse();
        importing = std::async(std::launch::async, [&] { return Import(u"small.json"); });
        pause.AwaitArrival();
        const std::size_t held = HeapInUse() - heapBefore;
        // This can be taken only if less than held is charged: with 64 in all and 40 held, 25 are
        // free only when at most 39 are charged.
        const bool leftMore = RpcHostTakeBudget(kBudget - held + 1);
        if (leftMore)
            RpcHostGiveBackBudget(kBudget - held + 1);
        EXPECT_FALSE(leftMore) << held << " bytes held, not all of them charged";
    }
    EXPECT_EQ(importing.get(), S_OK);
    RpcHostSetRequestBudget(std::size_t{256} << 20);
}

TEST_F(ExchangeTest, ScratchFilesThatExportsLeftAreRemovedWhenTheStoreOpensAndNoClientsFile)
{
    Close();
    // The same kind of name in three folders: only the scratch folder is cleared, since a client
    // can have a file so named in the others.
    m_Root.Write(InFolder(".exporting/.partial-123"), "half");
    m_Root.Write(InFolder(".partial-456"), "a client's");
    m_Root.Write(InFolder("sub/.partial-789"), "a client's");
    ASSERT_EQ(Open(), S_OK);

    EXPECT_FALSE(m_Root.Exists(InFolder(".exporting/.partial-123")));
    EXPECT_EQ(m_Root.Read(InFolder(".partial-456")), "a client's");
    EXPECT_EQ(m_Root.Read(InFolder("sub/.partial-789")), "a client's");

    // Nor can a client name a file in the scratch folder, so that none of its files lies there.
    std::filesystem::create_symlink(".exporting", m_Root.Host(InFolder("scratch")));
    // By name, through a link and by a detour: what counts is the folder that the path ends up in.
    for (const char16_t* name : {u".exporting/x.json", u"scratch/x.json", u"sub/../.exporting/x.json"}) {
        EXPECT_EQ(Export(name), E_ACCESSDENIED);
        EXPECT_EQ(Import(name), E_ACCESSDENIED);
    }
}

TEST_F(ExchangeTest, ARoundTripLosesNothing)
{
    AddOneOfEachType();
    // Written as raw bytes and compared as raw bytes at the end, so that a value which comes back
    // merely equal, as 0.0 does for -0.0, would fail.
    const Bytes oddNumbers = Hex("0A 07000000 000000000000F07F 000000000000F0FF 000000000000F87F 010000000000F8FF"
                                 "0000000000000080 0100000000000000 9A9999999999B93F");
    const Bytes oddTexts = Hex("0B 03000000 01000000 00D8  02000000 00DC 00D8  04000000 3DD8 00DE AC20 0100");
    const Bytes oddReference = Hex("0C 01000000") + GuidBytes(5) + GuidBytes(kNode) + Hex("FFFFFFFF");
    // 4 refers to 5, so the import has to cope with an object whose target comes later in the
    // file.
    ASSERT_EQ(Commit(List()
                         .Add(4, kEverything)
                         .Add(5, kEverything)
                         .Set(4, {oddNumbers, oddTexts, oddReference, Hex("03 0000000000000080"), Hex("0D FFFFFFFF")})
                         .Set(5, {StringValue(u""), ReferenceValue(0), Hex("07 00000000"), Hex("0C FFFFFFFF"),
                                  Hex("0D 00000000")})),
              S_OK);
    const std::vector<Bytes> exported = Contents();
    const List removeAll = List().Remove(1).Remove(2).Remove(3).Remove(4).Remove(5);
    ASSERT_EQ(Export(u"all.json"), S_OK);

    // The file matches the store, so there is nothing to change.
    ASSERT_EQ(Import(u"all.json"), S_OK);
    EXPECT_EQ(m_Changes->IsDirty(), S_FALSE);

    ASSERT_EQ(Commit(removeAll), S_OK);
    ASSERT_EQ(Import(u"all.json"), S_OK);
    EXPECT_EQ(Contents(), exported);

    // The import's list alone must take another copy to the same state.
    const RefPtr<IzcsChangeList> imported = m_Changes;
    // Fills m_Changes anew, which is why the import's list was kept apart.
    ASSERT_EQ(Commit(removeAll), S_OK);
    ASSERT_EQ(Service<IzcsAtomicCommit>()->Commit(imported.Get(), nullptr), S_OK);
    EXPECT_EQ(Contents(), exported);
}

TEST_F(ExchangeTest, AnImportCommitsOnlyWhatDiffers)
{
    AddOneOfEachType();

    ASSERT_EQ(ImportText(FileWith(R"("i32": -2, "u32": 3)")), S_OK);

    // 9 is an addition. 1 already has the i32 -2, so its record has one value, the u32 3; its
    // attributes that the file does not name stay as they are.
    EXPECT_EQ(OwnRecords(), U32(1) + U32(0) + GuidBytes(kNode) + GuidBytes(9) + U32(0) + U32(0) + U32(1) + U32(3) +
                                GuidBytes(1) + GuidBytes(kEverything) +
                                Hex("00000000 FFFFFFFF 00000000 01000000 02000000 02 03000000") + U32(0) + U32(0));
    EXPECT_EQ(Select(), (Ids{1, 2, 3, 9}));
}

TEST_F(ExchangeTest, AnImportTakesEveryEscapeOfJson)
{
    AddOneOfEachType();
    ASSERT_EQ(ImportText(FileWith(R"("string": "\u00e9\uD83D\uDE00\n\"\\\/\b\f\r\t", "i32": -0, "f64": 2.5E-1)")),
              S_OK);
    ASSERT_EQ(Export(u"out.json", {Id(1)}), S_OK);

    const std::string exported = m_Root.Read(InFolder("out.json"));
    // The export writes é and the emoji as themselves and the slash without a backslash. For an
    // integer, -0 becomes plain 0.
    EXPECT_THAT(exported, testing::HasSubstr("\"string\": \"é😀\\n\\\"\\\\/\\b\\f\\r\\t\""));
    EXPECT_THAT(exported, testing::HasSubstr("\"i32\": 0,"));
    EXPECT_THAT(exported, testing::HasSubstr("\"f64\": 0.25,"));
}

TEST_F(ExchangeTest, ABadFileChangesNothing)
{
    AddOneOfEachType();
    const std::vector<Bytes> before = Everything();

    std::string repeated = FileWith("", "CB");
    // Both objects are now 9 and of class CB, which is right for a new object, so the repeated ID
    // is the fault.
    repeated.replace(repeated.find("{00000001"), 9, "{00000009");
    // The million open brackets must be refused without exhausting the stack. A NUL does not end
    // the text: what follows the closing brace is an error too.
    for (const std::string& text :
         {std::string(), std::string("[]"), std::string(R"({"objects": [7]})"), std::string(1'000'000, '['),
          FileWith("").substr(0, 200), FileWith("") + '\0' + 'x', FileWith("", "CB"), repeated,
          FileWith(R"("i32": 1, "i32": 2)"), std::string(R"({"objects": [7], "objects": []})"),
          std::string(R"({"objects": [],})"), std::string(R"({"objects": []]})"), std::string(R"({"objects": []} x)"),
          std::string("{'objects': []}"), std::string(R"({"objects" []})")})
        EXPECT_EQ(ImportText(text), E_INVALIDARG) << text.substr(0, 400);

    for (const char* attribute : {R"("none": 1)",
                                  R"("i32": 2147483648)",
                                  R"("i32": 1.5)",
                                  R"("i32": "1")",
                                  R"("u32": -1)",
                                  R"("u32": 18446744073709551616)",
                                  R"("f64": 1e999)",
                                  R"("f64": "NaN:0000000000000000")",
                                  R"("string": "\ud800")",
                                  R"("string": "a\u0000")",
                                  R"("string": [65536])",
                                  R"("string": [0])",
                                  "\"string\": \"\xF0\x9F\"",
                                  R"("guid": "{1}")",
                                  R"("blob": "ABC")",
                                  R"("blob": "GG")",
                                  R"("i32_array": null)",
                                  R"("i32_array": [[1]])",
                                  R"("reference_array": [{}])",
                                  R"("i32": 01)",
                                  R"("i32": -)",
                                  R"("f64": 1.)",
                                  R"("i32": tru)",
                                  R"("string": "\q")",
                                  R"("string": "\u12")",
                                  R"("string": "\udc00")",
                                  "\"string\": \"a\tb\"",
                                  "\"string\": \"\xC0\xAF\"",
                                  "\"string\": \"\xED\xA0\x80\"",
                                  "\"string\": \"\xF4\x90\x80\x80\"",
                                  R"("string": "a)"})
        EXPECT_EQ(ImportText(FileWith(attribute)), E_INVALIDARG) << attribute;

    EXPECT_EQ(ImportText(FileWith("", "EE")), ZCS_E_CLASS_NOT_FOUND);
    EXPECT_EQ(ImportText(FileWith(R"("reference": "{00000008-0000-0000-0000-000000000000}")")), ZCS_E_OBJECT_NOT_FOUND);

    EXPECT_EQ(Import(u"missing.json"), kFileNotFound);
    // 64 GiB, nearly all of it a hole in the file. It has to be refused without being read into
    // memory.
    std::filesystem::resize_file(m_Root.Host(InFolder("in.json")), u64{1} << 36);
    EXPECT_EQ(Import(u"in.json"), E_INVALIDARG);
    EXPECT_EQ(Everything(), before);
}

TEST_F(ExchangeTest, APathCannotLeaveTheExchangeFolder)
{
    // The target exists and is a sound import, so a refusal can come from its place alone.
    m_Root.Write("/c/ku-rt/system/x.json", FileWith(""));
    m_Root.Write(InFolder("sub/x.json"), FileWith(""));
    const auto link = [&](const char* name, const char* target) {
        std::filesystem::create_symlink(target, m_Root.Host(InFolder(name)));
    };
    link("folder", "../system");
    link("file", "../system/x.json");
    link("dangling", "../system/new.out");
    link("inside", "sub");
    // Opening a FIFO can block until its other end is opened, so it must be turned away and not
    // waited on.
    ASSERT_EQ(mkfifo(m_Root.Host(InFolder("fifo")).c_str(), 0600), 0);
    const auto before = Files();

    const auto expectRefused = [&](const std::u16string& name, HRESULT result) {
        // Cut to 80 characters because one of the names has 100,000.
        SCOPED_TRACE(std::string(name.begin(), name.end()).substr(0, 80));
        EXPECT_EQ(Export(name), result);
        EXPECT_EQ(Import(name), result);
    };
    for (const WCHAR* name : {u"/c/ku-rt/exchange/sub/x.json", u"..", u"../system/x.json", u"sub/../../system/x.json",
                              u"../exchange2/x.json", u"folder/x.json", u"folder/new.out", u"missing/../folder/x.json",
                              u"file", u"dangling"})
        expectRefused(name, E_ACCESSDENIED);
    // An absolute path is refused even when it names a file inside the folder.
    expectRefused(m_Root.Host(InFolder("sub/x.json")).u16string(), E_ACCESSDENIED);
    for (const WCHAR* name : {u"", u".", u"sub", u"sub/", u"fifo", u"\xD800"})
        expectRefused(name, E_INVALIDARG);
    expectRefused(std::u16string(100'000, u'a'), E_INVALIDARG);
    expectRefused(u"missing/x.json", kFileNotFound);
    EXPECT_TRUE(Files() == before);

    // A path may go up and through a link as long as it stays inside.
    EXPECT_EQ(Import(u"sub/../inside/x.json"), S_OK);
    EXPECT_EQ(Export(u"inside/é.json"), S_OK);
    EXPECT_TRUE(m_Root.Exists(InFolder("sub/é.json")));
}

TEST_F(ExchangeTest, LinksThatStayInsideAreFollowed)
{
    m_Root.Write(InFolder("sub/deeper/x.json"), FileWith(""));
    const auto link = [&](const char* name, const std::string& target) {
        std::filesystem::create_symlink(target, m_Root.Host(InFolder(name)));
    };
    link("absolute", m_Root.Host(InFolder("sub")));
    link("sub/up", "..");
    link("sub/deeper/file", "../../sub/deeper/x.json");
    link("loop", "loop");
    link("sub/outside", "../..");

    EXPECT_EQ(Import(u"absolute/deeper/x.json"), S_OK);
    EXPECT_EQ(Import(u"sub/deeper/file"), S_OK);
    // sub/up is the exchange folder again, so the path goes round twice and ends at out.json in
    // it.
    EXPECT_EQ(Export(u"sub/up/sub/up/out.json"), S_OK);
    EXPECT_TRUE(m_Root.Exists(InFolder("out.json")));
    // sub/outside leads two levels up from sub, one above the exchange folder.
    EXPECT_EQ(Export(u"sub/outside/system/out.json"), E_ACCESSDENIED);
    EXPECT_EQ(Export(u"loop/out.json"), E_INVALIDARG);
}

TEST_F(ExchangeTest, AFileStaysInTheFolderItWasFoundInWhateverIsSwappedMeanwhile)
{
    m_Root.Write(InFolder("real/x.json"), "old");
    m_Root.Write("/c/ku-rt/system/x.json", "the system's");
    // Both are made before the folder is swapped. They keep to the folder found now, whatever the
    // path leads to later.
    const zcsin::ExchangeFile exported(u"real/x.json");
    const zcsin::ExchangeFile imported(u"real/x.json");
    const auto replace = [&](std::string_view text) {
        exported.Replace([&](zcsin::FileWriter& writer) { writer.Append(text); });
    };
    const auto read = [&] {
        zcsin::FileReader file = imported.Open();
        std::string text;
        for (std::string_view piece; !(piece = file.Next()).empty();)
            text += piece;
        return text;
    };

    std::filesystem::rename(m_Root.Host(InFolder("real")), m_Root.Host(InFolder("held")));
    std::filesystem::create_symlink("../system", m_Root.Host(InFolder("real")));
    // The path now leads to the system folder, but the write goes to the renamed one.
    replace("new");
    EXPECT_EQ(read(), "new");
    EXPECT_EQ(m_Root.Read(InFolder("held/x.json")), "new");

    // A link put in the file's own place is neither read through nor written through.
    std::filesystem::remove(m_Root.Host(InFolder("held/x.json")));
    std::filesystem::create_symlink("../../system/x.json", m_Root.Host(InFolder("held/x.json")));
    const auto resultOf = [](const std::function<void()>& use) {
        // These calls report by throwing a Fault, where the store's own calls return a result.
        try {
            use();
            return S_OK;
        } catch (const zcsin::Fault& fault) {
            return fault.Result();
        }
    };
    EXPECT_EQ(resultOf([&] { read(); }), E_ACCESSDENIED);
    EXPECT_EQ(resultOf([&] { replace("newer"); }), E_ACCESSDENIED);
    EXPECT_EQ(m_Root.Read("/c/ku-rt/system/x.json"), "the system's");
}

} // namespace
