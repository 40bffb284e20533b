/*
 * Tests the INI reader and the manager class built on it. Most tests feed text through an
 * in-memory stream into one `Ini` that is reused from case to case, then flatten its sections,
 * entries and line numbers into a string to compare. A new read replaces what the last one left,
 * so each expected string stands for one text alone. Other tests cover lookups, number conversion,
 * failing allocations and real files under a temporary root.
 */
#include "ku/qlb/osdep/INIFileManager.h"
#include "tests/support/FailingHeap.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

class IniReader : public testing::Test {
protected:
    ~IniReader() override { IniDelete(m_Ini); }

    // The text is taken by value because fmemopen wants a writable buffer. The stream closes on
    // return, before the text goes away.
    int Read(std::string text)
    {
        const std::unique_ptr<FILE, int (*)(FILE*)> stream(fmemopen(text.data(), text.size(), "rb"), fclose);
        return IniReadStream(m_Ini, stream.get());
    }

    /// Everything held, as "[section]@line key=value@line ".
    std::string Contents() const
    {
        std::string text;
        IniSection* section = nullptr;
        IniEntry* entry = nullptr;
        // Positions in these lists start at 1, and the lookup fails past the last item, which ends
        // both loops.
        for (u32 s = 1; ListGetItem(m_Ini->sections, &section, s); ++s) {
            text += "["s + section->name + "]@" + std::to_string(section->lineNumber) + " ";
            for (u32 e = 1; ListGetItem(section->entries, &entry, e); ++e)
                text += entry->key + "="s + entry->value + "@" + std::to_string(entry->lineNumber) + " ";
        }
        return text;
    }

    Ini* m_Ini = IniNew(0);
};

