// Decimal digits nine to a word, for the passes that would otherwise spend
// their time on one carry per digit. Conversion to and from digit strings is a
// linear regrouping: every digit keeps its place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::arith {

// A non-negative integer in base 10^9, least significant limb first, without
// high zero limbs: zero is the empty vector.
using Limbs = std::vector<std::uint32_t>;

inline constexpr std::uint32_t kLimbBase = 1'000'000'000;
inline constexpr int kLimbDigits = 9;

// The value of a digit string; characters other than digits count as 0.
Limbs toLimbs(std::string_view digits);

// The canonical digit string of v, with leading zeros up to `minWidth` digits.
std::string toDigits(const Limbs& v, std::size_t minWidth = 1);

// a * b, schoolbook.
Limbs multiply(const Limbs& a, const Limbs& b);

// a * a, by Karatsuba's halving for long operands: the step factors of a
// continuation square root digits that may run to millions.
Limbs square(const Limbs& a);

// v := v * m, for m below 10^9.
void multiplySmall(Limbs& v, std::uint32_t m);

// Drops high zero limbs.
void trim(Limbs& v);

}  // namespace velmora::arith
