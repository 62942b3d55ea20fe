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

// Operands of this many limbs (288 digits) or more are squared by Karatsuba's
// halving. Measured with bench/engine_bench.cpp (BM_Square) on x86-64: one
// halving pays from 24 to 32 limbs on (32 limbs: 1.7 us halved, 2.0 us
// schoolbook), and 256 limbs take 61 us with 24 or 32, 67 us with 40, 142 us
// schoolbook.
inline constexpr std::size_t kKaratsubaSquareLimbs = 32;

// a * a, by Karatsuba's halving from `threshold` (at least 4) limbs on: the
// step factors of a continuation square root digits that may run to millions.
Limbs square(const Limbs& a, std::size_t threshold = kKaratsubaSquareLimbs);

// v := v * m, for m below 10^9.
void multiplySmall(Limbs& v, std::uint32_t m);

// Drops high zero limbs.
void trim(Limbs& v);

}  // namespace velmora::arith
