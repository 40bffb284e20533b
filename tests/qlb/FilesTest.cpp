#include "ku/qlb/osdep/FindFiles.h"
#include "ku/qlb/osdep/OSException.h"
#include "ku/qlb/osdep/path.h"
#include "tests/support/TempRoot.h"
#include "tests/support/Throws.h"

#include <set>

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
    EXPECT_THROW(MoveFile(u"relative", u"/c/a"), InvalidArgument);
    EXPECT_THROW(MoveFile(u"/c/a", u"/c/missing/b"), PosixError);
    EXPECT_EQ(m_Root.Read("/c/a"), "only");

    m_Root.Write("/c/b", "replaced");
    MoveFile(u"/c/a", u"/c/b");
    EXPECT_EQ(m_Root.Read("/c/b"), "only");
    EXPECT_FALSE(m_Root.Exists("/c/a"));
}

TEST_F(Files, AMoveThatFailsLeavesTheSourceAndTheDestinationAsTheyWere)
{
    const struct {
        const char* call;
        const char* path;
        i32 line;
    } cases[] = {
        {"copy", "/c/a", 1270},
        {"unlink", "/c/a", 1221},
        {"rename", "/c/b.moving", 1301},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        m_Root.Write("/c/a", "new");
        m_Root.Write("/c/b", "old");
        vxhost::SetFileFault([&](std::string_view call, std::string_view path) {
            return call == c.call && path == c.path ? EACCES : 0;
        });
        EXPECT_THROW_AT(MoveFile(u"/c/a", u"/c/b"), PosixError, "ku/qlb/osdep/path:" + std::to_string(c.line));
        vxhost::SetFileFault(nullptr);

        EXPECT_EQ(m_Root.Read("/c/a"), "new");
        EXPECT_EQ(m_Root.Read("/c/b"), "old");
        EXPECT_FALSE(m_Root.Exists("/c/b.moving"));
    }

    // When the way back fails too, the content stays in the copy.
    vxhost::SetFileFault([](std::string_view call, std::string_view path) {
        return call == "rename" || (call == "copy" && path == "/c/b.moving") ? EACCES : 0;
    });
    EXPECT_THROW_AT(MoveFile(u"/c/a", u"/c/b"), PosixError, "ku/qlb/osdep/path:1301");
    vxhost::SetFileFault(nullptr);
    EXPECT_FALSE(m_Root.Exists("/c/a"));
    EXPECT_EQ(m_Root.Read("/c/b"), "old");
    EXPECT_EQ(m_Root.Read("/c/b.moving"), "new");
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
