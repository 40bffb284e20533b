#include "ku/qlb/Guid.h"
#include "ku/qlb/Utf8ToWide.h"
#include "ku/qlb/WideToUtf8.h"
#include "ku/qlb/osdep/CodePage.h"
#include "ku/qlb/osdep/OSException.h"
#include "ku/qlb/osdep/SerializeUtf16.h"
#include "tests/support/Bytes.h"
#include "tests/support/Routines.h"
#include "tests/support/Throws.h"

#include <cerrno>

using namespace ku::qlb;
using namespace ku::qlb::exception;
using namespace ku::qlb::osdep;

namespace {

constexpr GUID kGuid{0xD57C1F31, 0x7BAE, 0x4034, {0xA0, 0x3E, 0x6B, 0x2B, 0xA4, 0x2C, 0x30, 0xF0}};

TEST(Guid, IsWrittenInUpperCaseAndReadInEither)
{
    String text(u"earlier");
    GuidToString(kGuid, text);
    EXPECT_EQ(text.view(), u"{D57C1F31-7BAE-4034-A03E-6B2BA42C30F0}");

    GUID guid{};
    StringToGuid(&guid, u"{d57c1f31-7bae-4034-A03E-6b2ba42c30f0}");
    EXPECT_EQ(guid, kGuid);
}

TEST(Guid, AnyOtherTextIsRefusedAndLeavesTheResultAlone)
{
    const String valid(u"{00000000-0000-0000-0000-000000000000}");
    GUID guid = kGuid;
    EXPECT_THROW_AT(StringToGuid(&guid, valid.substr(1)), BadGuidString, "ku/qlb/Guid:228");
    EXPECT_THROW_AT(StringToGuid(&guid, valid + u" "), BadGuidString, "ku/qlb/Guid:228");
    for (u32 at = 0; at < valid.length(); ++at) {
        for (const char16_t wrong : {u'g', u'(', u'\0', u'\u0130'}) {
            String text = valid;
            text[at] = wrong;
            EXPECT_THROW_AT(StringToGuid(&guid, text), BadGuidString, "ku/qlb/Guid:251") << at;
        }
    }
    EXPECT_EQ(guid, kGuid);
}

TEST(Guid, IsOrderedByItsFieldsAsUnsignedNumbers)
{
    const GUID ascending[] = {{0, 0, 0, {0x7F, 0xFF}}, {0, 0, 0, {0x80}}, {0, 0, 0xFF, {}},      {0, 0, 0x8000, {}},
                              {0, 1, 0, {}},           {0xFF, 0, 0, {}},  {0x80000000, 0, 0, {}}};
    EXPECT_TRUE(std::ranges::is_sorted(ascending));
    EXPECT_FALSE(ascending[1] < ascending[0]);
}

TEST(Utf16, IsLittleEndianAndFitsItsRangeOrThrows)
{
    Bytes bytes = Hex("EE EE EE EE EE");
    u8* first = bytes.data();
    EXPECT_THROW_AT(SerializeUtf16(u"A\u20AC", first, first + 3), BufferOverflow, ":0");
    EXPECT_THROW_AT(SerializeUtf16(u"", first + 1, first), BufferOverflow, ":0");
    SerializeUtf16(u"A\u20AC", first, first + 4);
    EXPECT_EQ(bytes, Hex("41 00 AC 20 EE"));
    EXPECT_EQ(DeserializeUtf16(first, first + 5).view(), u"A\u20AC");
}

TEST(Utf8, CarriesEachUnitOnItsOwn)
{
    const std::u16string wide{0x7F, 0x80, 0x7FF, 0x800, 0xD83D, 0xDE00, 0xFFFF};
    const std::string narrow = "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\xA0\xBD\xED\xB8\x80\xEF\xBF\xBF";
    EXPECT_EQ(Utf8ToWide(narrow.data(), narrow.size()).get(), wide);
    EXPECT_EQ(WideToUtf8(wide.data(), wide.data() + wide.size()).get(), narrow);
    EXPECT_EQ(Utf8ToWide(nullptr, 3)[0], 0);
    EXPECT_EQ(WideToUtf8(nullptr, nullptr)[0], 0);
}

TEST(Utf8, RefusesMalformedSequences)
{
    const std::pair<std::string_view, std::string> cases[] = {
        {"\x80", "61"},      {"\xC1\x80", "61"}, {"\xC2!", "61"},     {"\xE0\x9F\xBF", "75"},
        {"\xE2\x82!", "75"}, {"\xC2", "171"},    {"\xE2\x82", "171"}, {"\xF0\x9F\x98\x80", "150"},
    };
    for (const auto& c : cases) {
        const std::vector<char> text(c.first.begin(), c.first.end());
        EXPECT_THROW_AT(Utf8ToWide(text.data(), text.size()), InvalidSequence, "ku/qlb/Utf8ToWide:" + c.second);
    }
}

TEST(Utf8, StopsBeforeWhatDoesNotFit)
{
    const char16_t wide[] = u"a\u20ACb";
    const char16_t* wideSource = wide;
    const u32 limit = 3;
    char bytes[limit];
    EXPECT_EQ(WideToUtf8Length(wide, wide + 3, &limit), 1U);
    EXPECT_EQ(WideToUtf8(&wideSource, wide + 3, bytes, bytes + limit), 1U);
    EXPECT_EQ(wideSource, wide + 1);
    EXPECT_THROW_AT(WideToUtf8(&wideSource, wide + 3, bytes + 1, bytes), InvalidArgument, "ku/qlb/WideToUtf8:230");

    const char narrow[] = "\xC2\xA9!";
    const char* source = narrow;
    char16_t unit = 0;
    EXPECT_EQ(Utf8ToWide(&source, narrow + 3, &unit, &unit + 1), 1U);
    EXPECT_EQ(source, narrow + 2);
    EXPECT_THROW_AT(Utf8ToWide(&source, narrow + 3, nullptr, nullptr), InvalidArgument, "ku/qlb/Utf8ToWide:272");
}

class CodePage : public testing::Test {
protected:
    static u32 ToWide(const char* locale, int room)
    {
        char16_t out[2];
        char16_t* end = out + room;
        return AnsiToWide(kNarrow, kNarrow + 2, locale, out, &end);
    }

