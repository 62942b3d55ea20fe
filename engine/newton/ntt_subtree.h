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

#include <cstddef>
#include <cstdint>

#include "newton/ntt_jobs.h"
#include "newton/ntt_lanes.h"
#include "newton/ntt_modular.h"
#include "newton/ntt_transform.h"

namespace velmora::engine::ntt {

// table := base scaled level by level by factor[d] (centred), reduced, so
// that the twiddles are centred residues again.
static_assert(mulModBound(kTwiddle, kTwiddle) < 3.99);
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
        store<W>(table + j, reduce<W>(mulMod<W>(load<W>(base + j), f, m), m));
      }
    }
    for (; j < 2 * begin; ++j) {
      table[j] = reduce<1>(mulMod<1>(base[j], factor[d], scalar), scalar);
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
          store<W>(table + at, reduce<W>(mulMod<W>(load<W>(base + at), f[t], m), m));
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
  const std::size_t offset = index * shape.rowStride();
  double* twiddles = scratch;
  double factor[64];

  subtreeFactors(factor, mulMod(tables.gamma[branch], tables.y[k], tables.modulus), s,
                 tables.modulus);
  scaleTwiddles<W>(twiddles, tables.baseForward, factor, s, m);

  double* x = job.first + offset;
  forwardTree<W>(x, length, vectorLevels, twiddles, m);
  forwardLastLevels<W>(x, length, twiddles + length / W, m);
  if (job.second != nullptr) {
    double* y = job.second + offset;
    forwardTree<W>(y, length, vectorLevels, twiddles, m);
    forwardLastLevels<W>(y, length, twiddles + length / W, m);
    pointwiseProduct<W>(x, y, length, m);
  } else {
    pointwiseSquare<W>(x, length, m);
  }

  subtreeFactors(factor,
                 mulMod(tables.gammaInverse[branch], tables.yInverse[k], tables.modulus), s,
                 tables.modulus);
  scaleTwiddles<W>(twiddles, tables.baseInverse, factor, s, m);
  inverseLastLevels<W>(x, length, twiddles + length / W, m);
  inverseTree<W>(x, length, vectorLevels, twiddles, m);
}

}  // namespace velmora::engine::ntt
