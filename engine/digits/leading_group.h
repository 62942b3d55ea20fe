// The first root digits, found with machine integers.
#pragma once

#include <cstdint>
#include <string>

#include "engine/radicand.h"

namespace velmora::engine {

// For 0 <= f <= 999999, with d = floor(cbrt f):
//   cube := d^3, d1 := text of 300 d^2, d3 := text of 30 d, d := text of d.
// The root starts from the floating-point square root of f and steps down.
void korench1(std::int32_t f, std::int32_t& cube, std::string& d1, std::string& d3,
              std::string& d);

// The leading group of a scaled radicand: the short leftmost triple with the
// next whole one, so that whole triples remain behind it. With q integer
// digits it has 6, 4 or 5 digits as q leaves 0, 1 or 2 on division by 3 (q
// may be zero or negative), or the whole scaled radicand when that is shorter.
struct LeadingGroup {
  std::string digits;     // as they stand in the scaled radicand
  std::uint64_t end = 0;  // g: where the first triple after the group starts
  // The triples that follow the group: one root digit each.
  std::uint64_t triplesAfter(const ScaledRadicand& s) const {
    return s.size() > end ? (s.size() - end) / 3 : 0;
  }
};
LeadingGroup leadingGroup(const ScaledRadicand& s);

}  // namespace velmora::engine
