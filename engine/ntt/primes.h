// The primes of the number-theoretic transforms, and exact arithmetic modulo
// one of them for setting up constants.
//
// Every prime is p = c·3·2^33 + 1 just below 2^50: a residue fits a double
// with room for the lazy sums of the butterflies, and p - 1 holds 3·2^33, so
// there are roots of unity of order 2^K and 3·2^K for every transform length
// up to 3·2^33. They are listed from the largest down; a product on n primes
// uses the first n. Primality, the generators and the size bounds are checked
// here, at compile time.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace velmora::engine::ntt {

inline constexpr int kMaxPrimes = 8;
// 3·2^kTwoAdicity divides p - 1 for every prime.
inline constexpr unsigned kTwoAdicity = 33;

struct NttPrime {
  std::uint64_t modulus;
  std::uint64_t generator;  // of the multiplicative group modulo `modulus`
};

inline constexpr std::array<NttPrime, kMaxPrimes> kPrimes = {{
    {1125625028935681, 11},  // 43680·3·2^33 + 1
    {1124903474429953, 5},   // 43652·3·2^33 + 1
    {1124877704626177, 5},   // 43651·3·2^33 + 1
    {1124130380316673, 5},   // 43622·3·2^33 + 1
    {1124027301101569, 11},  // 43618·3·2^33 + 1
    {1123846912475137, 5},   // 43611·3·2^33 + 1
    {1123718063456257, 5},   // 43606·3·2^33 + 1
    {1123589214437377, 5},   // 43601·3·2^33 + 1
}};

// Every prime lies in [2^50 - 2^42, 2^50 - 2^37]. The upper end is what the
// error bounds of the modular products use (ntt_modular.h: p < 2^50·(1 - 2^-13));
// the lower end makes the product of the first n primes at least
// 2^(50n)·(1 - 2^-8)^n > 2^(50n - 1) for n <= 8, the capacity that the choice
// of bits per coefficient counts on (ntt_plan.cpp).
inline constexpr std::uint64_t kPrimeCeiling = (std::uint64_t{1} << 50) - (std::uint64_t{1} << 37);
inline constexpr std::uint64_t kPrimeFloor = (std::uint64_t{1} << 50) - (std::uint64_t{1} << 42);

// floor(log2) of a lower bound of the product of the first n primes.
constexpr unsigned capacityBits(int primes) { return 50 * static_cast<unsigned>(primes) - 1; }

// a·b mod p, for a, b < p < 2^50 (any p < 2^63 at compile time).
// At run time the quotient comes from doubles, within one of the true one
// (a·b/p < 2^50 with a relative error of a few 2^-53), and the remainder
// from 64-bit products, which wrap alike on both sides: no 128-bit division.
constexpr std::uint64_t mulMod(std::uint64_t a, std::uint64_t b, std::uint64_t p) {
  if (!std::is_constant_evaluated() && p < (std::uint64_t{1} << 50)) {
    const auto quotient = static_cast<std::uint64_t>(static_cast<double>(a) * static_cast<double>(b) /
                                                     static_cast<double>(p));
    auto r = static_cast<std::int64_t>(a * b - quotient * p);
    const auto modulus = static_cast<std::int64_t>(p);
    if (r < 0) r += modulus;
    if (r >= modulus) r -= modulus;
    return static_cast<std::uint64_t>(r);
  }
  __extension__ typedef unsigned __int128 Wide;
  return static_cast<std::uint64_t>(static_cast<Wide>(a) * b % p);
}

constexpr std::uint64_t powMod(std::uint64_t base, std::uint64_t exponent, std::uint64_t p) {
  std::uint64_t result = 1 % p;
  base %= p;
  for (; exponent != 0; exponent >>= 1) {
    if (exponent & 1) result = mulMod(result, base, p);
    base = mulMod(base, base, p);
  }
  return result;
}

// a^-1 mod p for a prime p and a not divisible by it.
constexpr std::uint64_t invMod(std::uint64_t a, std::uint64_t p) { return powMod(a, p - 2, p); }

// The root of unity of the given order (dividing p - 1) that the transforms of
// prime `index` use: a power of its generator, so that roots of different
// orders are powers of one another.
constexpr std::uint64_t rootOfUnity(int index, std::uint64_t order) {
  const NttPrime& prime = kPrimes[static_cast<std::size_t>(index)];
  return powMod(prime.generator, (prime.modulus - 1) / order, prime.modulus);
}

namespace detail {

// Deterministic Miller-Rabin: these bases decide every n < 3.3·10^24.
constexpr bool isPrime(std::uint64_t n) {
  if (n < 2) return false;
  for (std::uint64_t small : {2u, 3u, 5u, 7u, 11u, 13u, 17u, 19u, 23u, 29u, 31u, 37u, 41u}) {
    if (n % small == 0) return n == small;
  }
  std::uint64_t odd = n - 1;
  unsigned twos = 0;
  while (odd % 2 == 0) {
    odd /= 2;
    ++twos;
  }
  for (std::uint64_t base : {2u, 3u, 5u, 7u, 11u, 13u, 17u, 19u, 23u, 29u, 31u, 37u, 41u}) {
    std::uint64_t x = powMod(base, odd, n);
    if (x == 1 || x == n - 1) continue;
    bool composite = true;
    for (unsigned i = 1; i < twos && composite; ++i) {
      x = mulMod(x, x, n);
      if (x == n - 1) composite = false;
    }
    if (composite) return false;
  }
  return true;
}

// g generates the group modulo the prime p when g^((p-1)/q) != 1 for every
// prime q dividing p - 1.
constexpr bool generates(std::uint64_t g, std::uint64_t p) {
  std::uint64_t rest = p - 1;
  for (std::uint64_t q = 2; q * q <= rest || rest > 1; ++q) {
    if (q * q > rest) q = rest;  // what is left is prime
    if (rest % q != 0) continue;
    if (powMod(g, (p - 1) / q, p) == 1) return false;
    while (rest % q == 0) rest /= q;
  }
  return true;
}

constexpr bool primesValid() {
  for (std::size_t i = 0; i < kPrimes.size(); ++i) {
    const std::uint64_t p = kPrimes[i].modulus;
    if (p < kPrimeFloor || p > kPrimeCeiling) return false;
    if ((p - 1) % (std::uint64_t{3} << kTwoAdicity) != 0) return false;
    if (!isPrime(p) || !generates(kPrimes[i].generator, p)) return false;
    if (i > 0 && p >= kPrimes[i - 1].modulus) return false;
  }
  return true;
}

}  // namespace detail

static_assert(detail::primesValid(),
              "each transform prime is a prime c·3·2^33 + 1 in [2^50 - 2^42, 2^50 - 2^37], "
              "listed from the largest down, with a generator of its group");

}  // namespace velmora::engine::ntt
