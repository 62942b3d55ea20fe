// The first root digits, found with machine integers.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::engine {

// For 0 <= f <= 999999, with d = floor(cbrt f):
//   cube := d^3, d1 := text of 300 d^2, d3 := text of 30 d, d := text of d.
// The root starts from the floating-point square root of f and steps down.
void korench1(std::int32_t f, std::int32_t& cube, std::string& d1, std::string& d3,
              std::string& d);

}  // namespace velmora::engine
