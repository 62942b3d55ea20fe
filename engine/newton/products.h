// The products of the long-run path, and the powers of ten made of them.
#pragma once

#include <gmpxx.h>

#include <cstdint>

namespace velmora::engine {

// z := a * b (z may be a or b). From fastMultiplyThreshold() limbs a side on,
// by the transform multiplication, on two threads where the engine may use
// two and with the run's stop request read between its passes (RunCancelled);
// below, by GMP, split over two threads from tuning().multiplyParallelBits
// bits on.
void multiply(mpz_class& z, const mpz_class& a, const mpz_class& b);

// 10^n, as 5^n 2^n, its squarings by multiply().
mpz_class powerOfTen(std::uint64_t n);

// The working space the products of this thread keep from one to the next,
// given back: at the end of a run.
void releaseProductScratch();

}  // namespace velmora::engine
