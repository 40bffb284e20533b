// The fault hook, upper-casing and the counter.

#include "ku/qlb/osdep/Compare.h"
#include "ku/qlb/osdep/FindSymbol.h"

#include <zcsCompanionHost.h>

#include <atomic>
#include <chrono>

namespace {

std::atomic<companion::FaultHook*> s_FaultHook = nullptr;

} // namespace

i32 zcsRefreshHook()
{
    void* routine = ku::qlb::osdep::FindSymbol(companion::kFaultHookSymbol).value_or(nullptr);
    s_FaultHook = reinterpret_cast<companion::FaultHook*>(routine);
    return 0;
}

int zcsTestHook(const char* site)
{
    companion::FaultHook* hook = s_FaultHook;
    return hook ? hook(site) : 0;
}

char16_t* zcsWcsupr(char16_t* text)
{
    std::ranges::transform(ku::qlb::osdep::ViewOf(text), text, ku::qlb::osdep::FoldCase<char16_t>);
    return text;
}

u64 kuTimestamp64()
{
    return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

u32 kuTimestampFreq()
{
    return std::nano::den;
}
