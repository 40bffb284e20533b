// Trace lines, error lines and timing blocks. Nothing is formatted for a line that is switched off.
#pragma once

#include "source/Common/zcsTypes.h"

#include <zcsCompanion.h>

/// The bits of the trace mask.
constexpr u32 kTraceFailures = 0x01;
constexpr u32 kTraceErrors = 0x02;
constexpr u32 kTraceWarnings = 0x04;
constexpr u32 kTraceCalls = 0x10;
constexpr u32 kTraceProgress = 0x20;

inline bool zcsIsTraced(u32 bits)
{
    return (zcs_zcTracer::GetTraceMask() & bits) != 0;
}

[[gnu::format(printf, 2, 3)]] void zcsTrace(u32 bits, const char* format, ...);

/// Prints a failure with its fixed place in the source, when the trace flags ask for failures or errors.
void zcsPrintErrorLine(const char* file, long line, HRESULT result, const char* text);

/// Prints how long its scope took. It is compiled in, and switched off.
class CzcsTimingBlock {
public:
    CzcsTimingBlock(const char* function, const char* description);
    CzcsTimingBlock(const CzcsTimingBlock&) = delete;
    CzcsTimingBlock& operator=(const CzcsTimingBlock&) = delete;
    ~CzcsTimingBlock();

private:
    const char* m_Function;
    const char* m_Description;
    u64 m_StartMicroseconds;
};
