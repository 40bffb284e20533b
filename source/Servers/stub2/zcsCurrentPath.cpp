/*
 * Copies the system directory into static buffers on the first call, under a lock, and hands out
 * the text without copying it again.
 */
#include "source/Servers/stub2/zcsCurrentPath.h"

#include "ku/qlb/Mutex.h"

#include <string_view>
#include <utility>

namespace {

constexpr std::size_t kPathSize = 1024;

ku::qlb::Mutex g_JovInitCS;
bool g_PathInitialized = false; // guarded by g_JovInitCS
char g_JovCurrentPathAnsi[kPathSize];
char g_ZcsCurrentPathAnsi[kPathSize];

} // namespace

void JovInitialize()
{
    const std::scoped_lock guard(g_JovInitCS);
    if (std::exchange(g_PathInitialized, true))
        return;
    // copy adds no terminator. Static buffers start as zeros, and copying at most 1023 characters
    // keeps the last one zero.
    for (char* path : {g_JovCurrentPathAnsi, g_ZcsCurrentPathAnsi})
        std::string_view(kSystemDirectory).copy(path, kPathSize - 1);
}

const char* zcsGetCurrentPathAnsi()
{
    JovInitialize();
    return g_ZcsCurrentPathAnsi[0] ? g_ZcsCurrentPathAnsi : nullptr;
}
