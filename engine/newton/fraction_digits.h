// The decimal digits of a binary fraction, by multiplications alone.
//
// A number in [0, 1) held as f / 2^F has its first n decimal digits in
// floor(f 10^n / 2^F). Multiplying by 10^(n/2) splits it: the integer part
// holds the first half of the digits, the fraction left over the second, and
// each half needs only half of the bits. The halves split again down to
// pieces short enough to write directly. No division is done anywhere, which
// is what makes this two to three times faster than turning the integer
// floor(f 10^n / 2^F) into decimal.
#pragma once

#include <gmpxx.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "bignum/check.h"
#include "bignum/decimal_conversion.h"
#include "bignum/products.h"

namespace velmora::engine {

struct FractionDigits {
  // The fraction left over, frac(f 10^n / 2^F), as a 64-bit fixed-point
  // number that lies below it by less than 2^-57 (2^7 units of 2^-64): the
  // caller tells from it whether an error in f could change the last digit.
  std::uint64_t leftover = 0;
  // The value of the digits as written, read back from the text, modulo the
  // check's first prime, when checked.
  std::uint64_t residue = 0;
};

// Writes floor(f 10^n / 2^F), 0 <= f < 2^F, as exactly n digits with zeros in
// front to out[0..n). Throws RunCancelled when `stop` reads true between
// pieces. With `check`, every split's product is checked against the digits
// it gave, read back from out (ResultCheckFailed when one is not), so that
// each digit is vouched for by the products above it before it is settled;
// `fResidue`, when given, is f under the check's first prime as the caller
// knows it, which f itself must then agree with.
//
// `settled` is told, one call at a time, how long a beginning of out has
// been written and checked: only a carry can still reach into it, from
// digits after it, through a run of nines at its end.
using SettledDigits = std::function<void(std::size_t length)>;
FractionDigits writeFractionDigits(char* out, std::size_t n, const mpz_class& f, long F,
                                   const std::atomic<bool>* stop = nullptr,
                                   const ConversionReport& report = {},
                                   const CheckPrimes* check = nullptr,
                                   const SettledDigits& settled = {},
                                   const std::uint64_t* fResidue = nullptr,
                                   PowersOfTen* powers = nullptr);

// Works out into `powers` the powers of ten that writeFractionDigits splits
// n digits at, the largest first, for a caller that has a core to spare
// before the fraction is known: the conversion, handed the same `powers`,
// then finds them made.
void makeSplitPowers(PowersOfTen& powers, std::size_t n);

// The bits a fraction needs for its first n digits to be told from it, and
// the guard bits on top that keep the digits of a cut fraction exact but in
// cases the conversion sees and mends: ceil(n log2 10) + 64, rounded up to
// whole 64-bit words.
long fractionBitsFor(std::size_t n);

// Adds one to the decimal digits out[0..n), which are not all nines.
void incrementDigits(char* out, std::size_t n);

}  // namespace velmora::engine
