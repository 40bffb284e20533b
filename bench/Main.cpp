// zcsbench: measures an installed server beside the bare cost of the same work, and prints a Markdown table.

#include "bench/Figures.h"

#include <unistd.h>

#include <cstdio>
#include <optional>

using namespace bench;

namespace {

/// A server that hangs ends the run.
constexpr unsigned kMostSeconds = 600;

// In units of 1,000,000 bytes, as PrintTable divides by 1e6.
constexpr double kMostMegabytes = 10;

// `perSecond` is how many of the unit make a second: 0.0025 s * 1e3 is 2.5 ms.
struct Unit {
    const char* name;
    double perSecond;
};
constexpr Unit kMicroseconds{"µs", 1e6};
constexpr Unit kMilliseconds{"ms", 1e3};

const char* Verdict(bool met)
{
    return met ? "met" : "**missed**";
}

// The ratio is the measured rate as a share of the baseline's, so higher is better. With 200 µs
// measured and 150 µs beside it, the row shows 5000/s, 6667/s and 0.75, which meets 0.7 but misses
// 0.8.
void PrintRate(const char* figure, Medians seconds, const char* baseline, std::optional<double> least)
{
    const double ratio = seconds.baseline / seconds.measured;
    std::printf("| %s | %.0f/s | %.0f/s, %s | %.2f |", figure, 1 / seconds.measured, 1 / seconds.baseline, baseline,
                ratio);
    // Judged before rounding: a ratio of 0.896 prints as 0.90 and still misses 0.9. Without a
    // target the last cell stays empty.
    if (least)
        std::printf(" at least %g: %s", *least, Verdict(ratio >= *least));
    std::puts(" |");
}

// The other way up from PrintRate: measured time over baseline time, so lower is better.
void PrintTime(const char* figure, Medians seconds, Unit unit, const char* baseline, double most)
{
    const double ratio = seconds.measured / seconds.baseline;
    std::printf("| %s | %.0f %s | %.0f %s, %s | %.2f | at most %g: %s |\n", figure, seconds.measured * unit.perSecond,
                unit.name, seconds.baseline * unit.perSecond, unit.name, baseline, ratio, most, Verdict(ratio <= most));
}

void PrintTable(const Root& root)
{
    std::puts("| figure | measured | beside | ratio | target |\n|---|---|---|---|---|");
    // The figure is an argument, so it is measured in full before its row is printed. Each one
    // removes its server and store before the next starts on the same root.
    PrintRate("`zcsRpcServerGetObject` of a 300-byte object, one client", TimeReads(root, 1), "a bare TCP echo", 0.9);
    PrintRate("the same, eight clients", TimeReads(root, 8), "eight echo pairs", 0.7);
    PrintRate("a durable commit of one attribute", TimeSmallCommit(root), "a bare SQLite transaction", 0.8);
    PrintRate("the same", TimeSmallCommitOverTcp(root), "that transaction behind a bare TCP echo", std::nullopt);
    PrintTime("from a commit's reply to its arrival at 100 listeners", TimeFanOut(root, 100), kMicroseconds,
              "100 bare sends and receives", 2);
    // Ten times the objects may take up to 15 times as long, half as much again as proportional
    // growth.
    PrintTime("a commit that modifies 100,000 objects", TimeLargeCommit(root, 100'000, 10'000), kMilliseconds,
              "one of 10,000", 15);

    const double megabytes = IdleMemory(root) / 1e6;
    std::printf("| memory, idle with one client | %.1f MB resident | | | at most %g MB: %s |\n", megabytes,
                kMostMegabytes, Verdict(megabytes <= kMostMegabytes));
    std::printf("| start to the ready line, empty store | %.1f ms | | | |\n",
                TimeStart(root) * kMilliseconds.perSecond);
}

} // namespace

// Returns 2 for wrong usage and 1 for a run that failed. A missed target shows only in the table
// and still returns 0.
int main(int argc, char** argv)
try {
    if (argc != 2) {
        std::fputs("usage: zcsbench ROOT\nROOT is a fresh installation, without a store.\n", stderr);
        return 2;
    }
    // SIGALRM ends this process without running destructors; the children then go by the
    // parent-death signal that Process sets.
    alarm(kMostSeconds);
    // Shows each row as soon as it is measured, even when the output goes to a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    PrintTable(argv[1]);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "zcsbench: %s\n", error.what());
    return 1;
}
