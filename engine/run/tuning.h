// The sizes at which the engine changes its way of working, each with the
// measurement that set it. A run takes the table its RunControl names (the
// tests lower the sizes so that the default tier reaches every branch, the
// iteration from a few digits on, conversions split into many pieces,
// products split over two threads, at sizes that take milliseconds); every
// piece of work of the run, on either of its threads, reads that table and
// no other.
//
// The figures: velmora_bench and velmora_multiply_bench (bench/README.md),
// medians, Release builds, on the machine named beside each.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::engine {

struct Tuning {
  // Root digits (integer and fraction) from which a run takes Newton's
  // iteration instead of the digit method. BM_Crossover, the cube root of 2
  // with the whole state read, Intel Xeon AVX-512 (2 cores):
  //   digits after the comma    20      30      40      50      100     1000
  //   digit method              1.8 us  2.4 us  3.1 us  3.8 us  9.5 us  126 us
  //   Newton's iteration        2.4 us  2.7 us  2.8 us  3.1 us  4.0 us  24 us
  // The digit method is ahead up to 30 digits after the comma (31 root
  // digits), the iteration from 40 (41 root digits).
  std::int64_t newtonRootDigits = 40;

  // The shorter operand's limbs from which a product goes to the transforms
  // instead of GMP's mpn_mul, by the kernel the processor runs; the plain
  // kernel never does (its fma() is software where the processor has none,
  // ten times slower than GMP). BM_Crossover, balanced, one thread, scratch
  // kept, Intel Xeon AVX-512: level at about 600 limbs, 1.15x at 700, 1.4x at
  // 1,000; the AVX2 kernel on the same processor level at about 750.
  std::size_t transformLimbsAvx512 = 700;
  std::size_t transformLimbsAvx2 = 1000;

  // Residues (primes times transform length) from which two threads share a
  // product. BM_FastMultiply, Intel Xeon AVX-512: at 100,000 limbs a side
  // (2^19 residues) 7.5 ms on one thread against 6.5 ms on two; below it,
  // starting the second thread and meeting it between passes costs more
  // than it saves.
  std::size_t transformParallelResidues = std::size_t{1} << 19;

  // The transform's layout, from the caches rather than from a crossover:
  // columns of the top levels in blocks of about this many doubles (32 KB,
  // the first-level cache), subtrees of 2^15 residues (256 KB: both operands
  // and the twiddles of a subtree fit the 2 MB second-level cache), and the
  // recombination in pieces of this many coefficients.
  std::size_t transformColumnBlock = std::size_t{1} << 15;
  // But never fewer columns than this (512 bytes, eight cache lines of each
  // row): past some 25,000,000 limbs a side a product has more than 512 rows,
  // and blocks of 32 KB would leave each row a line or two, read from memory
  // a line at a time. BM_FastMultiply at 50,000,000 limbs a side, AMD EPYC
  // Zen 5 AVX-512: 7.87 s on one thread and 5.88 s on two with 16 columns,
  // 5.42 s and 3.55 s with 64 or 128.
  std::size_t transformMinColumns = 64;
  unsigned transformLog2Subtree = 15;
  std::size_t transformCrtChunk = std::size_t{1} << 14;

  // Products below the transforms' size, by GMP, whose shorter operand has at
  // least this many bits (about 8,200 limbs) are split in halves over two
  // threads. Not set by a crossover: on AVX-512 and AVX2 the transforms take
  // every product from 700 or 1,000 limbs on, so only the plain kernel's
  // runs reach this split.
  std::size_t multiplyParallelBits = std::size_t{1} << 19;

  // Conversions between decimal and binary: pieces of more digits than the
  // leaf are split further, so that a stop is seen and the share done
  // reported within about a tenth of a second (GMP converts 2^21 digits in
  // that time); numbers of at least parallelDigits digits are split in two
  // on two threads. Neither is a measured crossover.
  std::size_t conversionLeafDigits = std::size_t{1} << 21;
  std::size_t conversionParallelDigits = std::size_t{1} << 17;

  // The fraction's digits: pieces of at most this many digits are written
  // directly, 19 digits a word, quadratic in the piece. Not a measured
  // crossover.
  std::size_t fractionLeafDigits = 1024;

  // Whether a run may use a second core; it never does on a machine or
  // affinity mask with one.
  bool twoThreads = true;

  // Whether a long result is checked before it is shown (the digits against
  // the root, the conversions' splits); only the benchmark of the check's own
  // cost turns it off. A remainder is checked whenever it is read.
  bool checkResults = true;
};

// The table of the run this thread works for: the one its RunControl named,
// handed on to the run's second thread, or the measured values above when
// no run set one.
const Tuning& tuning();

// Whether work may take a second core: the current table allows it and this
// process may run on more than one.
bool twoCores();

// Makes `values` this thread's table for the length of a scope, then puts the
// earlier one back. `values` must outlive the scope.
class TuningScope {
 public:
  explicit TuningScope(const Tuning* values);
  ~TuningScope();
  TuningScope(const TuningScope&) = delete;
  TuningScope& operator=(const TuningScope&) = delete;

 private:
  const Tuning* saved_;
};

}  // namespace velmora::engine
