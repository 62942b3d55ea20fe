#include "digits/leading_group.h"

#include <cassert>
#include <cmath>
#include <cstdint>

namespace velmora::engine {

void korench1(std::int32_t f, std::int32_t& cube, std::string& d1, std::string& d3,
              std::string& d) {
  // A negative group has no real root to start from: the radicand's reading
  // refuses a minus sign before it comes here.
  assert(f >= 0 && f <= 999999);
  // The square root is never below the cube root for f >= 1, so the search
  // only steps down: at most 900 steps, from 999 to 99 for f = 999999.
  std::int64_t root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(f)));
  while (root * root * root > f) --root;
  d = std::to_string(root);
  d1 = std::to_string(300 * root * root);
  d3 = std::to_string(30 * root);
  cube = static_cast<std::int32_t>(root * root * root);
}

LeadingGroup leadingGroup(const ScaledRadicand& s) {
  const std::int64_t residue = ((s.integerDigits % 3) + 3) % 3;
  LeadingGroup group;
  group.end = residue == 0 ? 6 : residue == 1 ? 4 : 5;
  for (std::uint64_t i = 0; i < group.end && i < s.size(); ++i) group.digits += s.at(i);
  return group;
}

}  // namespace velmora::engine
