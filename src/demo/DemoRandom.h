#pragma once

#include <QList>
#include <cstdint>
#include <random>

namespace sabt {

// The demo data's random numbers: the same seed gives the same sequence on
// every platform (no library distributions, whose output may differ).
class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed)
        : m_engine(seed)
    { }

    std::uint64_t next() { return m_engine(); }
    // A whole number in [0, n); n > 0.
    int below(int n);
    // A whole number in [low, high].
    int between(int low, int high) { return low + below(high - low + 1); }
    std::int64_t between64(std::int64_t low, std::int64_t high);
    // True with the given chance in percent.
    bool chance(int percent) { return below(100) < percent; }

    template <typename T> const T &pick(const QList<T> &list)
    {
        return list.at(below(static_cast<int>(list.size())));
    }

private:
    std::mt19937_64 m_engine;
};

// A seed for one part of the demo, derived from the run's seed (splitmix64).
std::uint64_t deriveSeed(std::uint64_t seed, std::uint64_t part);

} // namespace sabt
