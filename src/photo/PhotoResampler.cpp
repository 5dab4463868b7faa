#include "PhotoResampler.h"

#include <algorithm>
#include <cstdint>

namespace sabt {

int nearestSource(int i, int source, int target)
{
    const std::int64_t scaled = std::int64_t(i) * source;
    std::int64_t whole = scaled / target;
    const std::int64_t twice = 2 * (scaled % target);
    if (twice > target || (twice == target && whole % 2 == 1))
        ++whole;
    return static_cast<int>(std::min<std::int64_t>(whole, source - 1));
}

std::vector<int> nearestSources(int source, int target)
{
    std::vector<int> picked(static_cast<size_t>(target));
    for (int i = 0; i < target; ++i)
        picked[static_cast<size_t>(i)] = nearestSource(i, source, target);
    return picked;
}

} // namespace sabt
