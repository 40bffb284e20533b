/*
 * Takes each figure as the median over fresh servers, each of which is gone, store included,
 * before the next one starts.
 */
#include "bench/Host.h"

namespace bench {

namespace {

constexpr int kStarts = 15;

template <typename Sample>
double MedianOfStarts(Sample sample)
{
    std::vector<double> samples(kStarts);
    std::ranges::generate(samples, sample);
    return Median(samples);
}

} // namespace

double IdleMemory(const Root& root)
{
    return MedianOfStarts([&] {
        const Host host(root);
        client::Client idle = host.Connect("idle");
        return host.ResidentBytes();
    });
}

double TimeStart(const Root& root)
{
    return MedianOfStarts([&] {
        // Declared outside the timed lambda, so that stopping the server is not counted.
        std::optional<Host> host;
        return Seconds([&] { host.emplace(root); });
    });
}

} // namespace bench
