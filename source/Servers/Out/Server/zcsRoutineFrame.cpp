#include "source/Servers/Out/Server/zcsRoutineFrame.h"

#include <vector>

HRESULT Routine::Caught() const
{
    // A failure should show the arguments that caused it, also while calls are not traced.
    if (zcsIsTraced(kTraceFailures) && !zcsIsTraced(kTraceCalls))
        Entry().TraceArgsHelper();
    zcsTrace(kTraceFailures, "Caught unexpected exception!");
    return ZCS_E_UNEXPECTED_EXCEPTION;
}

void Routine::TraceExit(HRESULT result) const
{
    std::vector<zcTracerArg> shown(results);
    shown.emplace(shown.begin(), "result", &result);
    zcTracerX(zcTracer::kExit, kTraceCalls, signature, shown).Trace();
}
