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
// The result is written in pieces of `chunk` coefficients. Each piece adds
// its coefficients' integers into the result, which reach a few words into
// the next piece's words; so the even pieces go first, each clearing its own
// words and the next piece's before it adds, and then the odd ones. A carry
// may run on through words of ones (an all-ones operand makes long runs of
// them); it stops at the words of the piece after next, which another thread
// may be writing, and is counted there, to be added once all pieces are done
// (addPendingCarries).
#pragma once

#include <gmp.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ntt/jobs.h"
#include "ntt/lanes.h"
#include "ntt/modular.h"
#include "run/invariant.h"

namespace velmora::engine::ntt {

// The inputs are within 2p (kSpread), the mixed-radix digits v_i within
// p_i < 1.01·p_j; a weighted sum of up to eight products is within 8p.
static_assert(lazyMulModExact(2, kTwiddle) && kMaxPrimes * lazyMulModBound(2, kTwiddle) < 8);

// 64-bit words of P_j, the product of the first j primes: P_j has 50·j bits
// (2^(50j-1) <= P_j < 2^(50j), ntt_primes.h).
constexpr int radixWords(int j) { return (50 * j + 63) / 64; }

// Limbs are 64-bit words (plan.cpp asserts it).
inline std::size_t resultWords(const CrtJob& job) { return job.resultLimbs; }

// Word w of the result, read and written; past its end, zeros.
inline std::uint64_t readWord(const CrtJob& job, std::size_t w) {
  return w < job.resultLimbs ? job.result[w] : 0;
}

inline void writeWord(const CrtJob& job, std::size_t w, std::uint64_t value) {
  if (w < job.resultLimbs) {
    job.result[w] = static_cast<mp_limb_t>(value);
  } else {
    // The product of an and bn limbs fits an + bn limbs: a word beyond them
    // is a fault of the recombination.
    checkAlways(value == 0, "the carry out of the recombination");
  }
}

// hi:lo := a·b + c + d, which cannot overflow 128 bits.
inline std::uint64_t multiplyAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d,
                                 std::uint64_t& hi) {
  __extension__ typedef unsigned __int128 Wide;
  const Wide t = static_cast<Wide>(a) * b + c + d;
  hi = static_cast<std::uint64_t>(t >> 64);
  return static_cast<std::uint64_t>(t);
}

// x + y + carry, the carry out in `carry`.
inline std::uint64_t addWithCarry(std::uint64_t x, std::uint64_t y, std::uint64_t& carry) {
  const std::uint64_t sum = x + y;
  const std::uint64_t out = sum + carry;
  carry = static_cast<std::uint64_t>(sum < x) + static_cast<std::uint64_t>(out < sum);
  return out;
}

// result += x[0..N) · 2^bit, with carries running no further than word
// `limit`; one that would is counted in `pending`.
template <int N>
VELMORA_NTT_INLINE void addShifted(const CrtJob& job, const std::uint64_t* x, std::uint64_t bit,
                                   std::size_t limit, std::uint64_t& pending) {
  const std::size_t first = static_cast<std::size_t>(bit / 64);
  const unsigned shift = static_cast<unsigned>(bit % 64);
  assert(first + N + 1 <= limit || limit >= resultWords(job));
  std::uint64_t carry = 0;
  std::uint64_t below = 0;
  if (shift == 0 && first + N <= job.resultLimbs) {
    // Coefficients of 64, 128, ... bits start on a word.
    auto* word = reinterpret_cast<std::uint64_t*>(job.result) + first;
    VELMORA_NTT_UNROLL
    for (int w = 0; w < N; ++w) word[w] = addWithCarry(word[w], x[w], carry);
    std::size_t w = first + N;
    for (; carry != 0 && w < limit && w < job.resultLimbs; ++w) {
      job.result[w] += 1;
      carry = job.result[w] == 0 ? 1 : 0;
    }
    if (carry != 0 && w == limit) ++pending;
    return;
  }
  if (first + N + 1 <= job.resultLimbs) {
    auto* word = reinterpret_cast<std::uint64_t*>(job.result) + first;
    VELMORA_NTT_UNROLL
    for (int w = 0; w <= N; ++w) {
      const std::uint64_t here = w < N ? x[w] : 0;
      // (here:below) >> (64 - shift), with no shift by 64.
      const std::uint64_t part = (here << shift) | ((below >> 1) >> (63 - shift));
      below = here;
      word[w] = addWithCarry(word[w], part, carry);
    }
    std::size_t w = first + N + 1;
    for (; carry != 0 && w < limit && w < job.resultLimbs; ++w) {
      job.result[w] += 1;
      carry = job.result[w] == 0 ? 1 : 0;
    }
    if (carry != 0 && w == limit) ++pending;
    return;
  }
  for (int w = 0; w <= N; ++w) {
    const std::uint64_t here = w < N ? x[w] : 0;
    const std::uint64_t part = (here << shift) | ((below >> 1) >> (63 - shift));
    below = here;
    writeWord(job, first + static_cast<std::size_t>(w),
              addWithCarry(readWord(job, first + static_cast<std::size_t>(w)), part, carry));
  }
  std::size_t w = first + N + 1;
  for (; carry != 0 && w < limit && w < resultWords(job); ++w) {
    const std::uint64_t sum = readWord(job, w) + carry;
    carry = sum == 0 ? 1 : 0;
    writeWord(job, w, sum);
  }
  if (carry != 0 && w == limit) ++pending;
}

