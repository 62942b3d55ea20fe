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
#include <memory>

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
  // n * 1000^k - root^3, worked out when called with the new root, root().
  std::function<mpz_class(const mpz_class& root)> remainder;
  // Whether the digits the caller's writer wrote from the step's fraction
  // stand: low is their value less `fractionExcess`, a unit or two at most.
  // Otherwise the caller writes low's digits as an integer's.
  bool fractionWritten = false;
  long fractionExcess = 0;
};

// Writes the k new digits from the binary fraction f / 2^F
// (writeFractionDigits): two to three times as fast as an integer's
// conversion.
using FractionWriter = std::function<void(const mpz_class& f, long F)>;

// The root and remainder of n * 1000^k, given the root (>= 1) of
// `rootDigits` decimal digits and the remainder of n. 10^k comes from
// `powers`, and so, made on the second core while the first works out the
// step, do the powers the new digits' conversion splits at (makeSplitPowers);
// `besides`, the caller's own work that needs neither, runs there too. Once
// the step knows how far the root lies from the digits of its fraction,
// `writeDigits` writes them from it (ContinuedRoot::fractionWritten), unless
// the root's new digits roll over from them.
// The new root and remainder are worked out later from `root` and
// `remainder` read in place: `holder` keeps them, unchanged, for as long as
// the functions returned live.
ContinuedRoot continueCubeRoot(const mpz_class& root, std::size_t rootDigits, const mpz_class& remainder,
                               std::shared_ptr<const void> holder, std::uint64_t k, PowersOfTen& powers,
                               const std::function<void()>& besides, const FractionWriter& writeDigits,
                               const NewtonReport& report = {});

// 2^(2p) / d within a few units, for d of p bits (2^(p-1) <= d < 2^p): a
// division by Newton's iteration on the engine's products, which outrun
// GMP's own division at millions of digits.
mpz_class reciprocal(const mpz_class& d, long p);

// floor(a 2^s / d) within two units, for d of p bits, 0 <= a < 2^p and s of
// either sign with a 2^s < 2^(2p-9): a quotient below 2^(p-8).
mpz_class quotient(const mpz_class& a, const mpz_class& d, long p, long s);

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
