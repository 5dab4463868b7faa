/*
 * Maps a 64-bit draw to a range by multiplying and keeping the high half, and mixes seeds in
 * wrapping unsigned arithmetic.
 */
#include "DemoRandom.h"

namespace sabt {

int DemoRandom::below(int n)
{
    // With n = 10, a draw of 2^63, half the range, gives 5.
    return static_cast<int>((static_cast<unsigned __int128>(next()) * static_cast<std::uint64_t>(n)) >> 64);
}

std::int64_t DemoRandom::between64(std::int64_t low, std::int64_t high)
{
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<std::int64_t>((static_cast<unsigned __int128>(next()) * span) >> 64);
}

std::uint64_t deriveSeed(std::uint64_t seed, std::uint64_t part)
{
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (part + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace sabt
