#include "ku/qlb/osdep/FindFiles.h"
#include "ku/qlb/osdep/OSException.h"
#include "ku/qlb/osdep/path.h"
#include "tests/support/TempRoot.h"
#include "tests/support/Throws.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <vector>

using namespace ku::qlb;
using namespace ku::qlb::exception;
using namespace ku::qlb::osdep;

namespace {

class Files : public testing::Test {
protected:
    /// What a search finds, sorted, each followed by a space and without the leading "/c/d/".
    static std::string Find(const std::string& pattern, u32 flags = 0)
    {
        Vector<String> paths;
        paths.push_back(u"stale");
        FindFiles(paths, String(pattern.c_str()), flags, false);

        std::set<std::string> sorted;
        for (const String& path : paths)
            sorted.insert(NarrowString(path).c_str());
        std::string text;
        for (const std::string& path : sorted)
            text += (path.starts_with("/c/d/") ? path.substr(5) : path) + ' ';
        return text;
    }

    TempRoot m_Root;
};

TEST(Paths, AreTakenApartAndPutTogetherAtSlashes)
{
    for (const char* path : {"/", "host:/a", "a/b:/"})
        EXPECT_TRUE(IsAbsolute(path)) << path;
    for (const char* path : {"", "a/b", "host:", "a:b:/"})
        EXPECT_FALSE(IsAbsolute(path)) << path;

    EXPECT_EQ(CombinePath(u"/c/dir", u"f").view(), u"/c/dir/f");
    EXPECT_EQ(CombinePath("/c/dir/", "f").view(), "/c/dir/f");
    EXPECT_EQ(CombinePath("/c/dir", "/x").view(), "/x");
    EXPECT_EQ(CombinePath("", "f").view(), "f");
    EXPECT_EQ(GetFileName(u"/a/b\\c").view(), u"b\\c");
    EXPECT_EQ(GetFileName(u"a").view(), u"a");

    String path;
    EXPECT_THROW_AT(AppendSeparator(path), InvalidArgument, "ku/qlb/osdep/path:593");
    path = u"/c/x";
    AppendSeparator(path);
    AppendSeparator(path);
    EXPECT_EQ(path.view(), u"/c/x/");
}

TEST_F(Files, AreFoundByWildcardAndFlags)
{
    for (const std::string name : {"ab", "axb", "AXXB", "abc", "m.ZCI", ".h.zci", "sub/inner"})
        m_Root.Write("/c/d/" + name, "");
    const std::tuple<const char*, u32, const char*> cases[] = {
        {"/c/d/a**b", 0, "AXXB ab axb "}, {"/c/d/a?b", 0, "axb "},   {"/c/d\\*b*c*", 0, "abc "},
        {"/c/d/*.zci", 0, "m.ZCI "},      {"/c/d/.*", 1, ".h.zci "}, {"/c/d/*", 2, "sub/ "},
        {"/c/d/none", 8, ". .. "},        {"/c/d/", 8, ""},          {"/c/d\\", 8, ""},
    };
    for (const auto& [pattern, flags, found] : cases)
        EXPECT_EQ(Find(pattern, flags), found) << pattern;

    EXPECT_EQ(Find("no such name", 8), "./. ./.. ");
    EXPECT_EQ(FindFiles(u"/c/d/*.zci").size(), 2U);
    EXPECT_TRUE(FindFiles(u"/c/missing/*").empty());
    EXPECT_THROW_AT(Find("/c/missing/*"), PosixError, "ku/qlb/osdep/FindFiles:303");
}

// Trying every way of sharing the name among the stars would never end.
TEST_F(Files, APatternOfManyStarsIsMatchedToTheEnd)
{
    const std::string name(200, 'a');
    m_Root.Write("/c/d/" + name, "");
    std::string pattern = "/c/d/";
    for (int i = 0; i < 50; ++i)
        pattern += "*a";
    EXPECT_EQ(Find(pattern + "*b"), "");
    EXPECT_EQ(Find(pattern), name + ' ');
}

TEST_F(Files, AreToldApartAndDeletedOnlyByAbsolutePaths)
{
    m_Root.Write("/c/f", "");
    EXPECT_TRUE(IsFile(u"/c/f") && !IsDirectory(u"/c/f"));
    EXPECT_TRUE(IsDirectory(u"/c") && !IsFile(u"/c"));
    EXPECT_FALSE(IsDirectory(u"."));
    EXPECT_THROW_AT(IsFile(u"f"), InvalidArgument, "ku/qlb/osdep/path:1124");
    EXPECT_THROW_AT(DeleteFile(u"f", false), InvalidArgument, "ku/qlb/osdep/path:1188");

    DeleteFile(u"/c/f", false);
    DeleteFile(u"/c/f", true);
    EXPECT_THROW_AT(DeleteFile(u"/c/f", false), PosixError, "ku/qlb/osdep/path:1221");
}

TEST_F(Files, AreCopiedOverOthersOnlyWhenAsked)
{
    m_Root.Write("/c/a", "new");
    m_Root.Write("/c/b", "older");
    EXPECT_THROW_AT(CopyFile(u"a", u"/c/b", true), InvalidArgument, "ku/qlb/osdep/path:1251");
    EXPECT_THROW_AT(CopyFile(u"/c/a", u"/c/b", false), FileAlreadyExists, "ku/qlb/osdep/path:1254");
    EXPECT_THROW_AT(CopyFile(u"/c/missing", u"/c/b", true), PosixError, "ku/qlb/osdep/path:1270");
    EXPECT_EQ(m_Root.Read("/c/b"), "older");

    CopyFile(u"/c/a", u"/c/b", true);
    CopyFile(u"/c/a", u"/c/A", true);
    EXPECT_EQ(m_Root.Read("/c/b"), "new");
    EXPECT_FALSE(m_Root.Exists("/c/A"));
}

TEST_F(Files, AMoveNeverDestroysTheOnlyCopy)
{
    m_Root.Write("/c/a", "only");
    for (const char16_t* sameFile : {u"/c/a", u"/c/A", u"/c/ku-rt/../a"})
        MoveFile(u"/c/a", sameFile);
    EXPECT_THROW(MoveFile(u"/c/missing", u"/c/a"), PosixError);
    EXPECT_THROW(MoveFile(u"/c/ku-rt", u"/c/a"), PosixError);
    ASSERT_EQ(mkfifo(m_Root.Host("/c/pipe").c_str(), 0600), 0);
    EXPECT_THROW(MoveFile(u"/c/pipe", u"/c/a"), PosixError);
    EXPECT_THROW(MoveFile(u"relative", u"/c/a"), InvalidArgument);
    EXPECT_THROW(MoveFile(u"/c/a", u"/c/missing/b"), PosixError);
    std::filesystem::create_directory_symlink(m_Root.Host("/c/ku-rt"), m_Root.Host("/c/folder"));
    for (const char16_t* folder : {u"/c/ku-rt", u"/c/ku-rt/", u"/c/folder"})
        EXPECT_THROW_AT(MoveFile(u"/c/a", folder), PosixError, "ku/qlb/osdep/path:1270");
    EXPECT_TRUE(std::filesystem::is_symlink(m_Root.Host("/c/folder")));
    EXPECT_EQ(m_Root.Read("/c/a"), "only");

    m_Root.Write("/c/b", "replaced");
    MoveFile(u"/c/a", u"/c/b");
    EXPECT_EQ(m_Root.Read("/c/b"), "only");
    EXPECT_FALSE(m_Root.Exists("/c/a"));
}

/// A long content by its size and hash, so that a failure stays readable.
std::string Summary(const std::string& content)
{
    return content.size() <= 40
               ? content
               : std::to_string(content.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(content));
}

/// The files and links directly in /c: each name with its content, or "-> " and where a link points.
std::map<std::string, std::string> FilesIn(const TempRoot& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(root.Host("/c"))) {
        const std::string name = "/c/" + entry.path().filename().string();
        if (entry.is_symlink())
            files[name] = "-> " + std::filesystem::read_symlink(entry.path()).filename().string();
        else if (entry.is_regular_file())
            files[name] = Summary(root.Read(name));
    }
    return files;
}

