#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

struct Medians {
    double measured;
    double baseline;
};

template <typename Work>
double Seconds(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The mean time of one step.
template <typename Step>
double SecondsEach(int steps, Step step)
{
    const auto repeat = [&] {
        for (int i = 0; i < steps; ++i)
            step();
    };
    return Seconds(repeat) / steps;
}

inline double Median(std::vector<double> samples)
{
    std::ranges::sort(samples);
    return samples[samples.size() / 2];
}

/// Takes a sample of each in turn, so that whatever else the machine does weighs on both. The first tenth of the
/// rounds only warms up.
template <typename Measured, typename Baseline>
Medians Interleave(int rounds, Measured measured, Baseline baseline)
{
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        const double our = measured();
        const double their = baseline();
        if (round >= rounds / 10) {
            ours.push_back(our);
            theirs.push_back(their);
        }
    }
    return {Median(ours), Median(theirs)};
}

} // namespace bench
