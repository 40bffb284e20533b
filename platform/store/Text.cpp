/*
 * Converts between the UTF-16 that the program uses and UTF-8, folds letter case and spells out
 * GUIDs. ToUtf8 joins a surrogate pair into one code point before AppendUtf8 encodes it, and
 * FromUtf8 splits such a point again. Only ToUtf8 checks its input.
 */
#include "platform/store/Text.h"

#include <bit>

namespace zcsin {

namespace {

constexpr char32_t kHighSurrogate = 0xD800;
constexpr char32_t kLowSurrogate = 0xDC00;
constexpr char32_t kSurrogateBits = 0x3FF;
constexpr char32_t kFirstPaired = 0x10000;

bool Is(char32_t surrogate, char32_t unit)
{
    // Clearing the low ten bits leaves the start of the range: 0xDBFF becomes 0xD800.
    return (unit & ~kSurrogateBits) == surrogate;
}

void AppendUtf8(char32_t point, std::string& out)
{
    constexpr u8 kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
    // Counts the bytes after the lead. U+20AC passes two of the tests, so the lead is 0xE0 | 0x2,
    // and 0x82 and 0xAC follow.
    int continuations = (point >= 0x80) + (point >= 0x800) + (point >= kFirstPaired);
    out += static_cast<char>(kLeadMarks[continuations] | point >> 6 * continuations);
    while (continuations-- > 0)
        out += static_cast<char>(0x80 | (point >> 6 * continuations & 0x3F));
}

} // namespace

std::optional<std::string> ToUtf8(std::u16string_view text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t point = text[at];
        // The increment inside also consumes the low half: 0xD83D and 0xDE00 give 0x10000 +
        // 0xF600, which is U+1F600.
        if (Is(kHighSurrogate, point) && at + 1 < text.size() && Is(kLowSurrogate, text[at + 1]))
            point = kFirstPaired + ((point & kSurrogateBits) << 10 | (text[++at] & kSurrogateBits));
        else if (Is(kHighSurrogate, point) || Is(kLowSurrogate, point))
            return std::nullopt;
        AppendUtf8(point, out);
    }
    return out;
}

std::u16string FromUtf8(std::string_view text)
{
    std::u16string out;
    for (std::size_t at = 0; at < text.size();) {
        const u8 lead = text[at++];
        const int length = std::countl_one(lead);
        // The lead's leading ones give the sequence's length, 0 for ASCII. For 0xE2 that is 3, and
        // the mask 0x0F keeps 0x2.
        char32_t point = lead & 0x7F >> length;
        for (int i = 1; i < length; ++i)
            point = point << 6 | (text[at++] & 0x3F);

        if (point >= kFirstPaired) {
            out += static_cast<WCHAR>(kHighSurrogate | (point - kFirstPaired) >> 10);
            // The low ten bits need no subtraction, since 0x10000 has none of them set.
            point = kLowSurrogate | (point & kSurrogateBits);
        }
        out += static_cast<WCHAR>(point);
    }
    return out;
}

std::u16string Folded(const WCHAR* text)
{
    std::u16string folded(ku::qlb::osdep::ViewOf(text));
    std::ranges::transform(folded, folded.begin(), ku::qlb::osdep::FoldCase<WCHAR>);
    return folded;
}

std::string GuidText(const GUID& guid)
{
    ku::qlb::String text;
    ku::qlb::GuidToString(guid, text);
    return {text.begin(), text.end()};
}

} // namespace zcsin
