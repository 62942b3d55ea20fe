// The plan of one transform product: how many primes, how many bits per
// coefficient, the transform length and its layout in memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::engine {
struct MultiplyTuning;
}

namespace velmora::engine::ntt {

// Coefficients are read from the operands in chunks of this many bits, each
// exact in a double and below 2^48: a little over p/4 for the primes just
// below 2^50 (ntt/reading.h bounds the sum of a coefficient's chunks).
inline constexpr unsigned kChunkBits = 48;
inline constexpr unsigned kMaxChunks = 5;
inline constexpr unsigned kMaxBits = kChunkBits * kMaxChunks;
// The fewest coefficients in a piece of the recombination: enough words
// that one piece's integers, reaching up to 9 words past its end, never
// reach past the next piece (ntt_crt.h).
inline constexpr std::size_t kMinCrtChunk = 64 * 20 / 8;

// The transform of N = B·2^K residues: B = 3 splits it first into three
// branches of M = 2^K (a radix-3 step), B = 1 is one branch.
//
// A branch is a tree of depth K whose nodes halve the block above them. Its
// top K - s levels pair whole rows: the branch is R = 2^(K-s) rows of
// S = 2^s residues, and they are done a block of `columnWidth` columns of
// every row at a time, in place. Below them each row is a subtree of its own,
// transformed in the cache. Rows lie a cache line more than S apart, so that
// the rows of a block of columns do not compete for the same cache sets.
struct NttShape {
  static constexpr std::size_t kRowPadding = 8;

  int branches = 1;
  unsigned log2Branch = 0;
  unsigned log2Subtree = 0;
  std::size_t columnWidth = 0;

  std::size_t branchLength() const { return std::size_t{1} << log2Branch; }
  std::size_t length() const { return static_cast<std::size_t>(branches) * branchLength(); }
  std::size_t subtreeLength() const { return std::size_t{1} << log2Subtree; }
  unsigned topDepths() const { return log2Branch - log2Subtree; }
  std::size_t rows() const { return std::size_t{1} << topDepths(); }
  std::size_t subtrees() const { return static_cast<std::size_t>(branches) * rows(); }
  std::size_t columnBlocks() const { return subtreeLength() / columnWidth; }
  std::size_t rowStride() const { return subtreeLength() + kRowPadding; }
  // Doubles of a buffer of residues, and where residue i of the transform
  // (coefficient i, before it) lies in it.
  std::size_t bufferLength() const { return subtrees() * rowStride(); }
  std::size_t offsetOf(std::size_t i) const {
    return (i >> log2Subtree) * rowStride() + (i & (subtreeLength() - 1));
  }
};

struct NttPlan {
  int primes = 0;
  unsigned bits = 0;                  // per coefficient
  std::size_t aCoefficients = 0;      // of the longer operand
  std::size_t bCoefficients = 0;      // of the shorter one
  std::size_t productCoefficients = 0;
  bool square = false;
  NttShape shape;
  std::size_t crtChunk = 0;           // coefficients per piece of the recombination

  std::size_t crtChunks() const { return (productCoefficients + crtChunk - 1) / crtChunk; }
};

// The plan for a product of an-limb and bn-limb numbers (an >= bn >= 1) on
// transforms of `lanes` doubles per vector and `workers` threads: the
// fastest whose memory is within memoryLimit bytes (0: any), or the smallest
// when none is; primes == 0 when the product is longer than the longest
// transform (3·2^33 coefficients, some 10^11 limbs).
NttPlan planProduct(std::size_t an, std::size_t bn, bool square, int lanes,
                    const MultiplyTuning& tuning, std::uint64_t memoryLimit = 0, int workers = 1);

// Plans for the product modulo 2^N - 1 of numbers below 2^N: a transform of
// L coefficients of b bits, L·b = N, multiplies modulo x^L - 1, so that the
// product's coefficients from L on wrap onto those below. Its recombination
// writes the L coefficients unwrapped: a number below 2^(N + 64·kWrapSpillLimbs)
// congruent to the product.
inline constexpr std::size_t kWrapSpillLimbs = 8;
// The least N >= minBits of the fastest such plan for operands of an and bn
// limbs (each below 2^N); 0 when no transform is that long.
std::uint64_t wrappedProductBits(std::uint64_t minBits, std::size_t an, std::size_t bn, bool square, int lanes,
                                 const MultiplyTuning& tuning);
// The fastest plan with L·b = N exactly; primes == 0 when there is none.
NttPlan planWrapped(std::uint64_t N, std::size_t an, std::size_t bn, bool square, int lanes,
                    const MultiplyTuning& tuning);

// The largest number of bits per coefficient for which no coefficient of the
// product of two operands, the shorter of `shorterBits` bits, can reach the
// product of the first `primes` primes; 0 where there is none.
unsigned maxCoefficientBits(int primes, std::uint64_t shorterBits);

// The memory of the product, in bytes: residues (a buffer of N per prime,
// one more for the second operand), each prime's twiddles, each worker's
// scratch, and a word per piece of the recombination. Every array starts on
// a cache line of its own (lineBytes).
struct NttMemory {
  std::uint64_t residueBytes = 0;
  std::uint64_t primeTableBytes = 0;     // per prime
  std::uint64_t workerScratchBytes = 0;  // per worker
  std::uint64_t carryBytes = 0;
  std::size_t workerScratchDoubles = 0;
  int primes = 0;
  int workers = 0;

  // The block of the arrays above, and all a product takes: the block and
  // the bookkeeping beside it (its list of passes, the second thread).
  std::uint64_t blockBytes() const;
  std::uint64_t bytes() const;
};
NttMemory memoryOf(const NttPlan& plan, int workers);

// An array of `bytes` rounded up to whole cache lines.
inline std::uint64_t lineBytes(std::uint64_t bytes) { return (bytes + 63) / 64 * 64; }

}  // namespace velmora::engine::ntt
