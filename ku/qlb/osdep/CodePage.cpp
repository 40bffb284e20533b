#include "ku/qlb/osdep/CodePage.h"

#include "ku/qlb/osdep/OSException.h"
#include "ku/qlb/osdep/RTSymbolLoader.h"

namespace ku::qlb::osdep {

namespace {

constexpr int kNoRoutine = -1;

/// One direction of conversion, with its throw sites.
template <typename From, typename To>
struct Conversion {
    /// Calls the platform's routine, or returns kNoRoutine.
    int (*platform)(u32 codePage, const From* source, int count, To* out, int capacity);

    const char* file;
    i32 badLocaleLine;
    i32 noRoomLine;
    i32 measureFailedLine;
    i32 convertFailedLine;

    u32 Measure(const From* first, const From* last, u32 codePage) const
    {
        if (first == last)
            return 0;
        const int count = platform(codePage, first, last - first, nullptr, 0);
        if (count == 0)
            throw PosixError(measureFailedLine, file);
        return count == kNoRoutine ? last - first : count;
    }

    u32 Convert(const From* first, const From* last, const char* locale, u32 codePage, To* out, To** outEnd) const
    {
        int count = 0;
        if (first != last) {
            count = platform(codePage, first, last - first, out, *outEnd - out);
            if (count == 0)
                throw PosixError(convertFailedLine, file);
            if (count == kNoRoutine)
                count = ConvertUnitByUnit(first, last, ViewOf(locale), out, *outEnd);
        }
        *outEnd = out + count;
        return count;
    }

    int ConvertUnitByUnit(const From* first, const From* last, std::string_view locale, To* out, To* outEnd) const
    {
        if (!locale.empty() && locale != "US-ASCII")
            throw exception::InvalidLocale(badLocaleLine, file);

        const auto count = std::min(last - first, outEnd - out);
        std::transform(first, first + count, out, [](From unit) {
            const u32 value = static_cast<std::make_unsigned_t<From>>(unit);
            return static_cast<To>(value <= 0xFF ? value : '?');
        });
        if (first + count != last)
            throw PosixError(noRoomLine, file);
        return count;
    }
};

int PlatformAnsiToWide(u32 codePage, const char* source, int count, char16_t* out, int capacity)
{
    const auto routine = RTSymbolLoader::instance().MultiByteToWideChar;
    return routine ? routine(codePage, 0, source, count, out, capacity, -1) : kNoRoutine;
}

constexpr Conversion<char, char16_t> kAnsiToWide{PlatformAnsiToWide, "ku/qlb/osdep/AnsiToWide", 103, 111, 142, 173};

int PlatformWideToAnsi(u32 codePage, const char16_t* source, int count, char* out, int capacity)
{
    const auto routine = RTSymbolLoader::instance().WideCharToMultiByte;
    return routine ? routine(codePage, 0, source, count, out, capacity, nullptr, nullptr) : kNoRoutine;
}

constexpr Conversion<char16_t, char> kWideToAnsi{PlatformWideToAnsi, "ku/qlb/osdep/WideToAnsi", 104, 112, 151, 178};

} // namespace

u32 AnsiToWideLength(const char* first, const char* last, const char* /*locale*/, u32 codePage)
{
    return kAnsiToWide.Measure(first, last, codePage);
}

u32 AnsiToWide(const char* first, const char* last, const char* locale, u32 codePage, char16_t* out, char16_t** outEnd)
{
    return kAnsiToWide.Convert(first, last, locale, codePage, out, outEnd);
}

u32 WideToAnsiLength(const char16_t* first, const char16_t* last, const char* /*locale*/, u32 codePage)
{
    return kWideToAnsi.Measure(first, last, codePage);
}

u32 WideToAnsi(const char16_t* first, const char16_t* last, const char* locale, u32 codePage, char* out, char** outEnd)
{
    return kWideToAnsi.Convert(first, last, locale, codePage, out, outEnd);
}

} // namespace ku::qlb::osdep
