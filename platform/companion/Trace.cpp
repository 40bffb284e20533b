// The trace and the error log. Both go to standard error:
//
//     line := date " " time " " tag " " text "\n"

#include <zcsCompanionHost.h>

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

constexpr std::size_t kLongestText = 2048;
constexpr char kErrorTag = '!';

std::atomic<u32> s_TraceMask = 0;

} // namespace

void companion::SetTraceMask(u32 mask)
{
    s_TraceMask = mask;
}

u32 zcsGetTraceFlags()
{
    return s_TraceMask;
}

u32 zcs_zcTracer::GetTraceMask()
{
    return s_TraceMask;
}

void zcs_zcTracer::TraceOutput(char tag, const char* text, bool)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%F %T", &local);

    // Clients choose some of the text, and must not be able to forge lines.
    char line[kLongestText] = {};
    const std::string_view kept = std::string_view(text).substr(0, sizeof line - 1);
    const auto isControl = [](u8 byte) { return byte < ' '; };
    std::ranges::replace_copy_if(kept, line, isControl, '?');

    std::fprintf(stderr, "%s.%03d %c %s\n", stamp, static_cast<int>(now.tv_nsec / 1'000'000), tag, line);
}

void zcs_zcTracer::TraceArgsHelper()
{
    char text[kLongestText];
    TraceOutput(static_cast<char>(m_Direction), GetStringContentsA(text, sizeof text), false);
}

void RtLog_listLog(int /*list*/, i32 code, int /*flags*/, const char* message, const char* function)
{
    char text[kLongestText];
    std::snprintf(text, sizeof text, "%s (0x%08X) in %s", message, static_cast<unsigned>(code), function);
    zcs_zcTracer::TraceOutput(kErrorTag, text, false);
}
