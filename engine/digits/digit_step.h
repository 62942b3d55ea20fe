// One further digit of the cube root, and its remainder.
#pragma once

#include <string>

namespace velmora::engine {

// Given f2 (the remainder with the next three radicand digits appended) and the
// step factors d1 = 300 d^2 and d3 = 30 d of the root digits d so far:
//   digit     := the largest t in 0..min(9, f2 div d1) with
//                f2 - t d1 - t^2 d3 - t^3 >= 0   (t <= 9 when d1 is zero),
//   remainder := f2 - t d1 - t^2 d3 - t^3, canonical.
// All three inputs are non-negative digit strings and only read; leading zeros
// are taken by value. The old value of `remainder` plays no part.
void delenied(const std::string& f2, const std::string& d1, std::string& digit,
              std::string& remainder, const std::string& d3);

}  // namespace velmora::engine