// A crash before any of the move's calls, or the failure of any one of them, leaves one whole copy under the source's
// or the destination's name, and every other file as it was. A crash loses what was written and not yet synced.
TEST_F(Files, AMoveKeepsOneWholeCopyUnderAKnownNameWhateverItMeets)
{
    std::string content; // more than one read
    for (int i = 0; i < 10'000; ++i)
        content += static_cast<char>('a' + i % 23);
    const std::string whole = Summary(content);
    const auto plant = [&](std::string_view planted) {
        m_Root.Write("/c/a", content);
        m_Root.Write("/c/b", "old");
        m_Root.Write("/c/elsewhere", "elsewhere");
        if (planted == "link")
            std::filesystem::create_symlink(m_Root.Host("/c/elsewhere"), m_Root.Host("/c/b.moving"));
        if (planted == "file")
            m_Root.Write("/c/b.moving", "a copy that a crash left");
        if (planted == "source")
            std::filesystem::rename(m_Root.Host("/c/a"), m_Root.Host("/c/b.moving"));
        if (planted == "kept") {
            // A failed sync, and then a failed removal of the copy.
            vxhost::SetFileFault([](std::string_view call, std::string_view path) {
                return call == "fsync" || (call == "unlink" && path == "/c/b.moving") ? EIO : 0;
            });
            EXPECT_THROW_AT(MoveFile(u"/c/a", u"/c/b"), PosixError, "ku/qlb/osdep/path:1270");
            vxhost::SetFileFault(nullptr);
        }
    };
    const struct {
        const char* planted;
        const char* source;
    } cases[] = {
        {"nothing", "/c/a"}, {"link", "/c/a"}, {"file", "/c/a"}, {"source", "/c/b.moving"}, {"kept", "/c/a"},
    };
    const std::map<std::string, int> lineOfFailed = {{"open", 1270},  {"read", 1270},   {"write", 1270},
                                                     {"fsync", 1270}, {"rename", 1301}, {"unlink", 1221}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.planted);
        const std::string source = c.source;
        const auto move = [&] { MoveFile(String(source.c_str()), u"/c/b"); };
        const auto wholeCopies = [&](const std::map<std::string, std::string>& files) {
            return (files.contains(source) && files.at(source) == whole) +
                   (files.contains("/c/b") && files.at("/c/b") == whole);
        };

        // Before each call a crash leaves what is there now, less what has not been synced.
        plant(c.planted);
        auto others = FilesIn(m_Root);
        others.erase(source);
        others.erase("/c/b");
        std::vector<std::string> calls;
        bool unsynced = false;
        vxhost::SetFileFault([&](std::string_view call, std::string_view) {
            auto files = FilesIn(m_Root);
            if (unsynced)
                files.erase("/c/b");
            EXPECT_GE(wholeCopies(files), 1) << "a crash before call " << calls.size() + 1 << ", " << call;
            for (const auto& [name, was] : others)
                EXPECT_EQ(files[name], was) << name;
            calls.emplace_back(call);
            unsynced = call == "write" || (unsynced && call != "fsync");
            return 0;
        });
        move();
        vxhost::SetFileFault(nullptr);
        EXPECT_FALSE(unsynced);
        auto moved = others;
        moved["/c/b"] = whole;
        EXPECT_EQ(FilesIn(m_Root), moved);

        for (std::size_t failing = 0; failing < calls.size(); ++failing) {
            SCOPED_TRACE("call " + std::to_string(failing + 1) + ", " + calls[failing]);
            std::filesystem::remove_all(m_Root.Host("/c"));
            plant(c.planted);
            auto before = FilesIn(m_Root);
            std::size_t made = 0;
            vxhost::SetFileFault([&](std::string_view, std::string_view) { return made++ == failing ? EIO : 0; });
            EXPECT_THROW_AT(move(), PosixError, "ku/qlb/osdep/path:" + std::to_string(lineOfFailed.at(calls[failing])));
            vxhost::SetFileFault(nullptr);

            // Failing to remove the source after the destination was replaced removes the destination again.
            if (calls[failing] == "unlink")
                before.erase("/c/b");
            const auto after = FilesIn(m_Root);
            EXPECT_EQ(after, before);
            EXPECT_EQ(wholeCopies(after), 1);
        }
        std::filesystem::remove_all(m_Root.Host("/c"));
    }

    // Another task moved the source away meanwhile: the destination holds the only copy.
    plant("nothing");
    vxhost::SetFileFault([&](std::string_view call, std::string_view) {
        if (call == "rename")
            std::filesystem::remove(m_Root.Host("/c/a"));
        return 0;
    });
    EXPECT_THROW_AT(MoveFile(u"/c/a", u"/c/b"), PosixError, "ku/qlb/osdep/path:1221");
    vxhost::SetFileFault(nullptr);
    EXPECT_EQ(FilesIn(m_Root), (std::map<std::string, std::string>{{"/c/b", whole}, {"/c/elsewhere", "elsewhere"}}));
}

