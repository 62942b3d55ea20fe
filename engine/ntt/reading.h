// Reading the operands: the coefficients of b bits of a number in limbs,
// in chunks of 48 bits each exact in a double, and their residues modulo a
// prime.
#pragma once

#include <gmp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ntt/jobs.h"
#include "ntt/lanes.h"
#include "ntt/modular.h"

namespace velmora::engine::ntt {

// Bits [offset, offset + width) of the number in limbs[0..size), zeros past
// its end; width <= 48.
inline std::uint64_t bitField(const mp_limb_t* limbs, std::size_t size, std::uint64_t offset,
                              unsigned width) {
  constexpr unsigned kLimbBits = GMP_NUMB_BITS;
  std::size_t word = static_cast<std::size_t>(offset / kLimbBits);
  if (word >= size) return 0;
  const unsigned shift = static_cast<unsigned>(offset % kLimbBits);
  std::uint64_t value = static_cast<std::uint64_t>(limbs[word]) >> shift;
  for (unsigned have = kLimbBits - shift; have < width; have += kLimbBits) {
    if (++word >= size) break;
    value |= static_cast<std::uint64_t>(limbs[word]) << have;
  }
  return value & ((std::uint64_t{1} << width) - 1);
}

// A chunk is below 2^48, which is above p/4 by about 2^-8 of it (the primes
// reach down to 2^50 - 2^42): kChunk is its bound in units of p. A
// coefficient is its first chunk plus the others times 2^(48t) mod p, within
// 4p before the reduction.
inline constexpr double kChunk = 0x1p48 / static_cast<double>(kPrimeFloor);
static_assert(kChunk + (kMaxChunks - 1) * lazyMulModBound(kChunk, kTwiddle) < 3.99 &&
              lazyMulModExact(kChunk, kTwiddle));

// Words below 2^52 as doubles: 2^52 + word, exactly, as the bits of a
// double, minus 2^52.
template <int W>
VELMORA_NTT_INLINE Lanes<W> toDoubles(WordLanes<W> words) {
  const WordLanes<W> biased = words | 0x4330000000000000;
  return (Lanes<W>)biased - broadcast<W>(0x1p52);
}

// limbs[index[l]] in lane l: GCC's gather built-ins on x86 (ntt_lanes.h),
// word by word elsewhere.
template <int W>
VELMORA_NTT_INLINE WordLanes<W> gatherWords(const mp_limb_t* limbs, WordLanes<W> index) {
#if VELMORA_NTT_X86_BUILTINS
  if constexpr (W == 8) {
    typedef long long Signed __attribute__((vector_size(64)));
    return (WordLanes<W>)__builtin_ia32_gatherdiv8di(Signed{}, limbs, (Signed)index,
                                                      static_cast<unsigned char>(0xff), 8);
  } else {
    typedef long long Signed __attribute__((vector_size(32)));
    return (WordLanes<W>)__builtin_ia32_gatherdiv4di(
        Signed{}, reinterpret_cast<const long long*>(limbs), (Signed)index, ~Signed{}, 8);
  }
#else
  WordLanes<W> words;
  VELMORA_NTT_UNROLL
  for (int l = 0; l < W; ++l) words[l] = limbs[index[l]];
  return words;
#endif
}

// Chunks of W consecutive coefficients: bits [firstBit + l·bits,
// firstBit + l·bits + width) for lanes l, all before the operand's last limb
// so that both limbs a chunk can straddle are there (64-bit limbs).
// Vectorised with gathers where the lanes are x86 vectors.
template <int W>
VELMORA_NTT_INLINE Lanes<W> readChunks(const mp_limb_t* limbs, std::uint64_t firstBit,
                                       unsigned bits, unsigned width) {
  const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
#if VELMORA_NTT_HAS_VECTORS
  if constexpr (W == 4 || W == 8) {
    using Words = WordLanes<W>;
    Words offset;
    VELMORA_NTT_UNROLL
    for (int l = 0; l < W; ++l) offset[l] = firstBit + static_cast<std::uint64_t>(l) * bits;
    const Words word = offset >> 6;
    const Words shift = offset & 63;
    const Words low = gatherWords<W>(limbs, word);
    const Words high = gatherWords<W>(limbs, word + 1);
    return toDoubles<W>(((low >> shift) | ((high << 1) << (63 - shift))) & mask);
  }
#endif
  alignas(64) double out[W];
  VELMORA_NTT_UNROLL
  for (int l = 0; l < W; ++l) {
    const std::uint64_t offset = firstBit + static_cast<std::uint64_t>(l) * bits;
    const std::uint64_t word = offset / 64;
    const unsigned shift = static_cast<unsigned>(offset % 64);
    const std::uint64_t low = static_cast<std::uint64_t>(limbs[word]) >> shift;
    const std::uint64_t high = (static_cast<std::uint64_t>(limbs[word + 1]) << 1) << (63 - shift);
    out[l] = static_cast<double>(static_cast<std::int64_t>((low | high) & mask));
  }
  return load<W>(out);
}

// The chunks of coefficients first..first+count of the operand, zeros past
// its last coefficient: chunk t of coefficient first + c at
// out[t·count + c]. count is a multiple of W.
template <int W>
VELMORA_NTT_INLINE void readChunkRow(const Operand& a, unsigned bits, std::size_t first,
                                     std::size_t count, double* out) {
  const unsigned chunks = (bits + kChunkBits - 1) / kChunkBits;
  // Vectors whose bits end before the operand's last limb take the fast
  // reads: coefficients below 64·(size - 1)/bits. The rest read limb by
  // limb, and past the last coefficient come zeros.
  const std::uint64_t insideEnd =
      a.size >= 2 ? 64 * std::uint64_t{a.size - 1} / bits : 0;
  const std::size_t fast =
      insideEnd > first ? std::min<std::size_t>(count, (insideEnd - first) / W * W) : 0;
  const std::size_t read = a.coefficients > first
                               ? std::min<std::size_t>(count, (a.coefficients - first + W - 1) / W * W)
                               : 0;
  if constexpr (W > 1) {
    if (bits == 64) {
      // Coefficient i is limb i: its chunks are the low 48 bits and the top 16.
      const std::size_t whole =
          first < a.size ? std::min(count, (a.size - first) / W * W) : 0;
      std::size_t c = 0;
      for (; c < whole; c += W) {
        WordLanes<W> limb;
        std::memcpy(&limb, a.limbs + first + c, sizeof limb);
        store<W>(out + c, toDoubles<W>(limb & ((std::uint64_t{1} << kChunkBits) - 1)));
        store<W>(out + count + c, toDoubles<W>(limb >> kChunkBits));
      }
      for (; first + c < a.size && c < count; ++c) {
        const std::uint64_t limb = a.limbs[first + c];
        out[c] = static_cast<double>(static_cast<std::int64_t>(limb & ((std::uint64_t{1} << kChunkBits) - 1)));
        out[count + c] = static_cast<double>(static_cast<std::int64_t>(limb >> kChunkBits));
      }
      std::memset(out + c, 0, (count - c) * sizeof(double));
      std::memset(out + count + c, 0, (count - c) * sizeof(double));
      return;
    }
  }
  for (unsigned t = 0; t < chunks; ++t) {
    const unsigned width = std::min(kChunkBits, bits - t * kChunkBits);
    double* row = out + t * count;
    std::size_t c = 0;
    for (; c < fast; c += W) {
      const std::uint64_t firstBit = static_cast<std::uint64_t>(first + c) * bits + t * kChunkBits;
      store<W>(row + c, readChunks<W>(a.limbs, firstBit, bits, width));
    }
    for (; c < read; ++c) {
      const std::size_t i = first + c;
      row[c] = i < a.coefficients
                   ? static_cast<double>(bitField(a.limbs, a.size,
                                                  std::uint64_t{i} * bits + t * kChunkBits, width))
                   : 0.0;
    }
    std::memset(row + read, 0, (count - read) * sizeof(double));
  }
}

// out[0..count) := the residues of the coefficients whose chunks readChunkRow
// left in chunk: the first chunk plus the others times 2^(48t) mod p,
// reduced (centred).
template <int W, unsigned Chunks>
VELMORA_NTT_INLINE void combineChunks(const double* chunk, std::size_t count, double* out,
                                      const PrimeTables& tables, const Modulus<W>& m) {
  Lanes<W> weight[Chunks];
  VELMORA_NTT_UNROLL
  for (unsigned t = 1; t < Chunks; ++t) weight[t] = broadcast<W>(tables.chunkWeight[t]);
  for (std::size_t c = 0; c < count; c += W) {
    Lanes<W> sum = load<W>(chunk + c);
    VELMORA_NTT_UNROLL
    for (unsigned t = 1; t < Chunks; ++t) sum += lazyMulMod<W>(load<W>(chunk + t * count + c), weight[t], m);
    store<W>(out + c, reduce<W>(sum, m));
  }
}

template <int W>
VELMORA_NTT_INLINE void combineChunkRow(const double* chunk, std::size_t count, unsigned bits,
                                        double* out, const PrimeTables& tables,
                                        const Modulus<W>& m) {
  static_assert(kMaxChunks == 5);
  switch ((bits + kChunkBits - 1) / kChunkBits) {
    case 1: return combineChunks<W, 1>(chunk, count, out, tables, m);
    case 2: return combineChunks<W, 2>(chunk, count, out, tables, m);
    case 3: return combineChunks<W, 3>(chunk, count, out, tables, m);
    case 4: return combineChunks<W, 4>(chunk, count, out, tables, m);
    default: return combineChunks<W, 5>(chunk, count, out, tables, m);
  }
}

}  // namespace velmora::engine::ntt
