#include "digits/digit_step.h"

#include <cassert>
#include <string_view>

#include "arith/digits.h"
#include "digits/root_kernel.h"

namespace velmora::engine {

void delenied(const std::string& f2, const std::string& d1, std::string& digit,
              std::string& remainder, const std::string& d3) {
  [[maybe_unused]] const auto nonNegative = [](const std::string& s) {
    return s.empty() || s.front() != '-';
  };
  assert(nonNegative(f2) && nonNegative(d1) && nonNegative(d3));
  // f2 = 1000 * (f2 without its last three digits) + those three digits: one
  // step of the extraction from that remainder with these factors.
  const std::size_t cut = f2.size() > 3 ? f2.size() - 3 : 0;
  std::uint32_t triple = 0;
  for (std::size_t i = cut; i < f2.size(); ++i) triple = triple * 10 + arith::digitValue(f2[i]);
  RootKernel kernel({}, std::string_view(f2).substr(0, cut), d1, d3);
  digit.assign(1, static_cast<char>('0' + kernel.step(triple)));
  remainder = kernel.remainder();
}

}  // namespace velmora::engine
