// From residues back to limbs: each coefficient of the product, known modulo
// every prime, becomes the integer X < P by Garner's method, and the X are
// added up at b-bit steps into the result.
//
// Garner: X = v_0 + v_1·P_1 + ... + v_(n-1)·P_(n-1), P_j the product of the
// first j primes and 0 <= v_j < p_j. The inverse transform leaves
// x_j = N·X mod p_j, so v_j = (x_j/N - v_0 - v_1·P_1 - ...)/P_j mod p_j, one
// weighted sum per prime (the weights in CrtJob), computed in vectors; the
// integers are put together in 64-bit words.
//
// The result is written in pieces of `chunk` coefficients, each on its own:
// a piece writes the words below its last coefficient's start and keeps the
// rest of its sum as a tail, which the caller adds in afterwards.
#pragma once

#include <gmp.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "newton/ntt_jobs.h"
#include "newton/ntt_lanes.h"
#include "newton/ntt_modular.h"

namespace velmora::engine::ntt {

// The inputs are within 2p (kSpread), the mixed-radix digits v_i within
// p_i < 1.01·p_j; a weighted sum of up to eight products is within 8p.
static_assert(mulModExact(2, kTwiddle) && kMaxPrimes * mulModBound(2, kTwiddle) < 8);

// 64-bit words of P_j, the product of the first j primes: P_j has 50·j bits
// (2^(50j-1) <= P_j < 2^(50j), ntt_primes.h).
constexpr int radixWords(int j) { return (50 * j + 63) / 64; }

inline std::size_t resultWords(const CrtJob& job) {
  return (job.resultLimbs * GMP_NUMB_BITS + 63) / 64;
}

// Word w (64 bits) of the result.
inline void storeWord(const CrtJob& job, std::size_t w, std::uint64_t value) {
#if GMP_NUMB_BITS == 64
  job.result[w] = static_cast<mp_limb_t>(value);
#elif GMP_NUMB_BITS == 32
  const std::size_t limb = 2 * w;
  job.result[limb] = static_cast<mp_limb_t>(value);
  if (limb + 1 < job.resultLimbs) {
    job.result[limb + 1] = static_cast<mp_limb_t>(value >> 32);
  } else {
    assert(value >> 32 == 0);
  }
#else
#error "limbs of 32 or 64 bits"
#endif
}

// hi:lo := a·b + c + d, which cannot overflow 128 bits.
inline std::uint64_t multiplyAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d,
                                 std::uint64_t& hi) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Wide;
  const Wide t = static_cast<Wide>(a) * b + c + d;
  hi = static_cast<std::uint64_t>(t >> 64);
  return static_cast<std::uint64_t>(t);
#else
  const std::uint64_t a0 = a & 0xffffffff, a1 = a >> 32, b0 = b & 0xffffffff, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffff) + (p10 & 0xffffffff);
  std::uint64_t lo = (middle << 32) | (p00 & 0xffffffff);
  hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
  lo += c;
  hi += lo < c;
  lo += d;
  hi += lo < d;
  return lo;
#endif
}

// x + y + carry, the carry out in `carry`.
inline std::uint64_t addWithCarry(std::uint64_t x, std::uint64_t y, std::uint64_t& carry) {
  const std::uint64_t sum = x + y;
  const std::uint64_t out = sum + carry;
  carry = static_cast<std::uint64_t>(sum < x) + static_cast<std::uint64_t>(out < sum);
  return out;
}

// The words of the sum not yet written, in a ring: word w of the result is
// at ring[w % kRing] while position <= w < position + kRing.
struct Accumulator {
  static constexpr std::size_t kRing = 16;
  static_assert(kRing >= kTailWords);
  std::uint64_t ring[kRing] = {};
  std::size_t position = 0;

  std::uint64_t& at(std::size_t w) { return ring[w % kRing]; }

  // Writes out the words below `until`, which no coefficient still to come
  // reaches.
  void advance(const CrtJob& job, std::size_t until) {
    for (; position < until; ++position) {
      storeWord(job, position, at(position));
      at(position) = 0;
    }
  }

  // Adds x[0..N) shifted left by `shift` < 64 bits at word `position`.
  template <int N>
  void add(const std::uint64_t* x, unsigned shift) {
    std::uint64_t carry = 0;
    std::uint64_t below = 0;
    VELMORA_NTT_UNROLL
    for (int w = 0; w <= N; ++w) {
      const std::uint64_t here = w < N ? x[w] : 0;
      // (here:below) >> (64 - shift), with no shift by 64.
      const std::uint64_t part = (here << shift) | ((below >> 1) >> (63 - shift));
      below = here;
      std::uint64_t& word = at(position + static_cast<std::size_t>(w));
      word = addWithCarry(word, part, carry);
    }
    for (std::size_t w = position + N + 1; carry != 0; ++w) {
      std::uint64_t& word = at(w);
      word += carry;
      carry = word == 0 ? 1 : 0;
    }
  }
};