TEST_F(IniReader, ReadsEachFormOfLine)
{
    const struct {
        std::string text;
        u32 flags;
        const char* contents;
        int firstErrorLine;
    } cases[] = {
        {"\xEF\xBB\xBF[s]\na=1", 2, "[s]@1 a=1@2 ", -1},
        {"; x=1\n\x01 [ s t ] junk\n a b = c = d \t\n", 2, "[s t]@2 a b=c = d@3 ", -1},
        {"\n[s]\n", 2, "[s]@2 ", 1},
        {"[s]\n\na=1\n\n", 2, "[s]@1 a=1@3 ", 2},
        {"early=1\n[s]\n[t\n[ ]\n=1\nb=\nc:1\na=1", 2, "[s]@2 a=1@8 ", 3},
        {"[s]\nb= ", 1, "[s]@1 b=@2 ", -1},
        {"a:1\nb:=2\nc=3:4\nd: =5", 8, "[(null)]@-1 a=1@1 b=2@2 c=3:4@3 d==5@4 ", -1},
        {"[s]\na=\" x \"\nb='y'\nc=\"\nd=\"z'", 2, "[s]@1 a= x @2 b='y'@3 c=\"@4 d=\"z'@5 ", -1},
        {"[s]\na=\"x\"\nb='y'", 4, "[s]@1 a=\"x\"@2 b=y@3 ", -1},
        {"[s]\na=1\n[t]\n[S]\nb=2\nA=\"3\"", 2, "[s]@4 a=3@6 b=2@5 [t]@3 ", -1},
        {"[s]\nk Line1=ab\nk Line2=cd\nother Line07=ef\nj Line01=g\nz=1\nj Line2=h", 2,
         "[s]@1 k=abcdef@2 j=g@5 z=1@6 j Line2=h@7 ", -1},
        {"[s]\na Line1=1\na Line2147483648=2\nb Line1x=3\nc Line=4\nd Line Line1=5", 2,
         "[s]@1 a=1@2 a Line2147483648=2@3 b Line1x=3@4 c Line=4@5 d Line Line1=5@6 ", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_Ini->flags = c.flags;
        EXPECT_EQ(Read(c.text), 0);
        EXPECT_EQ(Contents(), c.contents);
        EXPECT_EQ(m_Ini->firstErrorLine, c.firstErrorLine);
    }
}

TEST_F(IniReader, EndsALineWhereverItsEndFallsInTheBuffers)
{
    for (const std::string& end : {"\r\n"s, "\n\r"s, "\n"s, "\r"s, "\0"s}) {
        for (const int length : {3, 254, 255, 256, 511, 2082, 2083, 2084, 1'000'000}) {
            // The two brackets, like "a=", bring the line to exactly `length` characters. The
            // lengths lie just around the buffer sizes.
            const std::string name(length - 2, 'x');
            ASSERT_EQ(Read("[" + name + "]" + end + "a=" + name + end + end + "b=" + name), 0);
            // Comparing inside the assertion keeps up to a million characters out of a failure
            // message.
            ASSERT_TRUE(Contents() == "[" + name + "]@1 a=" + name + "@2 b=" + name + "@4 ") << length;
            ASSERT_EQ(m_Ini->firstErrorLine, 3);
        }
    }
}

TEST_F(IniReader, EndsALineThatFillsTheLineBufferAtTheNextLineEndOrAtTheEndOfTheFile)
{
    // 255 characters and the terminator fill the first line buffer, 511 the second; 2084 bytes fill the read buffer.
    const auto pair = [](int length) { return "a=" + std::string(length - 2, 'x'); };
    const struct {
        std::string text;
        std::string contents;
    } cases[] = {
        {"[s]\n" + pair(255) + "\rb=2", "[s]@1 " + pair(255) + "@2 b=2@3 "},
        {"[s]\r" + pair(255) + "\nb=2", "[s]@1 " + pair(255) + "@2 b=2@3 "},
        {"[s]\r\n" + pair(511) + "\n\rb=2", "[s]@1 " + pair(511) + "@2 b=2@3 "},
        {"[s]\n" + pair(255), "[s]@1 " + pair(255) + "@2 "},
        {"[s]\n" + pair(511), "[s]@1 " + pair(511) + "@2 "},
        {"[s]\n" + pair(2080), "[s]@1 " + pair(2080) + "@2 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        ASSERT_EQ(Read(c.text), 0);
        EXPECT_TRUE(Contents() == c.contents) << Contents().substr(0, 40);
        EXPECT_EQ(m_Ini->firstErrorLine, -1);
    }
}

TEST_F(IniReader, RefusesWideTextAndOverlongBaseNames)
{
    // The byte order marks of UTF-16 and UTF-32, in both byte orders, are refused with -3.
    for (const std::string& mark : {"\xFF\xFE"s, "\xFE\xFF"s, "\xFF\xFE\0\0"s, "\0\0\xFE\xFF"s})
        EXPECT_EQ(Read(mark), -3);

    const std::string base(255, 'k');
    EXPECT_EQ(Read("[s]\n" + base + " Line1=a"), 0);
    EXPECT_TRUE(IniEntryExists(m_Ini, "s", base.c_str()));
    // One character more than the 255 accepted above is too long. The read stops with an error,
    // but what came before it stays, and the refused entry remains under its full key.
    EXPECT_EQ(Read("[s]\na Line1=1\na Line2=2\nk" + base + " Line1=3"), kIniNameTooLong);
    EXPECT_EQ(Contents(), "[s]@1 a=12@2 k" + base + " Line1=3@4 ");
}

TEST_F(IniReader, FindsNamesLooselyUnlessToldOtherwise)
{
    const std::string text = "[Main]\nKey=\"one\"\nkey=two\n[main]\n[Other]";
    // Without merging, equal names stay separate entries in file order, and a lookup returns the
    // first that matches.
    m_Ini->merge = false;
    Read(text);
    EXPECT_EQ(Contents(), "[Main]@1 Key=one@2 key=two@3 [main]@4 [Other]@5 ");

    const char* value = nullptr;
    ASSERT_EQ(IniGetValue(m_Ini, " MAIN\t", " KEY ", &value), 1);
    EXPECT_STREQ(value, "one");
    EXPECT_EQ(m_Ini->lastLine, 2);
    // The lookup leaves its section as the current one. 34 is the double quote that was stripped
    // from the value.
    EXPECT_EQ((*static_cast<IniEntry**>(ListGetItemPtr(m_Ini->currentSection->entries, 1)))->quote, 34);
    EXPECT_FALSE(IniSectionExists(m_Ini, "Mai"));
    EXPECT_FALSE(IniSectionExists(m_Ini, "Main x"));

    m_Ini->caseSensitive = true;
    EXPECT_FALSE(IniSectionExists(m_Ini, "MAIN"));
    // With case taken into account, "key" passes over "Key" and finds the second entry.
    ASSERT_EQ(IniGetValue(m_Ini, "Main", "key", &value), 1);
    EXPECT_STREQ(value, "two");
}

// A result of 1 means converted, 0 means blank or missing, and -5022 means not a number that fits.
// In the last two cases `value` must keep its 9. The rows include 2^32, one past the largest u32,
// and 2^64 + 1, which would look like 1 if a 64-bit sum wrapped around.
TEST_F(IniReader, ConvertsOnlyUnsignedDecimalNumbers)
{
    const std::tuple<const char*, int, u32> cases[] = {
        {" 42 ", 1, 42},
        {"+7", 1, 7},
        {"004294967295", 1, 0xFFFFFFFF},
        {"4294967296", -5022, 9},
        {" ", 0, 9},
        {"-0", -5022, 9},
        {"18446744073709551617", -5022, 9},
        {"4x", -5022, 9},
        {"+", -5022, 9},
        {"+ 1", -5022, 9},
        {"1 2", -5022, 9},
    };
    for (const auto& [text, result, number] : cases) {
        // The quotes keep the blanks around the number, which would otherwise be trimmed on
        // reading.
        Read("[s]\nn=\""s + text + '"');
        u32 value = 9;
        EXPECT_EQ(IniGetU32(m_Ini, "s", "n", &value), result) << text;
        EXPECT_EQ(value, number) << text;
        EXPECT_EQ(IniGetU32(m_Ini, "s", "missing", &value), 0);
    }
}

TEST_F(IniReader, ReportsEveryFailedAllocation)
{
    const std::string text = "x=0\n[s]\na=\"1\"\na=2\nb Line1=3\nb Line2=4\n;" + std::string(300, 'c');
    m_Ini->flags |= kIniLooseSyntax;
    // Each round lets one more allocation succeed, so the failure moves through the whole read
    // until a round has none. The text needs a section for early entries, a replaced value, a
    // joined value and a line longer than the first buffer.
    for (int successes = 0;; ++successes) {
        const FailingHeap heap(successes);
        const int result = Read(text);
        ASSERT_EQ(result, heap.HasFailed() ? -12 : 0) << successes;
        if (result == 0)
            break;
    }
    EXPECT_EQ(Contents(), "[(null)]@-1 x=0@1 [s]@2 a=2@4 b=34@5 ");
}

TEST_F(IniReader, RemembersOnlyAFileThatItCouldRead)
{
    const TempRoot root;
    root.Write("/c/a.ini", "[s]");
    ASSERT_EQ(IniReadFile(m_Ini, "/c/a.ini"), 0);
    EXPECT_GT(m_Ini->fileTime, 0);

    // A path of 256 characters. This failure and the two after it must leave the path of the last
    // good read in place.
    const std::string longPath = "/c/" + std::string(253, 'x');
    root.Write(longPath, "[s]");
    EXPECT_EQ(IniReadFile(m_Ini, longPath.c_str()), kIniNameTooLong);
    EXPECT_EQ(IniReadFile(m_Ini, "/c/missing.ini"), -22);
    EXPECT_EQ(IniReadFile(m_Ini, "/c/ku-rt"), -5002);
    EXPECT_STREQ(m_Ini->path, "/c/a.ini");
    EXPECT_EQ(IniGetFileTime("", &m_Ini->fileTime), -4);
    EXPECT_EQ(IniNew(1), nullptr);
}

TEST(INIFileManager, UsesItsDefaultNamesAndFindsNothingAfterAFailedRead)
{
    const TempRoot root;
    root.Write("/ku-rt.ini", "[Kuvaro]\nDefault=5\n[Shared]\nn=6\nbad=x");
    ku::qlb::osdep::INIFileManager manager("/ku-rt.ini", "Shared");
    u32 value = 0;
    EXPECT_TRUE(manager.GetUnsignedValue("", "", value));
    EXPECT_EQ(value, 5U);
    EXPECT_TRUE(manager.GetUnsignedValue("Shared", "n", value));
    EXPECT_FALSE(manager.GetUnsignedValue("Shared", "bad", value));
    EXPECT_EQ(value, 6U);

    // The key of 256 characters makes the read fail. Although Default=5 stands before it in the
    // file, the manager must not answer from what was read up to there.
    root.Write("/ku-rt.ini", "[Kuvaro]\nDefault=5\n" + std::string(256, 'k') + " Line1=x");
    manager.load();
    EXPECT_FALSE(manager.isLoaded());
    EXPECT_FALSE(manager.GetUnsignedValue("", "", value));
}

} // namespace
