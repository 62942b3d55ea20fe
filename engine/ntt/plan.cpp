#include "ntt/plan.h"

#include <gmp.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>

#include "ntt/fast_multiply.h"
#include "ntt/primes.h"
#include "run/invariant.h"
#include "run/tuning.h"

namespace velmora::engine::ntt {
namespace {

// The transforms read and write whole limbs of 64 bits, and multiply words
// into GCC's and Clang's unsigned __int128: what every 64-bit target of those
// compilers has, and the only targets the engine builds for.
static_assert(GMP_NAIL_BITS == 0 && GMP_NUMB_BITS == 64, "the transforms need whole 64-bit limbs");

// The shortest branch: room for a full block of the widest lanes.
constexpr unsigned kMinLog2Branch = 6;

unsigned ceilLog2(std::uint64_t n) {
  unsigned k = 0;
  while ((std::uint64_t{1} << k) < n) ++k;
  return k;
}

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The relative cost of a product, in butterflies, fitted to products of
// 10^3 to 10^6 limbs on AVX-512 (within some 15%): each prime takes two or
// three transforms of n·log2(n)/2 butterflies and a setting up worth some
// 6,000; reading a chunk of an operand's coefficient costs 1.3, the
// recombination 1.2·primes² a coefficient of the product, and both less
// (measured: a sixth) for coefficients of whole limbs.
double costOf(int primes, std::size_t n, bool square, std::size_t operandCoefficients,
              std::size_t productCoefficients, unsigned bits) {
  const double transforms = square ? 2 : 3;
  const double chunks = (bits + kChunkBits - 1) / kChunkBits;
  const double butterflies =
      primes * transforms * static_cast<double>(n) / 2 * std::log2(static_cast<double>(n));
  const double whole = bits % 64 == 0 ? 0.85 : 1.0;
  const double reading = whole * 1.3 * primes * chunks * static_cast<double>(operandCoefficients);
  const double recombination =
      whole * 1.2 * primes * primes * static_cast<double>(productCoefficients);
  return butterflies + reading + recombination + 6000.0 * primes;
}

}  // namespace

// Coefficient bound. A coefficient of the product is a sum of at most
// n = min(na, nb) products of two coefficients below 2^b, so it is below
// n·2^(2b). It must stay below the product P of the primes, which is at least
// 2^(50·primes - 1) (ntt_primes.h): we ask 2b + ceil(log2 n) <= 50·primes - 1.
// For instance, for shorter operands of up to 2^20 / 2^24 / 2^28 coefficients:
//   primes 2: b <= 39 / 37 / 35      primes 5: b <= 114 / 112 / 110
//   primes 3: b <= 64 / 62 / 60      primes 6: b <= 139 / 137 / 135
//   primes 4: b <= 89 / 87 / 85      primes 8: b <= 189 / 187 / 185
unsigned maxCoefficientBits(int primes, std::uint64_t shorterBits) {
  assert(primes >= 1 && primes <= kMaxPrimes && shorterBits >= 1);
  for (unsigned b = std::min(kMaxBits, capacityBits(primes) / 2); b >= 1; --b) {
    const std::uint64_t n = ceilDiv(shorterBits, b);
    if (2 * b + ceilLog2(n) <= capacityBits(primes)) return b;
  }
  return 0;
}

static_assert(capacityBits(4) == 199 && capacityBits(8) == 399);

namespace {

// The layout of a plan's transform: subtrees, blocks of columns, pieces of
// the recombination.
void layOut(NttPlan& plan, int lanes, const MultiplyTuning& tuning) {
  NttShape& shape = plan.shape;
  // Subtrees of at least two full blocks of lanes·lanes residues.
  const unsigned minLog2Subtree = 2 * ceilLog2(static_cast<std::uint64_t>(lanes)) + 1;
  const unsigned wanted = tuning.log2Subtree != 0 ? tuning.log2Subtree : engine::tuning().transformLog2Subtree;
  shape.log2Subtree = std::min(shape.log2Branch, std::max(wanted, minLog2Subtree));
  const std::size_t rows = static_cast<std::size_t>(shape.branches) * shape.rows();
  std::size_t width = tuning.columnWidth;
  if (width == 0) {
    const Tuning& table = engine::tuning();
    width = std::max(table.transformColumnBlock / rows, table.transformMinColumns);
  }
  width = std::clamp<std::size_t>(std::bit_floor(std::max<std::size_t>(width, 1)),
                                  static_cast<std::size_t>(lanes), shape.subtreeLength());
  shape.columnWidth = width;

  const std::size_t chunk =
      std::max(tuning.crtChunk != 0 ? tuning.crtChunk : engine::tuning().transformCrtChunk, kMinCrtChunk);
  // A multiple of the lanes, so that every piece starts on a whole vector.
  plan.crtChunk = std::max<std::size_t>(chunk / static_cast<std::size_t>(lanes), 1) *
                  static_cast<std::size_t>(lanes);
}

}  // namespace

namespace {

// Each plan for a product of an- and bn-limb operands (an >= bn) with its
// cost: every count of primes, bits per coefficient and shape, each at its
// least length. Whole (wrapBits == 0): the transform holds the product's
// coefficients. Wrapped: it holds the longer operand's and L·b reaches
// wrapBits, the product's coefficients from L on wrapping onto those below;
// a wrapped coefficient is still a sum of at most bn products, so the bound
// is the same.
template <class Take>
void eachPlan(std::size_t an, std::size_t bn, bool square, int lanes, const MultiplyTuning& tuning,
              std::uint64_t wrapBits, Take&& take) {
  assert(an >= bn && bn >= 1);
  const std::uint64_t aBits = std::uint64_t{an} * GMP_NUMB_BITS;
  const std::uint64_t bBits = std::uint64_t{bn} * GMP_NUMB_BITS;
  const int firstPrimes = tuning.primes != 0 ? tuning.primes : 2;
  const int lastPrimes = tuning.primes != 0 ? tuning.primes : kMaxPrimes;
  for (int primes = firstPrimes; primes <= lastPrimes; ++primes) {
    const unsigned most = maxCoefficientBits(primes, bBits);
    if (most == 0) continue;
    // The most bits the bound allows, and 64 where it allows more: whole
    // limbs are read and added up faster (ntt_columns.h, ntt_crt.h).
    for (unsigned bits : {most, most > 64 && GMP_NUMB_BITS == 64 ? 64u : 0u}) {
      if (bits == 0) continue;
      if (tuning.bits != 0) {
        if (bits != most) continue;
        bits = std::min(bits, tuning.bits);
      }
      NttPlan plan;
      plan.primes = primes;
      plan.bits = bits;
      plan.aCoefficients = ceilDiv(aBits, bits);
      plan.bCoefficients = ceilDiv(bBits, bits);
      plan.square = square;
      // The bound: no coefficient of the product reaches the primes' product.
      checkAlways(2 * bits + ceilLog2(plan.bCoefficients) <= capacityBits(primes),
                  "the transform's coefficient bound");
      const std::uint64_t held = wrapBits == 0
                                     ? plan.aCoefficients + plan.bCoefficients - 1
                                     : std::max<std::uint64_t>(ceilDiv(wrapBits, bits), plan.aCoefficients);
      for (int branches : {1, 3}) {
        if (tuning.branches != 0 && tuning.branches != branches) continue;
        const unsigned log2Branch =
            std::max(kMinLog2Branch, ceilLog2(ceilDiv(held, static_cast<std::uint64_t>(branches))));
        if (log2Branch > kTwoAdicity) continue;  // beyond the primes' roots of unity
        plan.shape.branches = branches;
        plan.shape.log2Branch = log2Branch;
        plan.productCoefficients = wrapBits == 0 ? held : plan.shape.length();
        layOut(plan, lanes, tuning);
        take(plan, costOf(primes, plan.shape.length(), square,
                          square ? plan.aCoefficients : plan.aCoefficients + plan.bCoefficients,
                          plan.productCoefficients, bits));
      }
    }
  }
}

}  // namespace

NttPlan planProduct(std::size_t an, std::size_t bn, bool square, int lanes,
                    const MultiplyTuning& tuning, std::uint64_t memoryLimit, int workers) {
  // The fastest plan within the limit, or the smallest when none is.
  NttPlan fastest;
  NttPlan smallest;
  double fastestCost = std::numeric_limits<double>::infinity();
  std::uint64_t smallestBytes = std::numeric_limits<std::uint64_t>::max();
  eachPlan(an, bn, square, lanes, tuning, 0, [&](const NttPlan& plan, double cost) {
    const std::uint64_t bytes = memoryOf(plan, workers).bytes();
    if ((memoryLimit == 0 || bytes <= memoryLimit) && cost < fastestCost) {
      fastestCost = cost;
      fastest = plan;
    }
    if (bytes < smallestBytes) {
      smallestBytes = bytes;
      smallest = plan;
    }
  });
  // No plan at all: a product beyond every transform length (primes == 0).
  return fastest.primes != 0 ? fastest : smallest;
}

std::uint64_t wrappedProductBits(std::uint64_t minBits, std::size_t an, std::size_t bn, bool square, int lanes,
                                 const MultiplyTuning& tuning) {
  assert(minBits > 0);
  double best = std::numeric_limits<double>::infinity();
  std::uint64_t bits = 0;
  eachPlan(an, bn, square, lanes, tuning, minBits, [&](const NttPlan& plan, double cost) {
    if (cost < best) {
      best = cost;
      bits = std::uint64_t{plan.shape.length()} * plan.bits;
    }
  });
  return bits;
}

NttPlan planWrapped(std::uint64_t N, std::size_t an, std::size_t bn, bool square, int lanes,
                    const MultiplyTuning& tuning) {
  assert(N > 0);
  NttPlan chosen;
  double best = std::numeric_limits<double>::infinity();
  eachPlan(an, bn, square, lanes, tuning, N, [&](const NttPlan& plan, double cost) {
    if (std::uint64_t{plan.shape.length()} * plan.bits == N && cost < best) {
      best = cost;
      chosen = plan;
    }
  });
  return chosen;
}

NttMemory memoryOf(const NttPlan& plan, int workers) {
  const NttShape& s = plan.shape;
  NttMemory m;
  m.primes = plan.primes;
  m.workers = workers;
  const int buffers = plan.primes + (plan.square ? 0 : 1);
  m.residueBytes = static_cast<std::uint64_t>(buffers) * lineBytes(8 * std::uint64_t{s.bufferLength()});
  // Forward and inverse subtree twiddles (S each), the top levels' twiddles
  // (R per branch, both ways) and the subtrees' roots (R, both ways).
  m.primeTableBytes = 2 * lineBytes(8 * std::uint64_t{s.subtreeLength()}) +
                      static_cast<std::uint64_t>(2 * s.branches + 2) * lineBytes(8 * std::uint64_t{s.rows()});
  // One subtree's twiddles, both ways; in setting up the tables, a quarter
  // as many and the top levels' R/2 roots; in reading an operand, the chunks
  // of a block of columns.
  const std::size_t chunks = (plan.bits + kChunkBits - 1) / kChunkBits;
  m.workerScratchDoubles =
      std::max({2 * s.subtreeLength(), s.rows() / 2, chunks * s.subtrees() * s.columnWidth});
  m.workerScratchBytes = lineBytes(8 * std::uint64_t{m.workerScratchDoubles});
  m.carryBytes = lineBytes(8 * std::uint64_t{plan.crtChunks()});
  return m;
}

std::uint64_t NttMemory::bytes() const {
  constexpr std::uint64_t kBookkeeping = 4096 + 64 * (2 * kMaxPrimes + 4);
  return blockBytes() + kBookkeeping;
}

std::uint64_t NttMemory::blockBytes() const {
  return residueBytes + static_cast<std::uint64_t>(primes) * primeTableBytes +
         static_cast<std::uint64_t>(workers) * workerScratchBytes + carryBytes;
}

}  // namespace velmora::engine::ntt
