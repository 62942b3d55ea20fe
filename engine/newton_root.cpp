#include "engine/newton_root.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

namespace velmora::engine {
namespace {

// Bits kept beyond what a step needs, so that truncation errors stay far
// below the iteration's own.
constexpr long kGuardBits = 16;
// Roots of up to this many bits come straight from long double arithmetic.
constexpr long kShortRootBits = 60;
// Products whose shorter operand has at least this many bits are split over
// two threads (measured: below it the thread costs more than it saves).
constexpr std::size_t kParallelBits = std::size_t{1} << 19;

long bitLength(const mpz_class& v) { return static_cast<long>(mpz_sizeinbase(v.get_mpz_t(), 2)); }

// z := floor(x / 2^k); k < 0 multiplies by 2^-k.
void shiftDown(mpz_class& z, const mpz_class& x, long k) {
  if (k >= 0) {
    mpz_fdiv_q_2exp(z.get_mpz_t(), x.get_mpz_t(), static_cast<mp_bitcnt_t>(k));
  } else {
    mpz_mul_2exp(z.get_mpz_t(), x.get_mpz_t(), static_cast<mp_bitcnt_t>(-k));
  }
}

mpz_class shiftedDown(const mpz_class& x, long k) {
  mpz_class z;
  shiftDown(z, x, k);
  return z;
}

bool twoCores() {
  static const bool two = std::thread::hardware_concurrency() > 1;
  return two;
}

// The cost of a multiplication of b-bit numbers, in arbitrary units: what the
// progress of a run is measured in.
double cost(long bits) {
  const double b = std::max(64.0, static_cast<double>(bits));
  return b * std::log2(b);
}

// Sums the planned work up front and reports the share done as it goes.
class Work {
 public:
  Work(const NewtonReport& report, double total) : report_(report), total_(total) {}
  void done(double units, std::int64_t rootBits) {
    done_ += units;
    if (report_) report_(rootBits, std::min(1.0, done_ / total_));
  }

