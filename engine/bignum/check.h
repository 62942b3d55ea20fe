// A long result checked before it is shown. A run of hundreds of millions of
// digits lasts long enough for a fault of memory or a wrong branch to matter,
// so the numbers of a run are tied together by identities taken modulo two
// primes of 61 bits drawn at random for each run: the radicand against the
// root and its remainder, each product of the fraction's conversion against
// the digits it gave, the digits against the binary value they stand for. A
// fault passes unseen with a chance of about 2^-60 per identity; the cost is
// a pass over each number, a fiftieth of the run or less.
#pragma once

#include <gmpxx.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/errors.h"
#include "run/invariant.h"
#include "run/run_meter.h"


namespace velmora::engine {

// Products of two words, 128 bits wide: GCC's and Clang's own type.
__extension__ using Word2 = unsigned __int128;

// Arithmetic modulo a prime p of 61 bits (2^60 < p < 2^61): GMP reduces a
// number modulo a divisor of that size nearly three times as fast as one of
// a full word, four words at a step, and a fault still passes a check with a
// chance of 2^-60 at most.
class CheckModulus {
 public:
  static constexpr int kBits = 61;
  explicit CheckModulus(std::uint64_t p);
  std::uint64_t prime() const { return p_; }

  std::uint64_t add(std::uint64_t a, std::uint64_t b) const {
    const std::uint64_t s = a + b;  // below 2^62
    return s >= p_ ? s - p_ : s;
  }
  std::uint64_t sub(std::uint64_t a, std::uint64_t b) const { return a >= b ? a - b : a + (p_ - b); }
  // x mod p for x < p 2^64: the division by p done by the reciprocal of p
  // shifted to fill the word (Moller and Granlund), as GMP divides by a word.
  std::uint64_t reduce(Word2 x) const {
    const Word2 u = x << shift_;  // below d 2^64, so u1 < d
    const auto u1 = static_cast<std::uint64_t>(u >> 64);
    const auto u0 = static_cast<std::uint64_t>(u);
    const Word2 q = static_cast<Word2>(v_) * u1 + u;
    const auto q1 = static_cast<std::uint64_t>(q >> 64) + 1;
    const auto q0 = static_cast<std::uint64_t>(q);
    std::uint64_t r = u0 - q1 * d_;
    if (r > q0) r += d_;
    if (r >= d_) r -= d_;
    return r >> shift_;
  }
  // a b mod p, a and b below p.
  std::uint64_t mul(std::uint64_t a, std::uint64_t b) const { return reduce(static_cast<Word2>(a) * b); }
  // r 10^19 + word mod p, the step of writing a number down 19 digits a word.
  std::uint64_t shiftWord(std::uint64_t r, std::uint64_t word) const {
    return reduce(static_cast<Word2>(r) * tenTo19_ + word);
  }
  std::uint64_t pow(std::uint64_t b, std::uint64_t e) const;
  std::uint64_t inverse(std::uint64_t a) const { return pow(a, p_ - 2); }
  // 2^k and 10^k.
  std::uint64_t powerOfTwo(std::uint64_t k) const { return pow(2, k); }
  std::uint64_t powerOfTen(std::uint64_t k) const { return pow(10, k); }

  // v mod p, v of either sign.
  std::uint64_t of(const mpz_class& v) const;
  // The value of the decimal digits text[0..n) mod p.
  std::uint64_t ofDigits(const char* text, std::size_t n) const;

 private:
  std::uint64_t p_;
  int shift_;              // p's leading zero bits
  std::uint64_t d_;        // p 2^shift, its top bit set
  std::uint64_t v_;        // floor((2^128 - 1) / d) - 2^64
  std::uint64_t tenTo19_;  // 10^19 mod p
};

// The two moduli of one run, drawn afresh for each: a fault that an identity
// could hide under one fixed prime cannot be made to hide under primes
// nobody knows in advance.
struct CheckPrimes {
  static constexpr int kCount = 2;
  std::array<CheckModulus, kCount> moduli;

  static CheckPrimes draw();
  // The value of the decimal digits text[0..n) under each prime, read once.
  std::array<std::uint64_t, kCount> ofDigits(const char* text, std::size_t n) const;
};

// Whether 0 <= rem <= 3 root^2 + 3 root, told from the leading words of
// both, and worked out exactly only where they are too close to tell.
bool remainderWithinBounds(const mpz_class& root, const mpz_class& rem);

// The whole check of a root and its remainder against the radicand n, given
// by its residue under each prime of `check`: n = root^3 + rem, rem within
// its bounds. `text` is the root as it will be shown.
void verifyRootAndRemainder(const CheckPrimes& check,
                            const std::array<std::uint64_t, 2>& radicand, const mpz_class& root,
                            const mpz_class& rem, const char* text, std::size_t digits);

// The test seam that puts a fault where a check must find it; never set by
// the programs.
enum class Fault {
  None,
  RootBits,         // a bit of the binary root, once it is made
  ConversionProduct,// a bit of a product in the fraction's conversion
  RootDigit,        // a digit of the root's text, once it is written
  Remainder,        // a bit of the remainder, once it is worked out
};
// Atomic: a fault may strike on a run's second thread while the test that
// put it in reads it.
std::atomic<Fault>& injectedFault();

// Flips bit `bit` of v when `fault` is the one injected, and clears the seam
// so that it strikes once, on whichever thread reaches it first.
void strike(Fault fault, mpz_class& v, unsigned long bit = 0);
void strike(Fault fault, char* digit);

}  // namespace velmora::engine
