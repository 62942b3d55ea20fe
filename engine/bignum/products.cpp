#include "bignum/products.h"

#include <algorithm>
#include <cassert>

#if defined(__MINGW32__)
#include <pthread.h>
#endif

#include "ntt/fast_multiply.h"
#include "bignum/two_threads.h"

namespace velmora::engine {
namespace {

// Each thread keeps the working space of its products, so that a run's many
// products of like sizes fault their pages in once; a space four times what
// a product needs is given back rather than held through smaller ones (a
// bound on what is held idle, not a measured size). Space cut from a run's
// arena goes back after each product instead: the arena keeps its pages.
#if defined(__MINGW32__)
// MinGW-w64 gives a thread's thread_local storage back before the
// destructors of the objects in it have run, and they would free what it no
// longer holds: there the scratch lives on the heap, and a winpthreads key
// deletes it when its thread ends.
MultiplyScratch& threadScratch() {
  static const pthread_key_t key = [] {
    pthread_key_t made{};
    pthread_key_create(&made, [](void* held) { delete static_cast<MultiplyScratch*>(held); });
    return made;
  }();
  auto* held = static_cast<MultiplyScratch*>(pthread_getspecific(key));
  if (held == nullptr) {
    held = new MultiplyScratch;
    pthread_setspecific(key, held);
  }
  return *held;
}
#else
thread_local MultiplyScratch scratchOfThread;
MultiplyScratch& threadScratch() { return scratchOfThread; }
#endif
constexpr double kScratchSlack = 4;

// How this thread's transform products run: on both cores where the engine
// may use two, with the run's stop request and this thread's scratch.
MultiplyControl productControl() {
  MultiplyControl control;
  control.threads = twoCores() ? 2 : 1;
  control.stop = runStop;
  control.scratch = &threadScratch();
  return control;
}

// z := x * y by transforms, xn >= yn; the same x and y square.
void transformProduct(mpz_class& z, const mpz_class& x, const mpz_class& y) {
  const std::size_t xn = mpz_size(x.get_mpz_t());
  const std::size_t yn = mpz_size(y.get_mpz_t());
  const bool square = &x == &y;
  const MultiplyControl control = productControl();
  MultiplyScratch& scratch = *control.scratch;
  const std::uint64_t needed = fastMultiplyBytes(xn, yn, square, control);
  if (static_cast<double>(scratch.bytes()) > kScratchSlack * static_cast<double>(needed)) scratch.release();
  mpz_class product;
  mp_limb_t* out = mpz_limbs_write(product.get_mpz_t(), static_cast<mp_size_t>(xn + yn));
  fastMultiply(out, mpz_limbs_read(x.get_mpz_t()), xn, mpz_limbs_read(y.get_mpz_t()), yn, control);
  const auto size = static_cast<mp_size_t>(xn + yn);
  mpz_limbs_finish(product.get_mpz_t(),
                   mpz_sgn(x.get_mpz_t()) * mpz_sgn(y.get_mpz_t()) < 0 ? -size : size);
  // Held between products, the space would stand beside the numbers made
  // in between (a third of the peak at a billion digits).
  if (scratch.fromArena()) scratch.release();
  mpz_swap(z.get_mpz_t(), product.get_mpz_t());
}

// z := a * b by GMP, the longer operand split in two halves multiplied on two
// threads where that pays.
void gmpProduct(mpz_class& z, const mpz_class& a, const mpz_class& b) {
  const std::size_t aBits = mpz_sizeinbase(a.get_mpz_t(), 2);
  const std::size_t bBits = mpz_sizeinbase(b.get_mpz_t(), 2);
  // A square is cheaper whole than as two halves.
  if (&a == &b || std::min(aBits, bBits) < tuning().multiplyParallelBits || !twoCores()) {
    mpz_mul(z.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return;
  }
  // Split the longer operand: x = hi 2^k + lo, x y = (hi y) 2^k + lo y.
  const mpz_class& x = aBits >= bBits ? a : b;
  const mpz_class& y = aBits >= bBits ? b : a;
  const auto k = static_cast<mp_bitcnt_t>(std::max(aBits, bBits) / 2);
  mpz_class hi, lo, lowProduct, highProduct;
  // Truncated, both parts take x's sign, and x = hi 2^k + lo holds for either.
  mpz_tdiv_q_2exp(hi.get_mpz_t(), x.get_mpz_t(), k);
  mpz_tdiv_r_2exp(lo.get_mpz_t(), x.get_mpz_t(), k);
  runBoth(
      true, [&] { mpz_mul(highProduct.get_mpz_t(), hi.get_mpz_t(), y.get_mpz_t()); },
      [&] { mpz_mul(lowProduct.get_mpz_t(), lo.get_mpz_t(), y.get_mpz_t()); });
  mpz_mul_2exp(z.get_mpz_t(), highProduct.get_mpz_t(), k);
  z += lowProduct;
}

}  // namespace

void multiply(mpz_class& z, const mpz_class& a, const mpz_class& b) {
  const std::size_t an = mpz_size(a.get_mpz_t());
  const std::size_t bn = mpz_size(b.get_mpz_t());
  if (std::min(an, bn) >= fastMultiplyThreshold()) {
    if (an >= bn) {
      transformProduct(z, a, b);
    } else {
      transformProduct(z, b, a);
    }
    return;
  }
  gmpProduct(z, a, b);
}

namespace {

// x := x mod (2^N - 1), into [0, 2^N - 1), for x >= 0: 2^N = 1 there, so the
// bits from N on are added onto those below.
void reduceWrapped(mpz_class& x, std::uint64_t N) {
  const auto n = static_cast<mp_bitcnt_t>(N);
  mpz_class high;
  while (mpz_sizeinbase(x.get_mpz_t(), 2) > N) {
    mpz_tdiv_q_2exp(high.get_mpz_t(), x.get_mpz_t(), n);
    mpz_tdiv_r_2exp(x.get_mpz_t(), x.get_mpz_t(), n);
    x += high;
  }
  // 2^N - 1 itself is 0.
  if (mpz_sizeinbase(x.get_mpz_t(), 2) == N && mpz_scan0(x.get_mpz_t(), 0) >= n) x = 0;
}

}  // namespace

std::uint64_t wrapBits(std::uint64_t minBits, const mpz_class& a, const mpz_class& b) {
  const std::size_t an = mpz_size(a.get_mpz_t());
  const std::size_t bn = mpz_size(b.get_mpz_t());
  if (std::min(an, bn) >= fastMultiplyThreshold()) {
    const std::uint64_t bits = fastWrappedBits(minBits, an, bn, &a == &b, productControl());
    if (bits != 0) return bits;
  }
  return minBits;
}

void multiplyWrapped(mpz_class& z, const mpz_class& a, const mpz_class& b, std::uint64_t N) {
  assert(mpz_sgn(a.get_mpz_t()) >= 0 && mpz_sgn(b.get_mpz_t()) >= 0);
  assert(mpz_sizeinbase(a.get_mpz_t(), 2) <= N && mpz_sizeinbase(b.get_mpz_t(), 2) <= N);
  const mpz_class& x = mpz_size(a.get_mpz_t()) >= mpz_size(b.get_mpz_t()) ? a : b;
  const mpz_class& y = &x == &a ? b : a;
  const std::size_t xn = mpz_size(x.get_mpz_t());
  const std::size_t yn = mpz_size(y.get_mpz_t());
  if (yn >= 1 && yn >= fastMultiplyThreshold()) {
    const MultiplyControl control = productControl();
    const std::size_t limbs = fastWrappedLimbs(N);
    mpz_class product;
    mp_limb_t* out = mpz_limbs_write(product.get_mpz_t(), static_cast<mp_size_t>(limbs));
    const bool done = fastMultiplyWrapped(out, N, mpz_limbs_read(x.get_mpz_t()), xn,
                                          mpz_limbs_read(y.get_mpz_t()), yn, control);
    if (control.scratch->fromArena()) control.scratch->release();
    if (done) {
      mpz_limbs_finish(product.get_mpz_t(), static_cast<mp_size_t>(limbs));
      reduceWrapped(product, N);
      mpz_swap(z.get_mpz_t(), product.get_mpz_t());
      return;
    }
  }
  multiply(z, a, b);
  reduceWrapped(z, N);
}

mpz_class powerOfTen(std::uint64_t n) {
  // 5^n by squarings from the top bit of n down.
  mpz_class power = 1;
  for (int bit = 63; bit >= 0; --bit) {
    if (mpz_cmp_ui(power.get_mpz_t(), 1) != 0) multiply(power, power, power);
    if ((n >> bit) & 1) power *= 5;
  }
  mpz_mul_2exp(power.get_mpz_t(), power.get_mpz_t(), n);
  return power;
}

std::shared_ptr<const mpz_class> PowersOfTen::operator()(std::uint64_t n) {
  const std::lock_guard lock(lock_);
  auto& power = made_[n];
  if (!power) power = std::make_shared<const mpz_class>(powerOfTen(n));
  return power;
}

void releaseProductScratch() { threadScratch().release(); }

}  // namespace velmora::engine
