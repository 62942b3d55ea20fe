// Products of big natural numbers by number-theoretic transforms: the
// multiplication of the long runs, from the size where it overtakes GMP's.
//
// The operands are cut into coefficients of b bits and multiplied as
// polynomials modulo several primes just below 2^50, by transforms on doubles
// (vectorised for AVX-512 or AVX2 with FMA where the processor has them,
// plain otherwise); the coefficients of the product come back by the Chinese
// remainder theorem and are added up into limbs. The number of primes and b
// are chosen by size so that no coefficient of the product can reach the
// product of the primes (ntt_plan.cpp has the bound).
#pragma once

#include <gmp.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace velmora::engine {

// Overrides of the choices fastMultiply makes by itself, so that tests reach
// every branch at small sizes. Zero leaves a choice automatic: by size, or
// from the run's table (run/tuning.h).
struct MultiplyTuning {
  int primes = 0;              // 2..8
  unsigned bits = 0;           // per coefficient, at most the safe maximum
  int branches = 0;            // 1: length 2^K, 3: length 3·2^K
  unsigned log2Subtree = 0;    // size of the cached subtrees (at least 2·log2 of the lanes)
  std::size_t columnWidth = 0; // columns per block of the top levels (a power of two)
  std::size_t crtChunk = 0;    // coefficients per piece of the recombination
  int lanes = 0;               // 1, 4 or 8: the plain, AVX2 or AVX-512 code, if the processor has it
  std::size_t parallelResidues = 0;  // primes × length from which two threads share a product
};

// Scratch memory kept from one product to the next: a run of many products
// (a Newton iteration) then faults its pages in once instead of at every
// product: fresh pages made a product of 520,000 limbs a side take 59 ms
// instead of 45 (bench/README.md).
// It grows to the largest product it has served, and holds that until it is
// released or destroyed. One product at a time. During a run it is cut from
// the run's arena, whose pages stay in place when it grows or is given back.
class MultiplyScratch {
 public:
  MultiplyScratch() = default;
  MultiplyScratch(const MultiplyScratch&) = delete;
  MultiplyScratch& operator=(const MultiplyScratch&) = delete;
  ~MultiplyScratch() { release(); }

  std::uint64_t bytes() const { return bytes_; }
  // Whether the block held was cut from a run's arena.
  bool fromArena() const { return fromArena_; }
  void release();

  // At least `bytes` bytes, aligned to 64: the block held, or a new one in
  // its place (the old one given back first). Throws std::bad_alloc.
  std::byte* reserve(std::uint64_t bytes);

 private:
  std::byte* block_ = nullptr;
  std::uint64_t bytes_ = 0;
  bool fromArena_ = false;
};

struct MultiplyControl {
  // 1 or 2: with two, both threads share every pass of products from about
  // 100,000 limbs a side on; smaller ones stay on one.
  int threads = 1;
  // Read between pieces of work (a fraction of a millisecond to a few
  // milliseconds each); when it reads true, fastMultiply throws RunCancelled
  // (run/run_meter.h) once every thread has stopped.
  const std::atomic<bool>* stop = nullptr;
  // Where the scratch memory comes from; null: a fresh block for this product.
  MultiplyScratch* scratch = nullptr;
  // The most scratch memory to take, in bytes (0: as much as the fastest
  // plan takes). Within it fastMultiply takes the fastest plan: more primes
  // and a length nearer the product's trade a little time for memory (a
  // billion-digit root squared: 3.2 GB at the fastest, 2.4 GB at the least);
  // when no plan fits, the smallest. fastMultiplyBytes says what it is.
  std::uint64_t memoryLimit = 0;
  const MultiplyTuning* tuning = nullptr;
  // Called after each piece of work, on the thread that did it: the tests
  // ask for a stop after a chosen piece.
  std::function<void()> pieceDone;
};

// r[0..an+bn) := a[0..an) · b[0..bn), for an >= bn >= 1, r overlapping
// neither operand. a == b with an == bn squares (one transform fewer).
// Throws std::bad_alloc when its scratch memory (fastMultiplyBytes) cannot be
// had, before any work, and RunCancelled on a stop; r is then undefined.
void fastMultiply(mp_limb_t* r, const mp_limb_t* a, std::size_t an, const mp_limb_t* b,
                  std::size_t bn, const MultiplyControl& control = {});

// Products modulo 2^N - 1, for operands below 2^N: the transform's length
// L and its coefficients' b bits make N = L·b, and the product's
// coefficients from L on wrap onto those below, so that a product whose
// value is known to be short (a difference of two products that cancel at
// the top) costs a transform of its own length, not of its factors'.
//
// The least N >= minBits at which such a product of an- and bn-limb
// operands costs least; 0 when no transform is that long.
std::uint64_t fastWrappedBits(std::uint64_t minBits, std::size_t an, std::size_t bn, bool square = false,
                              const MultiplyControl& control = {});
// The limbs of fastMultiplyWrapped's result for N.
std::size_t fastWrappedLimbs(std::uint64_t N);
// r[0..fastWrappedLimbs(N)) := a number congruent to a·b modulo 2^N - 1,
// not reduced, for an >= bn >= 1 and both operands below 2^N, r overlapping
// neither; false, with nothing done, when no transform has L·b = N for these
// operands (N not from fastWrappedBits for their lengths). Throws as
// fastMultiply does.
bool fastMultiplyWrapped(mp_limb_t* r, std::uint64_t N, const mp_limb_t* a, std::size_t an, const mp_limb_t* b,
                         std::size_t bn, const MultiplyControl& control = {});

// The scratch memory fastMultiply allocates for such a product, in bytes (r
// not counted), with the given control, or the most over one and two threads
// when none is given; the largest std::uint64_t for a product longer than
// the longest transform (some 10^11 limbs), which fastMultiply refuses with
// std::bad_alloc. It is mostly the residues of the product modulo each
// prime, 3 to 6 times the product's own size at the fastest plan and 3 to 4
// at the smallest (MultiplyControl::memoryLimit); a square needs a quarter
// less. With two threads, the second thread's stack comes on top (address
// space, not memory touched).
std::uint64_t fastMultiplyBytes(std::size_t an, std::size_t bn, bool square = false);
std::uint64_t fastMultiplyBytes(std::size_t an, std::size_t bn, bool square,
                                const MultiplyControl& control);

// The shorter operand's size in limbs from which fastMultiply beats GMP's
// mpn_mul on balanced products on this processor, from the run's table
// (run/tuning.h); below it, callers should call GMP. The largest std::size_t
// on the plain kernel, which does not beat GMP.
std::size_t fastMultiplyThreshold();

// The name of the code fastMultiply runs on this processor: "avx512",
// "avx2" or "plain".
const char* fastMultiplyKernel();

}  // namespace velmora::engine