    static u32 ToNarrow(const char* locale, int room)
    {
        char out[2];
        char* end = out + room;
        return WideToAnsi(kWide, kWide + 2, locale, out, &end);
    }

    static constexpr char kNarrow[] = "ab";
    static constexpr char16_t kWide[] = u"ab";
};

TEST_F(CodePage, WithoutThePlatformsRoutinesMapsBytesToUnits)
{
    EXPECT_EQ(String("A\xE4").view(), u"A\u00E4");
    EXPECT_EQ(NarrowString(u"A\u00FF\u0100").view(), "A\xFF?");
    EXPECT_EQ(ToWide("US-ASCII", 2), 2U);
    EXPECT_EQ(AnsiToWideLength(kNarrow, kNarrow + 2, "de_DE"), 2U);

    EXPECT_THROW_AT(ToWide("de_DE", 2), InvalidLocale, "ku/qlb/osdep/AnsiToWide:103");
    EXPECT_THROW_AT(ToWide("", 1), PosixError, "ku/qlb/osdep/AnsiToWide:111");
    EXPECT_THROW_AT(ToNarrow("de_DE", 2), InvalidLocale, "ku/qlb/osdep/WideToAnsi:104");
    EXPECT_THROW_AT(ToNarrow("", 1), PosixError, "ku/qlb/osdep/WideToAnsi:112");
}

/// A code page in which a text that starts with '!' becomes three 'x', and no other converts.
template <typename From, typename To, typename... Rest>
int ConvertOddly(u32, u32, const From* source, int, To* out, int capacity, Rest...)
{
    std::fill_n(out, capacity, 'x');
    errno = EILSEQ;
    return *source == '!' ? 3 : 0;
}

TEST_F(CodePage, UsesThePlatformsRoutinesWhereItHasThem)
{
    const ReplacedRoutine toWide("MultiByteToWideChar", &ConvertOddly<char, char16_t, int>);
    const ReplacedRoutine toNarrow("WideCharToMultiByte", &ConvertOddly<char16_t, char, const char*, int*>);
    EXPECT_EQ(String("!").view(), u"xxx");
    EXPECT_EQ(NarrowString(u"!").view(), "xxx");
    EXPECT_TRUE(String("").empty());

    EXPECT_THROW_AT(String{kNarrow}, PosixError, "ku/qlb/osdep/AnsiToWide:142");
    EXPECT_THROW_AT(ToWide("", 2), PosixError, "ku/qlb/osdep/AnsiToWide:173");
    EXPECT_THROW_AT(NarrowString{kWide}, PosixError, "ku/qlb/osdep/WideToAnsi:151");
    EXPECT_THROW_AT(ToNarrow("", 2), PosixError, "ku/qlb/osdep/WideToAnsi:178");
}

} // namespace
