// One subtree of S = 2^s residues: its twiddles, the forward transforms of
// both operands, their pointwise product and its inverse transform, all while
// the subtree is in the cache.
//
// Twiddle layout (the base tables of PrimeTables and the per-subtree tables
// made from them): the levels done by vector passes, node (d, k) at
// [2^d + k] for d < s - log2(W); then, from S/W on, the last log2(W) levels
// in groups of W·(W - 1) as forwardLastLevels reads them. S doubles in all.
//
// Subtree k of branch e is the polynomial modulo x^S - c with c = (γ_e·y_k)^S;
// its node at depth d has the twiddle F_d·w_j, where w_j is the twiddle of
// the same node in the subtree at the root (the base table) and
// F_d = (γ_e·y_k)^(2^(s-1-d)): each level of the subtree scales the base
// table by one factor.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ntt/jobs.h"
#include "ntt/lanes.h"
#include "ntt/modular.h"
#include "ntt/transform.h"

namespace velmora::engine::ntt {

// table := base scaled level by level by factor[d] (centred), reduced, so
// that the twiddles are centred residues again.
static_assert(lazyMulModBound(kTwiddle, kTwiddle) < 3.99);
template <int W>
VELMORA_NTT_INLINE void scaleTwiddles(double* table, const double* base, const double* factor,
                                      unsigned log2Subtree, const Modulus<W>& m) {
  constexpr int kLast = log2Lanes<W>();
  const unsigned vectorLevels = log2Subtree - kLast;
  const Modulus<1> scalar = modulusOf<1>(m.scalarP);
  for (unsigned d = 0; d < vectorLevels; ++d) {
    const std::size_t begin = std::size_t{1} << d;
    std::size_t j = begin;
    if (begin >= static_cast<std::size_t>(W)) {
      const Lanes<W> f = broadcast<W>(factor[d]);
      for (; j < 2 * begin; j += W) {
        store<W>(table + j, reduce<W>(lazyMulMod<W>(load<W>(base + j), f, m), m));
      }
    }
    for (; j < 2 * begin; ++j) {
      table[j] = reduce<1>(lazyMulMod<1>(base[j], factor[d], scalar), scalar);
    }
  }
  if constexpr (W > 1) {
    const std::size_t length = std::size_t{1} << log2Subtree;
    Lanes<W> f[kLast];
    VELMORA_NTT_UNROLL
    for (int t = 0; t < kLast; ++t) f[t] = broadcast<W>(factor[vectorLevels + t]);
    for (std::size_t g = length / W; g < length; g += W * (W - 1)) {
      for (int t = 0; t < kLast; ++t) {
        for (int u = 0; u < (1 << t); ++u) {
          const std::size_t at = g + static_cast<std::size_t>((1 << t) - 1 + u) * W;
          store<W>(table + at, reduce<W>(lazyMulMod<W>(load<W>(base + at), f[t], m), m));
        }
      }
    }
  }
}

// The factors F_d of subtree k of branch e, d < s: F_(s-1) = γ_e·y_k and
// each level above squares the one below it.
inline void subtreeFactors(double* factor, std::uint64_t root, unsigned log2Subtree,
                           std::uint64_t p) {
  for (unsigned d = log2Subtree; d-- > 0;) {
    factor[d] = centred(root, p);
    root = mulMod(root, root, p);
  }
}

// The levels of a subtree are done in two parts: the first u over the whole
// subtree (in the second-level cache), then for each block of 2^kLog2Block
// residues the rest of both operands' transforms, their product and the
// inverse of those levels, in the first-level cache; then the first u
// levels of the inverse over the whole subtree again.
inline constexpr unsigned kLog2Block = 11;

template <int W>
VELMORA_NTT_INLINE void runSubtree(const SubtreeJob& job, std::size_t index, double* scratch) {
  const NttShape& shape = *job.shape;
  const PrimeTables& tables = *job.tables;
  const Modulus<W> m = modulusOf<W>(tables.p);
  const std::size_t length = shape.subtreeLength();
  const unsigned s = shape.log2Subtree;
  const unsigned vectorLevels = s - log2Lanes<W>();
  const std::size_t branch = index / shape.rows();
  const std::size_t k = index % shape.rows();
  double* forward = scratch;
  double* inverse = scratch + length;
  double factor[64];
  subtreeFactors(factor, mulMod(tables.gamma[branch], tables.y[k], tables.modulus), s,
                 tables.modulus);
  scaleTwiddles<W>(forward, tables.baseForward, factor, s, m);
  subtreeFactors(factor,
                 mulMod(tables.gammaInverse[branch], tables.yInverse[k], tables.modulus), s,
                 tables.modulus);
  scaleTwiddles<W>(inverse, tables.baseInverse, factor, s, m);

  // u levels over the whole subtree, u of the parity of the vector levels
  // where it can be, so that both parts pair their levels by four; a block
  // holds at least one group of W·W for the last levels.
  unsigned outer = s > kLog2Block ? s - kLog2Block : 0;
  if ((vectorLevels - outer) % 2 != 0 && outer + 1 + 2 * log2Lanes<W>() <= s) ++outer;
  const std::size_t block = length >> outer;
  const double* forwardLast = forward + length / W;
  const double* inverseLast = inverse + length / W;
  const std::size_t groupTwiddles = block / (W * W) * (W * (W - 1));

  double* x = job.first + index * shape.rowStride();
  double* y = job.second != nullptr ? job.second + index * shape.rowStride() : nullptr;
  forwardLevels<W>(x, length, 0, outer, 0, forward, m);
  if (y != nullptr) forwardLevels<W>(y, length, 0, outer, 0, forward, m);
  for (std::size_t i = 0; i < (std::size_t{1} << outer); ++i) {
    double* xb = x + i * block;
    forwardLevels<W>(xb, block, outer, vectorLevels - outer, i, forward, m);
    forwardLastLevels<W>(xb, block, forwardLast + i * groupTwiddles, m);
    if (y != nullptr) {
      double* yb = y + i * block;
      forwardLevels<W>(yb, block, outer, vectorLevels - outer, i, forward, m);
      forwardLastLevels<W>(yb, block, forwardLast + i * groupTwiddles, m);
      pointwiseProduct<W>(xb, yb, block, m);
    } else {
      pointwiseSquare<W>(xb, block, m);
    }
    inverseLastLevels<W>(xb, block, inverseLast + i * groupTwiddles, m);
    inverseLevels<W>(xb, block, outer, vectorLevels - outer, i, inverse, m);
  }
  inverseLevels<W>(x, length, 0, outer, 0, inverse, m);
}

}  // namespace velmora::engine::ntt