// The integer-valued doubles 0 <= v < 2^52 of a vector, as integers.
template <int W>
VELMORA_NTT_INLINE void toIntegers(Lanes<W> v, std::uint64_t* out) {
  // v + 2^52 has v in its 52 low bits.
  const Lanes<W> shifted = v + broadcast<W>(0x1p52);
  std::memcpy(out, &shifted, sizeof shifted);
  VELMORA_NTT_UNROLL
  for (int l = 0; l < W; ++l) out[l] &= (std::uint64_t{1} << 52) - 1;
}

template <int W, int Primes>
VELMORA_NTT_INLINE void recombine(const CrtJob& job, std::size_t piece) {
  const NttShape& shape = *job.shape;
  const std::size_t begin = piece * job.chunk;
  const std::size_t end = std::min(begin + job.chunk, job.coefficients);
  const bool last = end == job.coefficients;

  Modulus<W> modulus[Primes];
  for (int j = 0; j < Primes; ++j) modulus[j] = modulusOf<W>(job.p[j]);
  std::uint64_t radix[Primes][Primes + 1] = {};
  for (int j = 0; j < Primes; ++j) {
    assert(job.radixWords[j] == radixWords(j) || j == 0);
    std::copy(job.radix[j], job.radix[j] + radixWords(j), radix[j]);
  }

  Accumulator sum;
  sum.position = static_cast<std::size_t>(std::uint64_t{begin} * job.bits / 64);
  for (std::size_t i = begin; i < end; i += W) {
    // A vector never crosses a row; the lanes past `end` are computed from
    // whatever the buffers hold there and left unused.
    const std::size_t at = shape.offsetOf(i);
    alignas(64) std::uint64_t digit[Primes][W];
    Lanes<W> v[Primes];
    VELMORA_NTT_UNROLL
    for (int j = 0; j < Primes; ++j) {
      const Modulus<W>& m = modulus[j];
      Lanes<W> s = mulMod<W>(load<W>(job.residues[j] + at), broadcast<W>(job.weight[j][j]), m);
      VELMORA_NTT_UNROLL
      for (int k = 0; k < j; ++k) s += mulMod<W>(v[k], broadcast<W>(job.weight[j][k]), m);
      v[j] = normalise<W>(reduce<W>(s, m), m);
      toIntegers<W>(v[j], digit[j]);
    }
    const int lanes = static_cast<int>(std::min<std::size_t>(W, end - i));
    for (int l = 0; l < lanes; ++l) {
      // x := sum of v_j·P_j, Primes words.
      std::uint64_t x[Primes + 1] = {digit[0][l]};
      VELMORA_NTT_UNROLL
      for (int j = 1; j < Primes; ++j) {
        std::uint64_t carry = 0;
        for (int w = 0; w < radixWords(j); ++w) {
          x[w] = multiplyAdd(digit[j][l], radix[j][w], x[w], carry, carry);
        }
        x[radixWords(j)] = carry;
      }
      const std::uint64_t bit = static_cast<std::uint64_t>(i + static_cast<std::size_t>(l)) * job.bits;
      sum.advance(job, static_cast<std::size_t>(bit / 64));
      sum.add<radixWords(Primes - 1) + 1>(x, static_cast<unsigned>(bit % 64));
    }
  }
  if (last) {
    sum.advance(job, resultWords(job));
    assert(std::all_of(sum.ring, sum.ring + Accumulator::kRing,
                       [](std::uint64_t w) { return w == 0; }));
  } else {
    const std::size_t stop = static_cast<std::size_t>(std::uint64_t{end} * job.bits / 64);
    sum.advance(job, stop);
    for (int w = 0; w < kTailWords; ++w) {
      job.tails[piece * kTailWords + static_cast<std::size_t>(w)] = sum.at(stop + static_cast<std::size_t>(w));
    }
  }
}

template <int W>
VELMORA_NTT_INLINE void runCrt(const CrtJob& job, std::size_t piece) {
  switch (job.primes) {
    case 2: return recombine<W, 2>(job, piece);
    case 3: return recombine<W, 3>(job, piece);
    case 4: return recombine<W, 4>(job, piece);
    case 5: return recombine<W, 5>(job, piece);
    case 6: return recombine<W, 6>(job, piece);
    case 7: return recombine<W, 7>(job, piece);
    case 8: return recombine<W, 8>(job, piece);
  }
  assert(false && "two to eight primes");
}

}  // namespace velmora::engine::ntt
