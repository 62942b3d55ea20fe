// One prime's roots of unity and twiddle tables for one shape (PrimeTables).
//
// All roots are powers of the prime's generator, so that a root of order n/2
// is the square of the root of order n. With ω the root of order M = 2^K,
// node (d, k) of a branch tree with twiddle c (ntt_jobs.h) has
// c = γ^(M/2^(d+1))·ω^bitrev(k), bitrev on K - 1 bits: at the root of branch
// 0 the twiddle is 1 and the children of c are √c and √-c. Tables of
// ω^bitrev(k) are filled by doubling: ω^bitrev(k + 2^i) = ω^bitrev(k)·ω^(2^(K-2-i)).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ntt/jobs.h"
#include "ntt/lanes.h"
#include "ntt/modular.h"
#include "ntt/primes.h"
#include "ntt/transform.h"

namespace velmora::engine::ntt {

// out[k] := root^bitrev(k), bitrev on log2(count) bits, for k < count (a
// power of two): out[k + 2^i] = out[k]·root^(count/2^(i+1)) for k < 2^i.
// Exact 64-bit residues.
inline void bitReversedPowers(std::uint64_t* out, std::size_t count, std::uint64_t root,
                              std::uint64_t p) {
  if (count == 0) return;
  out[0] = 1;
  // step = root^(count/2^(i+1)), from root^(count/2) = -1's square root down.
  std::uint64_t steps[64];
  unsigned levels = 0;
  for (std::size_t n = count; n > 1; n /= 2) ++levels;
  std::uint64_t step = root;
  for (unsigned i = levels; i-- > 0;) {
    steps[i] = step;
    step = mulMod(step, step, p);
  }
  for (unsigned i = 0; i < levels; ++i) {
    const std::size_t half = std::size_t{1} << i;
    for (std::size_t k = 0; k < half; ++k) out[k + half] = mulMod(out[k], steps[i], p);
  }
}

// The same in centred doubles, vectorised: out[0..count).
template <int W>
VELMORA_NTT_INLINE void bitReversedPowers(double* out, std::size_t count, std::uint64_t root,
                                          std::uint64_t p, const Modulus<W>& m) {
  const Modulus<1> scalar = modulusOf<1>(m.scalarP);
  std::uint64_t steps[64];
  unsigned levels = 0;
  for (std::size_t n = count; n > 1; n /= 2) ++levels;
  std::uint64_t step = root;
  for (unsigned i = levels; i-- > 0;) {
    steps[i] = step;
    step = mulMod(step, step, p);
  }
  out[0] = 1;
  for (unsigned i = 0; i < levels; ++i) {
    const std::size_t half = std::size_t{1} << i;
    const double factor = centred(steps[i], p);
    std::size_t k = 0;
    if (half >= static_cast<std::size_t>(W)) {
      const Lanes<W> f = broadcast<W>(factor);
      for (; k < half; k += W) store<W>(out + half + k, reduce<W>(lazyMulMod<W>(load<W>(out + k), f, m), m));
    }
    for (; k < half; ++k) out[half + k] = reduce<1>(lazyMulMod<1>(out[k], factor, scalar), scalar);
  }
}

// A subtree's base twiddles from w[j] = ω_S^bitrev(j), j < S/2, in the layout
// of ntt_subtree.h.
template <int W>
VELMORA_NTT_INLINE void layOutSubtreeTwiddles(double* base, const double* w, unsigned log2Subtree) {
  const std::size_t length = std::size_t{1} << log2Subtree;
  const unsigned vectorLevels = log2Subtree - log2Lanes<W>();
  base[0] = 0;
  for (unsigned d = 0; d < vectorLevels; ++d) {
    const std::size_t begin = std::size_t{1} << d;
    for (std::size_t k = 0; k < begin; ++k) base[begin + k] = w[k];
  }
  double* group = base + length / W;
  for (std::size_t g = 0; g < length / (W * W); ++g, group += W * (W - 1)) {
    for (int t = 0; t < log2Lanes<W>(); ++t) {
      for (std::size_t u = 0; u < (std::size_t{1} << t); ++u) {
        for (std::size_t l = 0; l < static_cast<std::size_t>(W); ++l) {
          group[(((std::size_t{1} << t) - 1 + u) * W) + l] = w[((g * W + l) << t) + u];
        }
      }
    }
  }
}

template <int W>
VELMORA_NTT_INLINE void buildTables(const TableJob& job) {
  const NttShape& shape = *job.shape;
  PrimeTables& t = *job.tables;
  const std::uint64_t p = kPrimes[static_cast<std::size_t>(job.prime)].modulus;
  const Modulus<W> m = modulusOf<W>(static_cast<double>(p));
  const std::size_t branchLength = shape.branchLength();
  const std::size_t rows = shape.rows();
  const unsigned top = shape.topDepths();

  t.modulus = p;
  t.p = static_cast<double>(p);
  for (unsigned c = 0; c < kMaxChunks; ++c) {
    t.chunkWeight[c] = centred(powMod(2, std::uint64_t{kChunkBits} * c, p), p);
  }

  const std::uint64_t omega = rootOfUnity(job.prime, branchLength);
  const std::uint64_t omegaInverse = invMod(omega, p);
  t.gamma[0] = t.gammaInverse[0] = 1;
  t.rho = 0;
  if (shape.branches == 3) {
    const std::uint64_t zeta = rootOfUnity(job.prime, 3 * std::uint64_t{branchLength});
    t.gamma[1] = zeta;
    t.gamma[2] = mulMod(zeta, zeta, p);
    t.gammaInverse[1] = invMod(t.gamma[1], p);
    t.gammaInverse[2] = invMod(t.gamma[2], p);
    t.rho = centred(powMod(zeta, branchLength, p), p);
  }

  // The subtrees' roots: y[k] = ω^bitrev(k) on K - s bits.
  bitReversedPowers(t.y, rows, omega, p);
  bitReversedPowers(t.yInverse, rows, omegaInverse, p);

  // Top levels: node (d, k), d < K - s: γ^(M/2^(d+1))·ω^bitrev(k), bitrev on
  // K - 1 bits; for k < R/2 that is (ω^S)^bitrev(k) on K - s - 1 bits.
  if (top > 0) {
    std::uint64_t* powers = reinterpret_cast<std::uint64_t*>(job.scratch);
    const std::size_t count = rows / 2;  // nodes of the deepest top level
    for (int inverse = 0; inverse < 2; ++inverse) {
      bitReversedPowers(powers, count,
                        powMod(inverse != 0 ? omegaInverse : omega, branchLength / (2 * count), p),
                        p);
      for (std::size_t e = 0; e < static_cast<std::size_t>(shape.branches); ++e) {
        const std::uint64_t gamma = inverse != 0 ? t.gammaInverse[e] : t.gamma[e];
        double* table = inverse != 0 ? t.topInverse[e] : t.topForward[e];
        table[0] = 0;
        for (unsigned d = 0; d < top; ++d) {
          const std::uint64_t scale = powMod(gamma, branchLength >> (d + 1), p);
          const std::size_t begin = std::size_t{1} << d;
          for (std::size_t k = 0; k < begin; ++k) {
            table[begin + k] = centred(mulMod(scale, powers[k], p), p);
          }
        }
      }
    }
  }

  // The subtree at the root: w[j] = ω_S^bitrev(j), j < S/2, ω_S = ω^(M/S).
  const std::size_t half = shape.subtreeLength() / 2;
  for (int inverse = 0; inverse < 2; ++inverse) {
    const std::uint64_t root = powMod(inverse != 0 ? omegaInverse : omega, rows, p);
    bitReversedPowers<W>(job.scratch, half, root, p, m);
    layOutSubtreeTwiddles<W>(inverse != 0 ? t.baseInverse : t.baseForward, job.scratch,
                             shape.log2Subtree);
  }
}

}  // namespace velmora::engine::ntt
