// The cube root of a big integer by Newton's iteration: the long-run path.
//
// The digit method spends one pass over all digits on each new digit, so its
// time grows with the square of the length. Here the inverse cube root is
// refined by a division-free iteration that doubles its correct bits at each
// step, working at no more precision than the step needs; one final step
// gives the root. Whether that root is the floor is then told from the top
// bits of its remainder, which cost one multiplication at half length; the
// exact remainder is worked out only when somebody asks for it. All of it
// costs a few multiplications at full length, which GMP does in quasi-linear
// time.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <array>
#include <functional>

#include "bignum/products.h"

namespace velmora::engine {

struct CheckPrimes;

struct BinaryRoot {
  mpz_class root;  // floor(cbrt(n))
  // n - root^3, exact, worked out when called.
  std::function<mpz_class()> remainder;
  // The root modulo each of the check's primes, when it was checked.
  bool checked = false;
  std::array<std::uint64_t, 2> rootResidues{};
};

// How the iteration reports: after each step, the share of its work done.
// May throw RunCancelled.
using NewtonReport = std::function<void(double work)>;

// The root and remainder of n >= 1.
// With `check`, the root and its remainder are checked against n modulo its
// primes (ResultCheckFailed when they do not agree).
BinaryRoot newtonCubeRoot(const mpz_class& n, const NewtonReport& report = {},
                          const CheckPrimes* check = nullptr);
// The same for n = m 2^shift, m >= 1, shift >= 0, without writing n out: the
// iteration reads only its top bits, and the zeros n ends in cost nothing.
BinaryRoot newtonCubeRoot(const mpz_class& m, long shift, const NewtonReport& report = {},
                          const CheckPrimes* check = nullptr);

// A root continued by k digits: root * 10^k + low, with 0 <= low < 10^k,
// as the root held gives the new root's leading digits.
struct ContinuedRoot {
  mpz_class low;
  std::function<mpz_class()> root;       // root * 10^k + low, worked out when called
  std::function<mpz_class()> remainder;  // n * 1000^k - root^3, worked out when called
  // When fractionBits > 0, the digits of low are those of the binary
  // fraction `fraction` / 2^fractionBits (writeFractionDigits), less
  // `fractionExcess`: low = floor(fraction 10^k / 2^fractionBits) - fractionExcess,
  // the excess a unit or two at most. The fraction's way writes them two to
  // three times as fast as an integer's conversion.
  mpz_class fraction;
  long fractionBits = 0;
  long fractionExcess = 0;
};

// The root and remainder of n * 1000^k, given the root (>= 1) and remainder
// of n.
ContinuedRoot continueCubeRoot(const mpz_class& root, const mpz_class& remainder, std::uint64_t k,
                             const NewtonReport& report = {});

// 2^(2p) / d within a few units, for d of p bits (2^(p-1) <= d < 2^p): a
// division by Newton's iteration on the engine's products, which outrun
// GMP's own division at millions of digits.
mpz_class reciprocal(const mpz_class& d, long p);

// The most units by which an estimate of the root was corrected in one
// extraction since the last reset (0 for the short roots, at most 1 after the
// final step of a fresh root, at most 2 after a continuation's tries).
int mostSettleCorrections();
void resetSettleCorrections();
// How many times since the start the floor could not be told from the
// estimate of the remainder, and the remainder was worked out exactly.
long exactRemaindersWorkedOut();
// How many continuation steps since the start told their new root from the
// fraction of the quotient alone, without the terms of the new remainder.
long continuationsDecidedFromFraction();


// N - root^3, N = m 10^(3z), not yet checked (newton_run.cpp).
mpz_class remainderOf(const mpz_class& m, std::uint64_t z, const mpz_class& root);

// Checks the root, shown as `text`, and its remainder against N = m 10^(3z)
// modulo primes drawn afresh; throws ResultCheckFailed when they fail
// (newton_run.cpp).
void verifyLong(const mpz_class& m, std::uint64_t z, const mpz_class& root, const mpz_class& rem,
                const std::string& text);

}  // namespace velmora::engine