 private:
  const NewtonReport& report_;
  double total_;
  double done_ = 0;
};

// Brings root and rem = n - root^3 to 0 <= rem < 3 root^2 + 3 root + 1, the
// floor and its remainder, a unit at a time: the estimate is off by a unit or
// two at most.
void settle(mpz_class& root, mpz_class& rem) {
  mpz_class step;  // (root + 1)^3 - root^3 = 3 root^2 + 3 root + 1
  while (mpz_sgn(rem.get_mpz_t()) < 0) {
    root -= 1;
    step = 3 * root * (root + 1) + 1;
    rem += step;
  }
  for (;;) {
    // Most remainders lie clearly below the step; tell those from the top
    // bits alone and square the root only when the two come close.
    long remExp = 0;
    long rootExp = 0;
    const double remTop = mpz_get_d_2exp(&remExp, rem.get_mpz_t());
    const double rootTop = mpz_get_d_2exp(&rootExp, root.get_mpz_t());
    if (mpz_sgn(rem.get_mpz_t()) == 0) return;
    const double gap = (std::log2(remTop) + static_cast<double>(remExp)) -
                       (std::log2(3 * rootTop * rootTop) + 2.0 * static_cast<double>(rootExp));
    if (gap < -0.01) return;
    step = 3 * root * (root + 1) + 1;
    if (rem < step) return;
    rem -= step;
    root += 1;
  }
}

BinaryRoot shortCubeRoot(const mpz_class& n) {
  // n < 2^180: its top 64 bits fit a long double, whose cube root is then
  // within a unit of the true root.
  const long bits = bitLength(n);
  const long drop = std::max(0L, bits - 64);
  const mpz_class top = shiftedDown(n, drop);
  const long double value =
      std::ldexp(static_cast<long double>(mpz_get_d(top.get_mpz_t())), static_cast<int>(drop));
  BinaryRoot r;
  static_assert(sizeof(unsigned long) * 8 >= kShortRootBits);
  r.root = static_cast<unsigned long>(std::floor(std::cbrt(value)));
  r.remainder = n - r.root * r.root * r.root;
  settle(r.root, r.remainder);
  return r;
}

}  // namespace

void multiply(mpz_class& z, const mpz_class& a, const mpz_class& b) {
  const std::size_t aBits = mpz_sizeinbase(a.get_mpz_t(), 2);
  const std::size_t bBits = mpz_sizeinbase(b.get_mpz_t(), 2);
  // A square is cheaper whole than as two halves.
  if (&a == &b || std::min(aBits, bBits) < kParallelBits || !twoCores()) {
    mpz_mul(z.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return;
  }
  // Split the longer operand: x = hi 2^k + lo, x y = (hi y) 2^k + lo y.
  const mpz_class& x = aBits >= bBits ? a : b;
  const mpz_class& y = aBits >= bBits ? b : a;
  const long k = static_cast<long>(std::max(aBits, bBits) / 2);
  mpz_class hi, lo, lowProduct;
  mpz_fdiv_q_2exp(hi.get_mpz_t(), x.get_mpz_t(), static_cast<mp_bitcnt_t>(k));
  mpz_fdiv_r_2exp(lo.get_mpz_t(), x.get_mpz_t(), static_cast<mp_bitcnt_t>(k));
  auto high = std::async(std::launch::async, [&] {
    mpz_class product;
    mpz_mul(product.get_mpz_t(), hi.get_mpz_t(), y.get_mpz_t());
    return product;
  });
  mpz_mul(lowProduct.get_mpz_t(), lo.get_mpz_t(), y.get_mpz_t());
  mpz_class highProduct = high.get();
  mpz_mul_2exp(z.get_mpz_t(), highProduct.get_mpz_t(), static_cast<mp_bitcnt_t>(k));
  z += lowProduct;
}

BinaryRoot newtonCubeRoot(const mpz_class& n, const NewtonReport& report) {
  assert(mpz_sgn(n.get_mpz_t()) > 0);
  // n = a 2^(3e) with a in [1/8, 1): the root is a^(1/3) 2^e, e bits long.
  const long bits = bitLength(n);
  const long e = (bits + 2) / 3;
  if (e <= kShortRootBits) {
    BinaryRoot r = shortCubeRoot(n);
    if (report) report(e, 1.0);
    return r;
  }

  // The precisions of y ~ a^(-1/3), in bits after the point: each step
  // doubles the one before, less the guard, up to half the root's length,
  // which the final step doubles once more.
  const long h0 = e / 2 + 1 + kGuardBits;
  std::vector<long> precisions{h0};
  while (precisions.back() > 48) precisions.push_back((precisions.back() + 1) / 2 + kGuardBits);
  std::reverse(precisions.begin(), precisions.end());

  double total = 8 * cost(e);  // the final step and the exact remainder
  for (std::size_t i = 1; i < precisions.size(); ++i) total += 3 * cost(precisions[i]);
  Work work(report, total);

  // Step 0: y from the top 64 bits of n in double precision, good to 48 bits.
  long h = precisions.front();
  mpz_class y;
  {
    const mpz_class top = shiftedDown(n, bits - 64);
    const double a = std::ldexp(mpz_get_d(top.get_mpz_t()), static_cast<int>(bits - 64 - 3 * e));
    mpz_set_d(y.get_mpz_t(), std::ldexp(1.0 / std::cbrt(a), static_cast<int>(h)));
  }

  // y := y + y (1 - a y^3) / 3, at precision p from precision h: the error
  // e = 1 - a y^3 is of the order 2^-h, so its first p - h bits are all the
  // step needs, and the new error is of the order 2^-2h.
  mpz_class a, cube, t;
  for (std::size_t i = 1; i < precisions.size(); ++i) {
    const long p = precisions[i];
    shiftDown(a, n, 3 * e - (p + kGuardBits));        // a 2^(p+g)
    mpz_mul(t.get_mpz_t(), y.get_mpz_t(), y.get_mpz_t());
    multiply(cube, t, y);                              // y^3 2^(3h)
    shiftDown(cube, cube, 3 * h - (p + kGuardBits));  // y^3 2^(p+g)
    multiply(t, a, cube);                              // a y^3 2^(2(p+g))
    shiftDown(t, t, p + kGuardBits);
    mpz_class one = 1;
    mpz_mul_2exp(one.get_mpz_t(), one.get_mpz_t(), static_cast<mp_bitcnt_t>(p + kGuardBits));
    t = one - t;                                       // (1 - a y^3) 2^(p+g)
    multiply(t, t, y);                                 // y (1 - a y^3) 2^(h+p+g)
    shiftDown(t, t, h + kGuardBits);
    mpz_fdiv_q_ui(t.get_mpz_t(), t.get_mpz_t(), 3);
    mpz_mul_2exp(y.get_mpz_t(), y.get_mpz_t(), static_cast<mp_bitcnt_t>(p - h));
    y += t;
    h = p;
    work.done(3 * cost(p), p - 8);
  }

  // Final step: x0 = a y^2 ~ a^(1/3) to h bits, d0 = x0 2^s its root-sized
  // form, then one Newton step on the root itself,
  //   d1 = d0 + (n - d0^3) / (3 d0^2),
  // with 1 / (3 d0^2) taken from y^2. Its error is of the order
  // 2^(e - 2h) < 2^-2g.
  const long s = e - h;
  mpz_class z, x0;
  mpz_mul(z.get_mpz_t(), y.get_mpz_t(), y.get_mpz_t());
  shiftDown(z, z, h);           // y^2 2^h
  shiftDown(a, n, 3 * e - h);   // a 2^h
  multiply(x0, a, z);
  shiftDown(x0, x0, h);         // x0 2^h
  mpz_class x0Square, r0;
  mpz_mul(x0Square.get_mpz_t(), x0.get_mpz_t(), x0.get_mpz_t());
  multiply(r0, x0Square, x0);
  mpz_mul_2exp(r0.get_mpz_t(), r0.get_mpz_t(), static_cast<mp_bitcnt_t>(3 * s));
  r0 = n - r0;                  // n - d0^3, exact
  work.done(3 * cost(e), e - 8);

  // delta = r0 / (3 d0^2) ~ r0 y^2 2^(-2e) / 3, from the top bits of r0.
  const long cut = std::max(0L, bitLength(r0) - (h + 2 * kGuardBits));
  mpz_class delta;
  shiftDown(delta, r0, cut);
  multiply(delta, delta, z);
  shiftDown(delta, delta, h + 2 * e - cut);
  mpz_fdiv_q_ui(delta.get_mpz_t(), delta.get_mpz_t(), 3);

  // d1^3 = d0^3 + delta (3 d0^2 + 3 d0 delta + delta^2), so the remainder
  // follows from r0 without cubing d1.
  BinaryRoot r;
  mpz_class cross, deltaSquare;
  if (twoCores() && static_cast<std::size_t>(bitLength(delta)) >= kParallelBits) {
    auto square = std::async(std::launch::async, [&] {
      mpz_mul(deltaSquare.get_mpz_t(), delta.get_mpz_t(), delta.get_mpz_t());
    });
    mpz_mul(cross.get_mpz_t(), x0.get_mpz_t(), delta.get_mpz_t());
    square.get();
  } else {
    mpz_mul(cross.get_mpz_t(), x0.get_mpz_t(), delta.get_mpz_t());
    mpz_mul(deltaSquare.get_mpz_t(), delta.get_mpz_t(), delta.get_mpz_t());
  }
  mpz_mul_2exp(cross.get_mpz_t(), cross.get_mpz_t(), static_cast<mp_bitcnt_t>(s));        // d0 delta
  mpz_mul_2exp(x0Square.get_mpz_t(), x0Square.get_mpz_t(), static_cast<mp_bitcnt_t>(2 * s));  // d0^2
  x0Square += cross;
  x0Square *= 3;
  x0Square += deltaSquare;
  multiply(cross, delta, x0Square);
  r.remainder = r0 - cross;
  mpz_mul_2exp(r.root.get_mpz_t(), x0.get_mpz_t(), static_cast<mp_bitcnt_t>(s));
  r.root += delta;
  settle(r.root, r.remainder);
  work.done(5 * cost(e), e);
  return r;
}

BinaryRoot newtonContinue(const BinaryRoot& held, std::uint64_t k, const NewtonReport& report) {
  assert(mpz_sgn(held.root.get_mpz_t()) > 0);
  mpz_class scale;  // T = 10^k
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, k);
  const long rootBits = bitLength(held.root);
  const long scaleBits = bitLength(scale);

  if (scaleBits + 2 >= rootBits) {
    // Fewer digits held than asked for: one step would not reach them.
    // Start over from n * 1000^k, n = root^3 + remainder.
    mpz_class n = held.root * held.root;
    multiply(n, n, held.root);
    n += held.remainder;
    mpz_class cube = scale * scale;
    multiply(cube, cube, scale);
    multiply(n, n, cube);
    return newtonCubeRoot(n, report);
  }

  // With x = root T, n' = n T^3 and T <= root, one Newton step
  //   d = x + (n' - x^3) / (3 x^2) = x + remainder T / (3 root^2)
  // lands within a unit or two above the new root, and its remainder follows
  // from the one held:
  //   n' - d^3 = remainder T^3 - delta (3 x^2 + 3 x delta + delta^2).
  const long e = rootBits + scaleBits;
  Work work(report, 7 * cost(e));
  mpz_class x;
  multiply(x, held.root, scale);

  // delta from the top bits: it has about scaleBits bits.
  mpz_class delta, divisor;
  {
    // root^2 from its top scaleBits + 2g bits, remainder to match.
    const long rootCut = std::max(0L, rootBits - (scaleBits + 2 * kGuardBits));
    mpz_class top = shiftedDown(held.root, rootCut);
    mpz_mul(divisor.get_mpz_t(), top.get_mpz_t(), top.get_mpz_t());  // root^2 / 2^(2 rootCut)
    divisor *= 3;
    mpz_class numerator = shiftedDown(held.remainder, 2 * rootCut);
    multiply(numerator, numerator, scale);
    mpz_fdiv_q(delta.get_mpz_t(), numerator.get_mpz_t(), divisor.get_mpz_t());
  }
  work.done(cost(e), e / 2);

  mpz_class xSquare, cross, deltaSquare, scaleCube, rem;
  mpz_mul(xSquare.get_mpz_t(), x.get_mpz_t(), x.get_mpz_t());
  multiply(cross, x, delta);
  mpz_mul(deltaSquare.get_mpz_t(), delta.get_mpz_t(), delta.get_mpz_t());
  xSquare += cross;
  xSquare *= 3;
  xSquare += deltaSquare;
  multiply(cross, delta, xSquare);
  work.done(3 * cost(e), e - 8);
  mpz_mul(scaleCube.get_mpz_t(), scale.get_mpz_t(), scale.get_mpz_t());
  multiply(scaleCube, scaleCube, scale);
  multiply(rem, held.remainder, scaleCube);
  BinaryRoot r;
  r.remainder = rem - cross;
  r.root = x + delta;
  settle(r.root, r.remainder);
  work.done(3 * cost(e), e);
  return r;
}

}  // namespace velmora::engine