TEST_F(Files, DirectoriesAreMadeAndRemovedOrTheReasonIsGiven)
{
    CreateParentDirectories(u"/c/a/b/file");
    EXPECT_TRUE(m_Root.Exists("/c/a/b/") && !m_Root.Exists("/c/a/b/file"));
    EXPECT_THROW_AT(CreateParentDirectories(u"a/b"), InvalidArgument, "ku/qlb/osdep/path:728");
    EXPECT_THROW_AT(CreateParentDirectories(nullptr), InvalidArgument, "ku/qlb/osdep/path:731");

    m_Root.Write("/c/f", "");
    EXPECT_THROW_AT(MakeDirectory(u"/c/a"), ObjectAlreadyExists, "ku/qlb/osdep/path:608");
    EXPECT_THROW_AT(MakeDirectory(u"/c/missing/a"), AccessDenied, "ku/qlb/osdep/path:610");
    EXPECT_THROW_AT(MakeDirectory(u"/c/f/a"), ObjectAlreadyExists, "ku/qlb/osdep/path:614");

    RemoveDirectory(u"/c/a", true);
    try {
        RemoveDirectory(u"/c/a", false);
        ADD_FAILURE() << "removed a directory that is not empty";
    } catch (const AccessDenied& error) {
        EXPECT_STREQ(error.what(), "Access denied: /c/a");
        EXPECT_EQ(error.line(), 635);
    }
    RemoveDirectory(u"/c/a/b", false);
    EXPECT_FALSE(m_Root.Exists("/c/a/b"));
}

} // namespace