// The word in which coefficient i begins: pieces own the words from their
// first coefficient's on.
inline std::size_t pieceWord(const CrtJob& job, std::size_t i) {
  return static_cast<std::size_t>(std::uint64_t{i} * job.bits / 64);
}

// The carries counted by the pieces, added in word by word.
inline void addPendingCarries(const CrtJob& job, std::size_t pieces) {
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    if (job.carries[piece] == 0) continue;
    const std::size_t next = std::min((piece + 2) * job.chunk, job.coefficients);
    const std::size_t at = pieceWord(job, next);
    assert(at < job.resultLimbs);
    const mp_limb_t out =
        mpn_add_1(job.result + at, job.result + at, static_cast<mp_size_t>(job.resultLimbs - at),
                  static_cast<mp_limb_t>(job.carries[piece]));
    checkAlways(out == 0, "the carry out of the recombination");
  }
}

// Zeros in result words [from, to).
inline void clearWords(const CrtJob& job, std::size_t from, std::size_t to) {
  const std::size_t first = std::min(from, job.resultLimbs);
  const std::size_t last = std::min(to, job.resultLimbs);
  std::memset(job.result + first, 0, (last - first) * sizeof(mp_limb_t));
}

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

  Modulus<W> modulus[Primes];
  for (int j = 0; j < Primes; ++j) modulus[j] = modulusOf<W>(job.p[j]);
  std::uint64_t radix[Primes][Primes + 1] = {};
  for (int j = 0; j < Primes; ++j) std::copy(job.radix[j], job.radix[j] + radixWords(j), radix[j]);

  // Even pieces clear their words and the next piece's; carries stop at
  // the piece after next.
  const std::size_t next = std::min(end + job.chunk, job.coefficients);
  const std::size_t nextEnd = next == job.coefficients ? resultWords(job) : pieceWord(job, next);
  if (piece % 2 == 0) clearWords(job, pieceWord(job, begin), nextEnd);
  std::uint64_t& pending = job.carries[piece];
  pending = 0;
  // A batch of vectors of Garner's digits first, then the integers of its
  // coefficients: the vectors' long chains of products overlap one another.
  constexpr int kVectors = 8;
  alignas(64) std::uint64_t digit[kVectors][Primes][W];
  for (std::size_t i = begin; i < end; i += kVectors * W) {
    const int vectors = static_cast<int>(std::min<std::size_t>(kVectors, (end - i + W - 1) / W));
    for (int n = 0; n < vectors; ++n) {
      // A vector never crosses a row; the lanes past `end` are computed from
      // whatever the buffers hold there and left unused.
      const std::size_t at = shape.offsetOf(i + static_cast<std::size_t>(n * W));
      Lanes<W> v[Primes];
      VELMORA_NTT_UNROLL
      for (int j = 0; j < Primes; ++j) {
        const Modulus<W>& m = modulus[j];
        Lanes<W> s = lazyMulMod<W>(load<W>(job.residues[j] + at), broadcast<W>(job.weight[j][j]), m);
        VELMORA_NTT_UNROLL
        for (int k = 0; k < j; ++k) s += lazyMulMod<W>(v[k], broadcast<W>(job.weight[j][k]), m);
        v[j] = normalise<W>(reduce<W>(s, m), m);
        toIntegers<W>(v[j], digit[n][j]);
      }
    }
    const std::size_t count = std::min<std::size_t>(kVectors * W, end - i);
    for (std::size_t c = 0; c < count; ++c) {
      const std::uint64_t(&d)[Primes][W] = digit[c / W];
      const std::size_t l = c % W;
      // x := sum of v_j·P_j, Primes words.
      std::uint64_t x[Primes + 1] = {d[0][l]};
      VELMORA_NTT_UNROLL
      for (int j = 1; j < Primes; ++j) {
        std::uint64_t carry = 0;
        for (int w = 0; w < radixWords(j); ++w) {
          x[w] = multiplyAdd(d[j][l], radix[j][w], x[w], carry, carry);
        }
        x[radixWords(j)] = carry;
      }
      addShifted<radixWords(Primes - 1) + 1>(job, x, static_cast<std::uint64_t>(i + c) * job.bits,
                                             nextEnd, pending);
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
