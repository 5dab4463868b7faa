#pragma once

#include <vector>

namespace sabt {

// The size every stored photo has.
inline constexpr int kPhotoWidth = 160;
inline constexpr int kPhotoHeight = 190;

// The nearest-pixel rule, along one axis: target position i of target
// positions takes source position i * source / target, rounded to the
// nearest whole number (a half to the even neighbour) and capped at
// source - 1. Exact integer arithmetic; no filtering, no blending.
int nearestSource(int i, int source, int target);

// The source position of every target position, in order.
std::vector<int> nearestSources(int source, int target);

} // namespace sabt
