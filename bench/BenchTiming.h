#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// What the benchmarks time with: a steady clock, the seconds since a start,
// and the median of repeated runs.
namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace bench
