#include "source/Servers/Out/Server/zcsTrace.h"

#include "ku/qlb/osdep/PerformanceCounter.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr bool kTimingEnabled = false;
constexpr const char* kComponent = "zcssvr";
constexpr u32 kNanosecondsPerMicrosecond = 1000;

u64 Microseconds()
{
    return ku::qlb::osdep::PerformanceCounter().read(kNanosecondsPerMicrosecond);
}

} // namespace

void zcsTrace(u32 bits, const char* format, ...)
{
    if (!zcsIsTraced(bits))
        return;

    char text[256];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    zcs_zcTracer::TraceOutput(' ', text, false);
}

void zcsPrintErrorLine(const char* file, long line, HRESULT result, const char* text)
{
    if (const int flags = zcsGetTraceFlags() & (kTraceFailures | kTraceErrors))
        std::fprintf(stderr, "%s(%ld) : trace %d %ld: %s\n", file, line, flags, long{result}, text);
}

CzcsTimingBlock::CzcsTimingBlock(const char* function, const char* description)
    : m_Function(function), m_Description(description), m_StartMicroseconds(kTimingEnabled ? Microseconds() : 0)
{}

CzcsTimingBlock::~CzcsTimingBlock()
{
    if (!kTimingEnabled)
        return;
    std::fprintf(stderr,
                 "<Timing function=\"%s\" component=\"%s\" description=\"%s\">\n"
                 "%llu us\n"
                 "</Timing>\n",
                 m_Function, kComponent, m_Description,
                 static_cast<unsigned long long>(Microseconds() - m_StartMicroseconds));
}
