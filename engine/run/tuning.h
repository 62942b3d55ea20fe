// The sizes at which the engine changes its way of working, gathered so that
// the tests can lower them: with small values the default tier reaches every
// branch (the iteration from a few digits on, conversions split into many
// pieces, products split over two threads) at sizes that take milliseconds.
// The programs never change them. Set them only while no run is going on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::engine {

struct Tuning {
  // Root digits from which a run takes Newton's iteration (kNewtonRootDigits).
  std::int64_t newtonRootDigits;
  // Conversions between decimal and binary: pieces of more digits are split
  // further, and numbers of at least parallelDigits digits are split in two
  // on two threads.
  std::size_t conversionLeafDigits;
  std::size_t conversionParallelDigits;
  // The fraction's digits: pieces of at most this many digits are written
  // directly, 19 digits a word.
  std::size_t fractionLeafDigits;
  // Products whose shorter operand has at least this many bits are split over
  // two threads.
  std::size_t multiplyParallelBits;
  // Whether the machine's second core is used; a single-core machine never.
  bool twoThreads;
  // Whether a fresh long result is checked before it is shown; only the
  // benchmark of the check's own cost turns it off.
  bool checkResults = true;
};

// The values the programs use.
Tuning defaultTuning();

// The engine's one set, read by each run as it goes.
Tuning& tuning();

// Sets the engine's values for the length of a scope, then puts the earlier
// ones back.
class TuningOverride {
 public:
  explicit TuningOverride(const Tuning& values) : saved_(tuning()) { tuning() = values; }
  ~TuningOverride() { tuning() = saved_; }
  TuningOverride(const TuningOverride&) = delete;
  TuningOverride& operator=(const TuningOverride&) = delete;

 private:
  Tuning saved_;
};

}  // namespace velmora::engine
