#include "delenied_reference.h"

#include "arith/digits.h"

namespace velmora::testing {
namespace {

// Whether the signed digit string `value` (leading zeros allowed) is below
// `small`, 0 <= small <= 729, however many digits it has.
bool below(const std::string& value, int small) {
  const bool negative = !value.empty() && value[0] == '-';
  const std::string_view magnitude = arith::stripLeadingZeros(std::string_view(value).substr(negative ? 1 : 0));
  if (magnitude.empty() || magnitude == "0") return 0 < small;
  if (negative) return true;
  if (magnitude.size() > 3) return false;
  return std::stoi(std::string(magnitude)) < small;
}

}  // namespace

void deleniedByTrialAndCorrection(const std::string& f2, const std::string& d1, std::string& digit,
                                  std::string& remainder, const std::string& d3) {
  // 1. Trial count: take d1 from a copy of f2 until it goes negative, at most
  //    ten times; the partial remainder keeps the last value that was not.
  std::string w = f2;
  int t = -1;
  while (w[0] != '-' && t < 9) {
    remainder = w;
    arith::minus(w, d1);
    ++t;
  }
  // 2. Square term: t^2 subtractions of d3.
  for (int i = 0; i < t * t; ++i) arith::minus(remainder, d3);
  // 3. Correction: while the partial remainder is below t^3, give back one d1
  //    and the d3 of (old t)^2 - (new t)^2.
  while (below(remainder, t * t * t)) {
    arith::summa(remainder, d1);
    const int old = t--;
    for (int i = 0; i < 2 * old - 1; ++i) arith::summa(remainder, d3);
  }
  // 4. Result.
  digit = std::to_string(t);
  arith::minus(remainder, std::to_string(t * t * t));
}

}  // namespace velmora::testing
