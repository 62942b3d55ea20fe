// The products of the long-run path, the powers of ten made of them, and
// shifts by powers of two.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace velmora::engine {

// z := a * b (z may be a or b). From fastMultiplyThreshold() limbs a side on,
// by the transform multiplication, on two threads where the engine may use
// two and with the run's stop request read between its passes (RunCancelled);
// below, by GMP, split over two threads from the run's multiplyParallelBits
// (run/tuning.h) on.
void multiply(mpz_class& z, const mpz_class& a, const mpz_class& b);

// Products modulo 2^N - 1 (fast_multiply.h): the N >= minBits at which such
// a product of numbers of a's and b's lengths costs least, and z := a * b
// reduced modulo 2^N - 1, into [0, 2^N - 1), for 0 <= a, b < 2^N. Below the
// transform's sizes, or for an N no transform has for them, the whole
// product is reduced.
std::uint64_t wrapBits(std::uint64_t minBits, const mpz_class& a, const mpz_class& b);
void multiplyWrapped(mpz_class& z, const mpz_class& a, const mpz_class& b, std::uint64_t N);

// 10^n, as 5^n 2^n, its squarings by multiply().
mpz_class powerOfTen(std::uint64_t n);

// z := floor(x / 2^k) (z may be x); k < 0 multiplies by 2^-k.
inline void shiftDown(mpz_class& z, const mpz_class& x, long k) {
  if (k >= 0) {
    mpz_fdiv_q_2exp(z.get_mpz_t(), x.get_mpz_t(), static_cast<mp_bitcnt_t>(k));
  } else {
    mpz_mul_2exp(z.get_mpz_t(), x.get_mpz_t(), static_cast<mp_bitcnt_t>(-k));
  }
}

// floor(x / 2^k), k of either sign.
inline mpz_class shiftedDown(const mpz_class& x, long k) {
  mpz_class z;
  shiftDown(z, x, k);
  return z;
}

// GMP keeps a number's limbs when it is set to a smaller value, zero
// included: this gives them back.
inline void releaseLimbs(mpz_class& x) { mpz_class().swap(x); }

// Powers of ten worked out once for all the pieces of a conversion that
// split at them, on either thread.
class PowersOfTen {
 public:
  std::shared_ptr<const mpz_class> operator()(std::uint64_t n);

 private:
  std::mutex lock_;
  std::map<std::uint64_t, std::shared_ptr<const mpz_class>> made_;
};

// The working space the products of this thread keep from one to the next,
// given back: at the end of a run.
void releaseProductScratch();

}  // namespace velmora::engine
