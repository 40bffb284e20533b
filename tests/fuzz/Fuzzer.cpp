/*
 * Connects libFuzzer's two entry points to the Seeds and Fuzz that each fuzzer defines. The seeds
 * are written before the search starts, and each input then passes through Fuzz and a lockdown
 * check. A claim that fails aborts the process, which libFuzzer reports as a crash.
 */
#include "tests/fuzz/Fuzzer.h"

#include "tests/support/Faults.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

void Check(bool holds, const char* claim)
{
    if (holds)
        return;
    std::fprintf(stderr, "does not hold: %s\n", claim);
    std::abort();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (*argc < 2 || !std::filesystem::is_directory((*argv)[1]))
        return 0;

    int number = 0;
    for (const Bytes& seed : Seeds()) {
        // Numbering restarts at seed1, so another run overwrites these files.
        std::ofstream file(std::string((*argv)[1]) + "/seed" + std::to_string(++number), std::ios::binary);
        std::ranges::copy(seed, std::ostreambuf_iterator(file));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size)
{
    Fuzz({data, data + size});
    Check(!TakeLockdown(), "no input locks the server down");
    return 0;
}
