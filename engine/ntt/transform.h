// The passes of the transforms: levels of a tree of residue polynomials.
//
// A block of 2m residues at a node with twiddle c holds A = A_lo + x^m·A_hi
// modulo x^(2m) - c². The forward butterfly (Cooley-Tukey) leaves
// u = A_lo + c·A_hi and v = A_lo - c·A_hi in its halves: A modulo x^m - c
// and x^m + c. The inverse (Gentleman-Sande) takes them back to
// u + v = 2·A_lo and (u - v)/c = 2·A_hi; the factors 2 make up N, which the
// recombination divides out. The children of a node with twiddle c have the
// twiddles √c and √-c, so one twiddle serves a whole block of the inner
// loop, and the outputs come in the order of the leaves.
//
// Between the forward passes every residue is within 3p (kForwardSpread),
// between the inverse ones within 2p (kSpread); each pass is checked below
// to keep it so, from the bounds of ntt_modular.h.
#pragma once

#include <cstddef>

#include "ntt/lanes.h"
#include "ntt/modular.h"

namespace velmora::engine::ntt {

inline constexpr double kSpread = 2;
inline constexpr double kForwardSpread = 3;

// A pass works on blocks of `rows` rows of `width` residues, `stride` apart;
// a contiguous block of n residues is one row of n (its stride unused), the
// top levels' blocks are rows of the residue buffer (ntt_columns.h).
struct Rows {
  std::size_t rows;
  std::size_t stride;
  std::size_t width;
};

// ---- Forward --------------------------------------------------------------

// Radix 2, butterflies across the halves of `blocks` blocks of two halves,
// block k with twiddle tw[k]. The unmultiplied half is reduced first.
static_assert(lazyMulModExact(kForwardSpread, kTwiddle) &&
              reduceBound(kForwardSpread) + lazyMulModBound(kForwardSpread, kTwiddle) <= kForwardSpread);
template <int W>
VELMORA_NTT_INLINE void forwardRadix2(double* x, Rows half, std::size_t blocks, const double* tw,
                                      const Modulus<W>& m) {
  for (std::size_t k = 0; k < blocks; ++k) {
    const Lanes<W> t = broadcast<W>(tw[k]);
    for (std::size_t row = 0; row < half.rows; ++row) {
      double* lo = x + (2 * k * half.rows + row) * half.stride;
      double* hi = lo + half.rows * half.stride;
      for (std::size_t j = 0; j < half.width; j += W) {
        const Lanes<W> u = reduce<W>(load<W>(lo + j), m);
        const Lanes<W> v = lazyMulMod<W>(load<W>(hi + j), t, m);
        store<W>(lo + j, u + v);
        store<W>(hi + j, u - v);
      }
    }
  }
}

// Radix 4: two levels at once on `blocks` blocks of four quarters, block k
// with twiddle tw0[k] for its halves and tw1[2k], tw1[2k+1] for the halves
// of its halves. One reduction does: the first quarter's, before the first
// level; the second quarter, unreduced, is within 3p + 0.875p when the
// second level multiplies it, and the outputs within 2.4p.
inline constexpr double kRadix4Product = lazyMulModBound(kForwardSpread, kTwiddle);
inline constexpr double kRadix4Middle = kForwardSpread + kRadix4Product;
static_assert(lazyMulModExact(kForwardSpread, kTwiddle) && lazyMulModExact(kRadix4Middle, kTwiddle) &&
              reduceBound(kForwardSpread) + kRadix4Product +
                      lazyMulModBound(kRadix4Middle, kTwiddle) <= kForwardSpread);
template <int W>
VELMORA_NTT_INLINE void forwardRadix4(double* x, Rows quarter, std::size_t blocks,
                                      const double* tw0, const double* tw1, const Modulus<W>& m) {
  const std::size_t step = quarter.rows * quarter.stride;
  for (std::size_t k = 0; k < blocks; ++k) {
    const Lanes<W> t0 = broadcast<W>(tw0[k]);
    const Lanes<W> t1 = broadcast<W>(tw1[2 * k]);
    const Lanes<W> t2 = broadcast<W>(tw1[2 * k + 1]);
    for (std::size_t row = 0; row < quarter.rows; ++row) {
      double* x0 = x + (4 * k * quarter.rows + row) * quarter.stride;
      double* x1 = x0 + step;
      double* x2 = x1 + step;
      double* x3 = x2 + step;
      for (std::size_t j = 0; j < quarter.width; j += W) {
        const Lanes<W> m2 = lazyMulMod<W>(load<W>(x2 + j), t0, m);
        const Lanes<W> m3 = lazyMulMod<W>(load<W>(x3 + j), t0, m);
        const Lanes<W> a0 = reduce<W>(load<W>(x0 + j), m);
        const Lanes<W> a1 = load<W>(x1 + j);
        const Lanes<W> b0 = a0 + m2;
        const Lanes<W> b2 = a0 - m2;
        const Lanes<W> n1 = lazyMulMod<W>(a1 + m3, t1, m);
        const Lanes<W> n3 = lazyMulMod<W>(a1 - m3, t2, m);
        store<W>(x0 + j, b0 + n1);
        store<W>(x1 + j, b0 - n1);
        store<W>(x2 + j, b2 + n3);
        store<W>(x3 + j, b2 - n3);
      }
    }
  }
}

// ---- Inverse --------------------------------------------------------------

// Radix 2: (u, v) -> (u + v, (u - v)/c), the sum reduced.
inline constexpr double kDifference = 2 * kSpread;
static_assert(lazyMulModExact(kDifference, kTwiddle) && lazyMulModBound(kDifference, kTwiddle) < 1 &&
              reduceBound(kDifference) < 1);
template <int W>
VELMORA_NTT_INLINE void inverseRadix2(double* x, Rows half, std::size_t blocks,
                                      const double* twInverse, const Modulus<W>& m) {
  for (std::size_t k = 0; k < blocks; ++k) {
    const Lanes<W> t = broadcast<W>(twInverse[k]);
    for (std::size_t row = 0; row < half.rows; ++row) {
      double* lo = x + (2 * k * half.rows + row) * half.stride;
      double* hi = lo + half.rows * half.stride;
      for (std::size_t j = 0; j < half.width; j += W) {
        const Lanes<W> u = load<W>(lo + j);
        const Lanes<W> v = load<W>(hi + j);
        store<W>(lo + j, reduce<W>(u + v, m));
        store<W>(hi + j, lazyMulMod<W>(u - v, t, m));
      }
    }
  }
}

// Radix 4, the inverse of forwardRadix4: the inner level first. Its sums are
// reduced, its products are below p, so the outer level's sums stay below
// 2p and its differences below 4p.
static_assert(2 * lazyMulModBound(kDifference, kTwiddle) <= kSpread &&
              2 * reduceBound(kDifference) <= kSpread &&
              lazyMulModExact(2 * lazyMulModBound(kDifference, kTwiddle), kTwiddle) &&
              lazyMulModBound(2 * lazyMulModBound(kDifference, kTwiddle), kTwiddle) <= kSpread);
template <int W>
VELMORA_NTT_INLINE void inverseRadix4(double* x, Rows quarter, std::size_t blocks,
                                      const double* tw0Inverse, const double* tw1Inverse,
                                      const Modulus<W>& m) {
  const std::size_t step = quarter.rows * quarter.stride;
  for (std::size_t k = 0; k < blocks; ++k) {
    const Lanes<W> t0 = broadcast<W>(tw0Inverse[k]);
    const Lanes<W> t1 = broadcast<W>(tw1Inverse[2 * k]);
    const Lanes<W> t2 = broadcast<W>(tw1Inverse[2 * k + 1]);
    for (std::size_t row = 0; row < quarter.rows; ++row) {
      double* x0 = x + (4 * k * quarter.rows + row) * quarter.stride;
      double* x1 = x0 + step;
      double* x2 = x1 + step;
      double* x3 = x2 + step;
      for (std::size_t j = 0; j < quarter.width; j += W) {
        const Lanes<W> c0 = load<W>(x0 + j);
        const Lanes<W> c1 = load<W>(x1 + j);
        const Lanes<W> c2 = load<W>(x2 + j);
        const Lanes<W> c3 = load<W>(x3 + j);
        const Lanes<W> b0 = reduce<W>(c0 + c1, m);
        const Lanes<W> b1 = lazyMulMod<W>(c0 - c1, t1, m);
        const Lanes<W> b2 = reduce<W>(c2 + c3, m);
        const Lanes<W> b3 = lazyMulMod<W>(c2 - c3, t2, m);
        store<W>(x0 + j, b0 + b2);
        store<W>(x1 + j, b1 + b3);
        store<W>(x2 + j, lazyMulMod<W>(b0 - b2, t0, m));
        store<W>(x3 + j, lazyMulMod<W>(b1 - b3, t0, m));
      }
    }
  }
}

// ---- Trees ----------------------------------------------------------------
//
// Levels of a tree whose node (d, k) has twiddle tw[2^d + k]: of a
// contiguous block, or levels 0..depths-1 over `rows` rows of a grid (blocks
// at level d are rows >> d rows). The last level's halves are at least a
// vector wide.

// Levels first..first+count-1 of a contiguous block of `length` residues,
// itself node (first, index): at level first + e it has 2^e blocks, the
// first of them node (first + e, index·2^e).
template <int W>
VELMORA_NTT_INLINE void forwardLevels(double* x, std::size_t length, unsigned first,
                                      unsigned count, std::size_t index, const double* tw,
                                      const Modulus<W>& m) {
  unsigned e = 0;
  if (count % 2 != 0) {
    forwardRadix2<W>(x, Rows{1, length / 2, length / 2}, 1, tw + (std::size_t{1} << first) + index,
                     m);
    e = 1;
  }
  for (; e < count; e += 2) {
    const std::size_t quarter = length >> (e + 2);
    const unsigned d = first + e;
    forwardRadix4<W>(x, Rows{1, quarter, quarter}, std::size_t{1} << e,
                     tw + (std::size_t{1} << d) + (index << e),
                     tw + (std::size_t{2} << d) + (index << (e + 1)), m);
  }
}

template <int W>
VELMORA_NTT_INLINE void forwardTree(double* x, Rows grid, unsigned depths, const double* tw,
                                    const Modulus<W>& m) {
  unsigned d = 0;
  if (depths % 2 != 0) {
    forwardRadix2<W>(x, Rows{grid.rows / 2, grid.stride, grid.width}, 1, tw + 1, m);
    d = 1;
  }
  for (; d < depths; d += 2) {
    forwardRadix4<W>(x, Rows{grid.rows >> (d + 2), grid.stride, grid.width}, std::size_t{1} << d,
                     tw + (std::size_t{1} << d), tw + (std::size_t{2} << d), m);
  }
}

// The inverses: levels depths-1 down to 0, with the inverse twiddles in the
// same places.
template <int W>
VELMORA_NTT_INLINE void inverseLevels(double* x, std::size_t length, unsigned first,
                                      unsigned count, std::size_t index, const double* twInverse,
                                      const Modulus<W>& m) {
  const unsigned single = count % 2;
  for (unsigned e = count; e >= single + 2;) {
    e -= 2;
    const std::size_t quarter = length >> (e + 2);
    const unsigned d = first + e;
    inverseRadix4<W>(x, Rows{1, quarter, quarter}, std::size_t{1} << e,
                     twInverse + (std::size_t{1} << d) + (index << e),
                     twInverse + (std::size_t{2} << d) + (index << (e + 1)), m);
  }
  if (single != 0) {
    inverseRadix2<W>(x, Rows{1, length / 2, length / 2}, 1,
                     twInverse + (std::size_t{1} << first) + index, m);
  }
}

template <int W>
VELMORA_NTT_INLINE void inverseTree(double* x, Rows grid, unsigned depths,
                                    const double* twInverse, const Modulus<W>& m) {
  const unsigned single = depths % 2;
  for (unsigned d = depths; d >= single + 2;) {
    d -= 2;
    inverseRadix4<W>(x, Rows{grid.rows >> (d + 2), grid.stride, grid.width}, std::size_t{1} << d,
                     twInverse + (std::size_t{1} << d), twInverse + (std::size_t{2} << d), m);
  }
  if (single != 0) {
    inverseRadix2<W>(x, Rows{grid.rows / 2, grid.stride, grid.width}, 1, twInverse + 1, m);
  }
}

// ---- The last levels, within vectors -------------------------------------
//
// The last log2(W) levels pair residues less than a vector apart. A group
// of W blocks of W residues is loaded as W vectors and transposed, so that
// lane l holds block l and the butterflies run between vectors, with a
// twiddle per lane. The forward pass leaves the group transposed (the
// pointwise product does not mind the order) and the inverse pass transposes
// it back.
//
// Twiddles of a group: for level t < log2(W) and sub-block u < 2^t, one
// vector (lane l: the node of block l's u-th sub-block) at
// ((2^t - 1) + u)·W; W·(W - 1) doubles per group.

template <int W>
constexpr int log2Lanes() {
  return W == 8 ? 3 : W == 4 ? 2 : 0;
}

// Level t of the last ones on the transposed group r: sub-block u of every
// block pairs its vectors c and c + W/2^(t+1).
template <int W, int T>
VELMORA_NTT_INLINE void forwardLastLevel(Lanes<W>* r, const double* tw, const Modulus<W>& m) {
  if constexpr (T < log2Lanes<W>()) {
    constexpr int kHalf = W >> (T + 1);
    VELMORA_NTT_UNROLL
    for (int c = 0; c < W; ++c) {
      if ((c & kHalf) != 0) continue;
      const int u = c / (2 * kHalf);
      const Lanes<W> twiddle = load<W>(tw + ((1 << T) - 1 + u) * W);
      const Lanes<W> a = reduce<W>(r[c], m);
      const Lanes<W> b = lazyMulMod<W>(r[c + kHalf], twiddle, m);
      r[c] = a + b;
      r[c + kHalf] = a - b;
    }
  } else {
    (void)r, (void)tw, (void)m;
  }
}

template <int W, int T>
VELMORA_NTT_INLINE void inverseLastLevel(Lanes<W>* r, const double* twInverse,
                                         const Modulus<W>& m) {
  if constexpr (T < log2Lanes<W>()) {
    constexpr int kHalf = W >> (T + 1);
    VELMORA_NTT_UNROLL
    for (int c = 0; c < W; ++c) {
      if ((c & kHalf) != 0) continue;
      const int u = c / (2 * kHalf);
      const Lanes<W> twiddle = load<W>(twInverse + ((1 << T) - 1 + u) * W);
      const Lanes<W> sum = reduce<W>(r[c] + r[c + kHalf], m);
      const Lanes<W> difference = lazyMulMod<W>(r[c] - r[c + kHalf], twiddle, m);
      r[c] = sum;
      r[c + kHalf] = difference;
    }
  } else {
    (void)r, (void)twInverse, (void)m;
  }
}

static_assert(log2Lanes<8>() <= 3, "the last levels are written out for up to three");

template <int W>
VELMORA_NTT_INLINE void forwardLastLevels(double* x, std::size_t length, const double* tw,
                                          const Modulus<W>& m) {
  if constexpr (W > 1) {
    for (std::size_t g = 0; g < length; g += W * W, x += W * W, tw += W * (W - 1)) {
      Lanes<W> r[W];
      VELMORA_NTT_UNROLL
      for (int l = 0; l < W; ++l) r[l] = load<W>(x + l * W);
      transpose<W>(r);
      forwardLastLevel<W, 0>(r, tw, m);
      forwardLastLevel<W, 1>(r, tw, m);
      forwardLastLevel<W, 2>(r, tw, m);
      VELMORA_NTT_UNROLL
      for (int c = 0; c < W; ++c) store<W>(x + c * W, r[c]);
    }
  } else {
    (void)x, (void)length, (void)tw, (void)m;
  }
}

template <int W>
VELMORA_NTT_INLINE void inverseLastLevels(double* x, std::size_t length, const double* twInverse,
                                          const Modulus<W>& m) {
  if constexpr (W > 1) {
    for (std::size_t g = 0; g < length; g += W * W, x += W * W, twInverse += W * (W - 1)) {
      Lanes<W> r[W];
      VELMORA_NTT_UNROLL
      for (int c = 0; c < W; ++c) r[c] = load<W>(x + c * W);
      inverseLastLevel<W, 2>(r, twInverse, m);
      inverseLastLevel<W, 1>(r, twInverse, m);
      inverseLastLevel<W, 0>(r, twInverse, m);
      transpose<W>(r);
      VELMORA_NTT_UNROLL
      for (int l = 0; l < W; ++l) store<W>(x + l * W, r[l]);
    }
  } else {
    (void)x, (void)length, (void)twInverse, (void)m;
  }
}

// ---- Pointwise ------------------------------------------------------------

// x := x·y; the second factor is reduced first. The forward transforms
// leave their outputs within 3p, the inverse takes its inputs within 2p.
static_assert(lazyMulModExact(kForwardSpread, kReduced) &&
              lazyMulModBound(kForwardSpread, kReduced) <= kSpread);
template <int W>
VELMORA_NTT_INLINE void pointwiseProduct(double* x, const double* y, std::size_t length,
                                         const Modulus<W>& m) {
  for (std::size_t j = 0; j < length; j += W) {
    store<W>(x + j, lazyMulMod<W>(load<W>(x + j), reduce<W>(load<W>(y + j), m), m));
  }
}

template <int W>
VELMORA_NTT_INLINE void pointwiseSquare(double* x, std::size_t length, const Modulus<W>& m) {
  for (std::size_t j = 0; j < length; j += W) {
    const Lanes<W> v = load<W>(x + j);
    store<W>(x + j, lazyMulMod<W>(v, reduce<W>(v, m), m));
  }
}

// ---- Radix 3 --------------------------------------------------------------
//
// A = A0 + x^M·A1 + x^2M·A2 modulo x^3M - 1 splits into A modulo x^M - ρ^e,
// e = 0, 1, 2, for a primitive cube root of unity ρ. With ρ² = -1 - ρ:
//   Â0 = A0 + A1 + A2,  Â1 = A0 - A2 + ρ(A1 - A2),  Â2 = A0 - A1 - ρ(A1 - A2).
// The inputs are freshly read coefficients, reduced (within p/2).
inline constexpr double kFresh = reduceBound(4);
static_assert(3 * kFresh <= kForwardSpread && lazyMulModExact(2 * kFresh, kTwiddle) &&
              2 * kFresh + lazyMulModBound(2 * kFresh, kTwiddle) <= kForwardSpread);
template <int W>
VELMORA_NTT_INLINE void forwardRadix3(double* a0, double* a1, double* a2, std::size_t length,
                                      double rho, const Modulus<W>& m) {
  const Lanes<W> r = broadcast<W>(rho);
  for (std::size_t j = 0; j < length; j += W) {
    const Lanes<W> x0 = load<W>(a0 + j);
    const Lanes<W> x1 = load<W>(a1 + j);
    const Lanes<W> x2 = load<W>(a2 + j);
    const Lanes<W> t = lazyMulMod<W>(x1 - x2, r, m);
    store<W>(a0 + j, x0 + x1 + x2);
    store<W>(a1 + j, x0 - x2 + t);
    store<W>(a2 + j, x0 - x1 - t);
  }
}

// The inverse, times 3: 3·A0 = Â0 + Â1 + Â2, 3·A1 = Â0 - Â1 + ρ(Â2 - Â1),
// 3·A2 = Â0 - Â2 - ρ(Â2 - Â1). Outputs reduced.
static_assert(lazyMulModExact(2 * kSpread, kTwiddle) && lazyMulModBound(2 * kSpread, kTwiddle) <= 1);
template <int W>
VELMORA_NTT_INLINE void inverseRadix3(double* a0, double* a1, double* a2, std::size_t length,
                                      double rho, const Modulus<W>& m) {
  const Lanes<W> r = broadcast<W>(rho);
  for (std::size_t j = 0; j < length; j += W) {
    const Lanes<W> x0 = load<W>(a0 + j);
    const Lanes<W> x1 = load<W>(a1 + j);
    const Lanes<W> x2 = load<W>(a2 + j);
    const Lanes<W> t = lazyMulMod<W>(x2 - x1, r, m);
    store<W>(a0 + j, reduce<W>(x0 + x1 + x2, m));
    store<W>(a1 + j, reduce<W>(x0 - x1 + t, m));
    store<W>(a2 + j, reduce<W>(x0 - x2 - t, m));
  }
}

}  // namespace velmora::engine::ntt
