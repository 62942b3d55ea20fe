#include "newton/newton_root.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "bignum/check.h"
#include "bignum/two_threads.h"
#include "newton/fraction_digits.h"
#include "bignum/words.h"

namespace velmora::engine {

// The corrections settle() made at most in one call since the count was last
// reset: the tests hold the estimates to the bounds they promise.
std::atomic<int> mostCorrections{0};

// How often the floor could not be told from the estimate.
std::atomic<long> exactRemainders{0};

// How many continuation steps told their new root from the fraction alone.
std::atomic<long> decidedFromFraction{0};

int mostSettleCorrections() { return mostCorrections.load(); }
void resetSettleCorrections() { mostCorrections.store(0); }
long exactRemaindersWorkedOut() { return exactRemainders.load(); }

namespace {

// Bits kept beyond what a step needs, so that truncation errors stay far
// below the iteration's own.
constexpr long kIterationGuardBits = 16;
// Roots of up to this many bits come straight from long double arithmetic.
constexpr long kShortRootBits = 60;
// How far below the remainder's own size its estimate must be exact for the
// floor to be told from it: remainders of random radicands lie that close to
// 0 or to their bound once in 2^100 cases, exact cubes always.
constexpr long kMarginBits = 128;

long bitLength(const mpz_class& v) {
  return mpz_sgn(v.get_mpz_t()) == 0 ? 0 : static_cast<long>(mpz_sizeinbase(v.get_mpz_t(), 2));
}

mpz_class shiftedUp(const mpz_class& x, long k) { return shiftedDown(x, -k); }

// A shrink of a large block is a remap in place, not a copy.
void fit(mpz_class& x) { mpz_realloc2(x.get_mpz_t(), static_cast<mp_bitcnt_t>(std::max(bitLength(x), 1L))); }

// The cost of a multiplication of b-bit numbers, in the units the share of
// work done is counted in.
double cost(long bits) {
  const double b = std::max(64.0, static_cast<double>(bits));
  return b * std::log2(b);
}

// Sums the planned work up front and reports the share done as it goes.
class Work {
 public:
  Work(const NewtonReport& report, double total) : report_(report), total_(total) {}
  void done(double units) {
    done_ += units;
    if (report_) report_(std::min(1.0, done_ / total_));
  }

 private:
  const NewtonReport& report_;
  double total_;
  double done_ = 0;
};

// --- estimates with a bound on their error -----------------------------------

// m 2^e, within 2^err of the value it stands for (err = kExact: equal to it).
struct Approx {
  static constexpr long kExact = std::numeric_limits<long>::min() / 4;
  mpz_class m;
  long e = 0;
  long err = kExact;

  // |m 2^e| < 2^bits().
  long bits() const { return mpz_sgn(m.get_mpz_t()) == 0 ? kExact : bitLength(m) + e; }
  // A bound on the value stood for: below 2^magnitude() + 1.
  long magnitude() const { return std::max(bits(), err + 1); }
  bool exactZero() const { return mpz_sgn(m.get_mpz_t()) == 0 && err == kExact; }
};

// A bound on the sum of two errors.
long errorOfSum(long a, long b) {
  if (a == Approx::kExact) return b;
  if (b == Approx::kExact) return a;
  return std::max(a, b) + 1;
}

Approx exactly(const mpz_class& v) { return Approx{v, 0, Approx::kExact}; }

// v 2^e exactly, its limbs read in place: the step's numbers are long, and
// copies of them would be the largest memory the step holds. Such an Approx
// lives no longer than v; copied, it holds a copy of its own.
Approx inPlace(const mpz_class& v, long e = 0) {
  Approx a;
  mpz_roinit_n(a.m.get_mpz_t(), mpz_limbs_read(v.get_mpz_t()),
               mpz_sgn(v.get_mpz_t()) * static_cast<mp_size_t>(mpz_size(v.get_mpz_t())));
  a.e = e;
  return a;
}
Approx inPlace(const mpz_class&& v, long e = 0) = delete;

// Whether a's mantissa is read in place: it must not be written.
bool readInPlace(const Approx& a) { return a.m.get_mpz_t()->_mp_alloc == 0; }

// a with the bits of its mantissa below 2^at dropped (toward zero), read in
// place: the whole limbs below 2^at are passed over, so that the cut may
// keep up to 63 bits more than asked. Lives no longer than a.
Approx cutInPlace(const Approx& a, long at) {
  const std::size_t size = mpz_size(a.m.get_mpz_t());
  const std::size_t limbs = at <= a.e ? 0 : std::min(size, static_cast<std::size_t>((at - a.e) / 64));
  Approx c = inPlace(a.m, a.e);
  c.err = a.err;
  if (limbs == 0) return c;
  mpz_roinit_n(c.m.get_mpz_t(), mpz_limbs_read(a.m.get_mpz_t()) + limbs,
               mpz_sgn(a.m.get_mpz_t()) * static_cast<mp_size_t>(size - limbs));
  c.e = a.e + 64 * static_cast<long>(limbs);
  c.err = errorOfSum(a.err, c.e);
  return c;
}

// a with the bits of its mantissa below 2^at dropped (toward zero).
Approx cut(const Approx& a, long at) {
  if (at <= a.e) return a;
  Approx c;
  mpz_tdiv_q_2exp(c.m.get_mpz_t(), a.m.get_mpz_t(), static_cast<mp_bitcnt_t>(at - a.e));
  c.e = at;
  c.err = errorOfSum(a.err, at);
  return c;
}

// a b, its own rounding within 2^target: each factor is cut as far as that
// allows, so the product costs no more than the precision asked for. The
// factors' own errors are carried into the bound.
Approx product(const Approx& a, const Approx& b, long target) {
  if (a.exactZero() || b.exactZero()) return Approx{};
  const Approx x = cutInPlace(a, target - 2 - b.magnitude());
  const Approx y = cutInPlace(b, target - 2 - a.magnitude());
  Approx p;
  multiply(p.m, x.m, &a == &b ? x.m : y.m);  // a square is cut alike on both sides
  p.e = x.e + y.e;
  // With A = x + ex the value a stands for and B = y + ey that of b,
  // AB - xy = A ey + y ex.
  long err = Approx::kExact;
  if (y.err != Approx::kExact) err = errorOfSum(err, a.magnitude() + 1 + y.err);
  if (x.err != Approx::kExact && mpz_sgn(y.m.get_mpz_t()) != 0) err = errorOfSum(err, y.bits() + x.err);
  p.err = err;
  return p;
}

Approx times(Approx a, unsigned long c) {
  if (readInPlace(a)) a.m = mpz_class(a.m);  // its own limbs, before they are written
  a.m *= c;
  if (a.err != Approx::kExact) a.err += bitLength(mpz_class(c));
  return a;
}

Approx scaled(Approx a, long k) {
  a.e += k;
  if (a.err != Approx::kExact) a.err += k;
  return a;
}

// a - b. Bits far below the error bound are dropped first, so that an exact
// long term does not drag its full length into the sum.
Approx difference(const Approx& a0, const Approx& b0) {
  const long bound = errorOfSum(a0.err, b0.err);
  // Exact terms (bound - 6 lies below any scale) are read whole.
  const Approx a = cutInPlace(a0, bound - 6);
  const Approx b = cutInPlace(b0, bound - 6);
  Approx d;
  // A zero mantissa takes the other's scale: it has none of its own.
  const long ae = mpz_sgn(a.m.get_mpz_t()) == 0 ? b.e : a.e;
  const long be = mpz_sgn(b.m.get_mpz_t()) == 0 ? a.e : b.e;
  d.e = std::min(ae, be);
  // Only the one of the higher scale is shifted, into a number of its own.
  if (ae > d.e) {
    d.m = shiftedUp(a.m, ae - d.e);
    d.m -= b.m;
  } else if (be > d.e) {
    d.m = shiftedUp(b.m, be - d.e);
    mpz_sub(d.m.get_mpz_t(), a.m.get_mpz_t(), d.m.get_mpz_t());
  } else {
    mpz_sub(d.m.get_mpz_t(), a.m.get_mpz_t(), b.m.get_mpz_t());
  }
  d.err = errorOfSum(a.err, b.err);
  return d;
}

// Whether the value a stands for is surely above zero.
bool surelyPositive(const Approx& a) {
  if (mpz_sgn(a.m.get_mpz_t()) <= 0) return false;
  return a.err == Approx::kExact || a.bits() - 2 > a.err;
}

// a + b.
Approx sum(const Approx& a, Approx b) {
  b.m = -b.m;
  return difference(a, b);
}

// Where n - d^3 surely lies, from `rest`, an estimate of it within
// 2^(2 bits(d) - kMarginBits), and `d`, the root or an estimate of it.
enum class Verdict {
  Floor,     // 0 <= n - d^3 < 3 d^2 + 3 d + 1 = (d + 1)^3 - d^3: d is the floor
  TooHigh,   // n - d^3 < 0
  TooLow,    // n - d^3 >= (d + 1)^3 - d^3
  Unsure,    // too close to tell: work out the remainder exactly
};

Verdict judge(const Approx& rest, const Approx& d) {
  const long bound = 2 * d.bits() - kMarginBits;
  if (rest.err != Approx::kExact && rest.err > bound) return Verdict::Unsure;
  // (d + 1)^3 - d^3, within 2^(bound - 1) even with d itself an estimate.
  const Approx step =
      sum(sum(times(product(d, d, bound - 4), 3), times(cut(d, bound - 6), 3)), exactly(mpz_class(1)));
  if (surelyPositive(rest) || rest.exactZero()) {
    if (surelyPositive(difference(step, rest))) return Verdict::Floor;
    const Approx over = difference(rest, step);
    if (surelyPositive(over) || over.exactZero()) return Verdict::TooLow;
    return Verdict::Unsure;
  }
  if (surelyPositive(difference(exactly(0), rest))) return Verdict::TooHigh;
  return Verdict::Unsure;
}

// --- exact remainders ------------------------------------------------------------

// Brings root and rem = n - root^3 to 0 <= rem < 3 root^2 + 3 root + 1, the
// floor and its remainder, a unit at a time. The caller's estimate is within
// `bound` units of the floor, which the count of units asserts.
void settle(mpz_class& root, mpz_class& rem, int bound) {
  int corrections = 0;
  mpz_class step;  // (root + 1)^3 - root^3 = 3 root^2 + 3 root + 1
  while (mpz_sgn(rem.get_mpz_t()) < 0) {
    root -= 1;
    step = 3 * root * (root + 1) + 1;
    rem += step;
    ++corrections;
  }
  for (;;) {
    step = 3 * root * (root + 1) + 1;
    if (rem < step) break;
    rem -= step;
    root += 1;
    ++corrections;
  }
  int most = mostCorrections.load(std::memory_order_relaxed);
  while (corrections > most && !mostCorrections.compare_exchange_weak(most, corrections)) {
  }
  checkAlways(corrections <= bound, "settle's correction count");
}

// The root and remainder of a number below 2^180. The double nearest the top
// bits of n is within 2^-52 of them relative, and its cube root within 2^-51
// of their root, so the estimate e is within r 2^-50 of the root r (< 2^60),
// and x = e + e 2^-45 + 2 lies above it by at most r 2^-44 + 3. Newton's step
// on integers, x := floor((2 x + floor(n / x^2)) / 3), never goes below the
// floor of the root (the mean of x, x and n / x^2 is at least their
// geometric mean, the root) and goes down from any x above it; from there it
// reaches the floor in at most three steps, the error squaring at each.
BinaryRoot shortCubeRoot(const mpz_class& n) {
  const long bits = bitLength(n);
  const long drop = std::max(0L, bits - 53);
  const mpz_class top = shiftedDown(n, drop);  // exact in a double
  const double estimate = std::cbrt(std::ldexp(mpz_get_d(top.get_mpz_t()), static_cast<int>(drop)));
  static_assert(64 >= kShortRootBits + 2);
  mpz_class root = wordValue(static_cast<std::uint64_t>(estimate + std::ldexp(estimate, -45)) + 2);
  mpz_class next, square;
  for (int steps = 0;; ++steps) {
    square = root * root;
    mpz_fdiv_q(next.get_mpz_t(), n.get_mpz_t(), square.get_mpz_t());
    next += 2 * root;
    mpz_fdiv_q_ui(next.get_mpz_t(), next.get_mpz_t(), 3);
    if (next >= root) break;
    assert(steps < 3);
    root.swap(next);
  }
  mpz_class rem = n - root * root * root;
  settle(root, rem, 0);
  return BinaryRoot{std::move(root), [rem] { return rem; }};  // exact, nothing to check
}

// What the final step of a fresh root leaves: d = x0 2^s + delta, with
// r0 = n - (x0 2^s)^3 known exactly. Then
//   n - d^3 = r0 - 3 delta x0^2 2^2s - 3 delta^2 x0 2^s - delta^3.
struct FreshStep {
  mpz_class r0, x0, x0Square, delta;  // r0 stands for r0 2^r0Shift
  long s = 0;
  long r0Shift = 0;

  mpz_class remainder() const {
    mpz_class cross, deltaSquare, w, p;
    multiply(deltaSquare, delta, delta);
    multiply(cross, x0, delta);
    // w = 3 d0^2 + 3 d0 delta + delta^2, d0 = x0 2^s
    w = shiftedUp(x0Square, 2 * s) + shiftedUp(cross, s);
    w *= 3;
    w += deltaSquare;
    multiply(p, delta, w);
    return shiftedUp(r0, r0Shift) - p;
  }

  // The same, within 2^(2 bits(d) - kMarginBits): the first term's product
  // at half length, the others from their leading bits.
  Approx estimate(long rootBits) const {
    const long target = 2 * rootBits - kMarginBits - 24;
    // The first term is the only long one: its product is dropped as soon as
    // its difference with r0 has taken the leading bits the estimate needs.
    const Approx delta0 = inPlace(delta);
    const Approx rest = difference(
        inPlace(r0, r0Shift),
        scaled(times(product(delta0, inPlace(x0Square), target - 2 - 2 * s), 3), 2 * s));
    const Approx deltaSquare = product(delta0, delta0, target - 4 - s - bitLength(x0));
    const Approx second = scaled(times(product(deltaSquare, inPlace(x0), target - 2 - s), 3), s);
    const Approx third = product(deltaSquare, delta0, target);
    return difference(difference(rest, second), third);
  }
};

// n = m 2^shift = W^3 + (n - W^3), modulo each prime, with W = x0 2^s + delta
// and the remainder taken as the step leaves it, r0 - delta w: the identity
// holds exactly when r0 = n - (x0 2^s)^3 and W were made right from x0 and
// delta, the products of the final step. Its bounds are the verdict's.
std::array<std::uint64_t, 2> verifyFreshRoot(const CheckPrimes& check, const mpz_class& m, long shift,
                                             const FreshStep& step, const mpz_class& root) {
  std::array<std::uint64_t, 2> residues{};
  for (std::size_t i = 0; i < check.moduli.size(); ++i) {
    const CheckModulus& p = check.moduli[i];
    const std::uint64_t n = p.mul(p.of(m), p.powerOfTwo(static_cast<std::uint64_t>(shift)));
    const std::uint64_t twoS = p.powerOfTwo(static_cast<std::uint64_t>(step.s));
    const std::uint64_t d0 = p.mul(p.of(step.x0), twoS);
    const std::uint64_t delta = p.of(step.delta);
    const std::uint64_t r0 = p.mul(p.of(step.r0), p.powerOfTwo(static_cast<std::uint64_t>(step.r0Shift)));
    // w = 3 d0^2 + 3 d0 delta + delta^2
    const std::uint64_t w =
        p.add(p.mul(3, p.add(p.mul(d0, d0), p.mul(d0, delta))), p.mul(delta, delta));
    const std::uint64_t rest = p.sub(r0, p.mul(delta, w));
    const std::uint64_t d = p.of(root);
    if (p.add(p.mul(p.mul(d, d), d), rest) != n) checkFailed("root and remainder of the final step");
    residues[i] = d;
  }
  return residues;
}

// n = m 2^shift = root^3 + rem modulo each prime, for a remainder worked out
// in full.
std::array<std::uint64_t, 2> verifyRemainder(const CheckPrimes& check, const mpz_class& m, long shift,
                                             const mpz_class& root, const mpz_class& rem) {
  std::array<std::uint64_t, 2> residues{};
  for (std::size_t i = 0; i < check.moduli.size(); ++i) {
    const CheckModulus& p = check.moduli[i];
    const std::uint64_t n = p.mul(p.of(m), p.powerOfTwo(static_cast<std::uint64_t>(shift)));
    const std::uint64_t d = p.of(root);
    if (p.add(p.mul(p.mul(d, d), d), p.of(rem)) != n) checkFailed("root and remainder");
    residues[i] = d;
  }
  return residues;
}

}  // namespace

BinaryRoot newtonCubeRoot(const mpz_class& n, const NewtonReport& report, const CheckPrimes* check) {
  return newtonCubeRoot(n, 0, report, check);
}

BinaryRoot newtonCubeRoot(const mpz_class& m, long shift, const NewtonReport& report,
                          const CheckPrimes* check) {
  assert(mpz_sgn(m.get_mpz_t()) > 0 && shift >= 0);
  // n = m 2^shift = a 2^(3e) with a in [1/8, 1): the root is a^(1/3) 2^e,
  // e bits long. Only n's top bits are read, and n - d0^3 below.
  const auto topOf = [&m, shift](mpz_class& z, long k) { shiftDown(z, m, k - shift); };  // floor(n / 2^k)
  const long bits = bitLength(m) + shift;
  const long e = (bits + 2) / 3;
  if (e <= kShortRootBits) {
    BinaryRoot r = shortCubeRoot(shiftedUp(m, shift));
    if (report) report(1.0);
    return r;
  }

  // The precisions of y ~ a^(-1/3), in bits after the point: each step
  // doubles the one before, less the guard, up to half the root's length,
  // which the final step doubles once more.
  const long h0 = e / 2 + 1 + kIterationGuardBits;
  std::vector<long> precisions{h0};
  while (precisions.back() > 48) precisions.push_back((precisions.back() + 1) / 2 + kIterationGuardBits);
  std::reverse(precisions.begin(), precisions.end());

  double total = 5 * cost(e);  // the final step and the floor's test
  for (std::size_t i = 1; i < precisions.size(); ++i) total += 3 * cost(precisions[i]);
  Work work(report, total);

  // Step 0: y from the top 64 bits of n in double precision, good to 48 bits.
  long h = precisions.front();
  mpz_class y;
  {
    mpz_class top;
    topOf(top, bits - 64);
    const double a = std::ldexp(mpz_get_d(top.get_mpz_t()), static_cast<int>(bits - 64 - 3 * e));
    mpz_set_d(y.get_mpz_t(), std::ldexp(1.0 / std::cbrt(a), static_cast<int>(h)));
  }

  // y := y + y (1 - a y^3) / 3, at precision p from precision h.
  // Invariant: y 2^-h = a^(-1/3) (1 + delta) with |delta| <= 2^-(h-3); the
  // double of step 0 is within 2^-50 and h <= 48 there.
  // With eps = 1 - a y^3 = -3 delta - 3 delta^2 - delta^3, |eps| <= 3.01 |delta|
  // < 2^-(h-5), so the first p + g - h + 5 bits of eps 2^(p+g) are all the
  // step needs. The exact step lands on
  //   a^(-1/3) (1 - 2 delta^2 - (4/3) delta^3 - delta^4 / 3),
  // within 2.01 delta^2 <= 2^-(2h-7) relative; the cuts (a and y^3 to p + g
  // bits, the products, the division by 3: a >= 1/8 and y <= 2 keep each
  // within 2^-(p+g-4) relative) and y's new last place 2^-p add at most
  // 2^-(p-1). The schedule keeps 2h >= p + 2g, so the new
  //   |delta| <= 2^-(p+2g-7) + 2^-(p-1) < 2^-(p-3).
  mpz_class a, cube, t;
  for (std::size_t i = 1; i < precisions.size(); ++i) {
    const long p = precisions[i];
    topOf(a, 3 * e - (p + kIterationGuardBits));               // a 2^(p+g)
    multiply(t, y, y);
    multiply(cube, t, y);                              // y^3 2^(3h)
    shiftDown(cube, cube, 3 * h - (p + kIterationGuardBits));  // y^3 2^(p+g)
    multiply(t, a, cube);                              // a y^3 2^(2(p+g))
    shiftDown(t, t, p + kIterationGuardBits);
    t = shiftedUp(mpz_class(1), p + kIterationGuardBits) - t;   // (1 - a y^3) 2^(p+g)
    assert(bitLength(t) <= p + kIterationGuardBits - h + 6);    // |eps| < 2^-(h-5), and cuts
    multiply(t, t, y);                                 // y (1 - a y^3) 2^(h+p+g)
    shiftDown(t, t, h + kIterationGuardBits);
    mpz_fdiv_q_ui(t.get_mpz_t(), t.get_mpz_t(), 3);
    y = shiftedUp(y, p - h) + t;
    h = p;
    work.done(3 * cost(p));
  }

  // Final step: x0 = a y^2 ~ a^(1/3) to h bits, d0 = x0 2^s its root-sized
  // form, then one Newton step on the root itself,
  //   d = d0 + (n - d0^3) / (3 d0^2),
  // with 1 / (3 d0^2) taken from y^2.
  // x0 = a^(1/3) (1 + eta) with |eta| <= 2^-(h-5) (2 delta and the cuts), so
  // |n - d0^3| <= 3.1 |eta| d0^3 and |delta| <= 2^(e-h+6). The step on the
  // root leaves an error of eta^2 d0 <= 2^(e-2h+10), and 1 / (3 d0^2) from
  // y^2 (within 2^-(h-6) relative) one of |delta| 2^-(h-6) <= 2^(e-2h+12);
  // h = e/2 + 1 + g makes both below 2^(10-2g) = 2^-22 of a unit. Cutting r0
  // to h + 2g bits costs 2^-(h+2g) of delta, and the division's floor a unit:
  // d is within a unit of the true root, the floor, or one off.
  FreshStep step;
  step.s = e - h;
  mpz_class z;
  multiply(z, y, y);
  releaseLimbs(y);  // numbers of half the root's length go as soon as they are used:
  releaseLimbs(cube);  // a billion-digit root holds gigabytes in this step
  releaseLimbs(t);
  shiftDown(z, z, h);          // y^2 2^h
  fit(z);
  topOf(a, 3 * e - h);  // a 2^h
  multiply(step.x0, a, z);
  releaseLimbs(a);
  shiftDown(step.x0, step.x0, h);  // x0 2^h
  fit(step.x0);
  multiply(step.x0Square, step.x0, step.x0);
  // n - d0^3 = 2^t (m 2^(shift-t) - x0^3 2^(3s-t)), exact: t = min(shift, 3s)
  // low bits that both leave zero are not written out.
  multiply(step.r0, step.x0Square, step.x0);
  step.r0Shift = std::min(shift, 3 * step.s);
  mpz_mul_2exp(step.r0.get_mpz_t(), step.r0.get_mpz_t(), static_cast<mp_bitcnt_t>(3 * step.s - step.r0Shift));
  mpz_neg(step.r0.get_mpz_t(), step.r0.get_mpz_t());
  {
    mpz_class top;
    mpz_mul_2exp(top.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(shift - step.r0Shift));
    step.r0 += top;
  }
  fit(step.r0);  // n - d0^3 is a third shorter than d0^3, and is held to the end
  work.done(3 * cost(e));

  // delta = r0 / (3 d0^2) ~ r0 y^2 2^(-2e) / 3, from the top bits of r0.
  const long cut = std::max(0L, bitLength(step.r0) + step.r0Shift - (h + 2 * kIterationGuardBits));
  shiftDown(step.delta, step.r0, cut - step.r0Shift);
  multiply(step.delta, step.delta, z);
  shiftDown(step.delta, step.delta, h + 2 * e - cut);
  mpz_fdiv_q_ui(step.delta.get_mpz_t(), step.delta.get_mpz_t(), 3);
  assert(mpz_sgn(step.r0.get_mpz_t()) == 0 || bitLength(step.r0) + step.r0Shift <= 3 * e - h + 8);
  assert(bitLength(step.delta) <= e - h + 6);

  BinaryRoot r;
  r.root = shiftedUp(step.x0, step.s) + step.delta;
  if (judge(step.estimate(e), inPlace(r.root)) == Verdict::Floor) {
    strike(Fault::RootBits, r.root, static_cast<unsigned long>(e / 2));
    if (check != nullptr) {
      r.rootResidues = verifyFreshRoot(*check, m, shift, step, r.root);
      r.checked = true;
    }
    auto held = std::make_shared<const FreshStep>(std::move(step));
    r.remainder = [held] { return held->remainder(); };
  } else {
    // Off by a unit, or an exact cube or its neighbour: settle it exactly.
    exactRemainders.fetch_add(1, std::memory_order_relaxed);
    mpz_class rem = step.remainder();
    settle(r.root, rem, 1);
    strike(Fault::RootBits, r.root, static_cast<unsigned long>(e / 2));
    if (check != nullptr) {
      r.rootResidues = verifyRemainder(*check, m, shift, r.root, rem);
      r.checked = true;
    }
    r.remainder = [rem = std::move(rem)] { return rem; };
  }
  work.done(2 * cost(e));
  return r;
}

namespace {

// What one step of a continuation leaves. With T = 10^k, x = root T and
// n' = n T^3, the step from x lands on d = x + q, q ~ remainder T / (3 root^2);
// with rho = remainder T - 3 q root^2,
//   n' - d^3 = T^2 rho - 3 q^2 root T - q^3 = T^2 rho - q^2 (3 d - 2 q).
// T = 5^k 2^k: a product by T is one by 5^k, k digits of T's 3.3 bits a
// digit shorter, and a shift.
struct ContinuationStep {
  // The held root and remainder, read in place: the caller's holder keeps
  // them (copies would be the largest numbers the step adds, 12 MB at
  // 10,000,000 digits).
  ContinuationStep(const mpz_class& heldRoot, const mpz_class& heldRemainder, std::shared_ptr<const void> holder)
      : root(&heldRoot), remainder(&heldRemainder), holder_(std::move(holder)) {
    assert(holder_);
  }
  ContinuationStep(const ContinuationStep&) = delete;
  ContinuationStep& operator=(const ContinuationStep&) = delete;

  const mpz_class* root;
  const mpz_class* remainder;
  mpz_class q;
  std::shared_ptr<const mpz_class> scale;  // T, as the step's powers of ten made it
  std::uint64_t k = 0;
  // 3 root^2, where the step worked it out whole; else 0, and the
  // remainder works it out.
  mpz_class threeRootSquare;

  mpz_class newRoot() const {
    mpz_class d;
    multiply(d, *root, fives());
    shiftDown(d, d, -static_cast<long>(k));
    d += q;
    return d;
  }

  // rho = 3 root^2 (Q - q), Q = remainder T / (3 root^2). With q the floor
  // of the root's offset delta, 0 <= delta - q < 1, and 0 <= Q - delta < 1.4
  // where T <= root (offsetFromFraction has the bounds), so that
  // 0 <= rho < 8 root^2: k digits shorter than the two products it is the
  // difference of. They are taken modulo 2^N - 1 for an N just past rho,
  // their tops wrapped onto their bottoms, on transforms of rho's length.
  // Any other q is a guess the caller settles: rho is then made whole.
  // `d` is newRoot().
  //
  // The products come in the order that keeps the fewest numbers beside the
  // largest ones, each number given back once used: the arena they are cut
  // from then reaches 112 MB at 10,000,000 -> 20,000,000 digits, where the
  // whole products at the end, with root T held through them, took 146 MB.
  mpz_class newRemainder(bool qIsFloor, const mpz_class& d) const {
    // q^2 (3 d - 2 q), first: rho and T^2 are not made yet.
    mpz_class last;
    {
      mpz_class t = 3 * d;
      mpz_submul_ui(t.get_mpz_t(), q.get_mpz_t(), 2);
      multiply(last, q, q);
      multiply(last, last, t);
    }
    mpz_class rho;
    {
      // The product by 3 root^2 counts once; by root^2, made here, thrice.
      const bool held = mpz_sgn(threeRootSquare.get_mpz_t()) != 0;
      mpz_class madeSquare;
      if (!held) multiply(madeSquare, *root, *root);
      const mpz_class& square = held ? threeRootSquare : madeSquare;
      const unsigned long times = held ? 1 : 3;
      mpz_class t;
      if (qIsFloor) {
        const std::uint64_t N = wrapBits(mpz_sizeinbase(square.get_mpz_t(), 2) + 8, *remainder, *scale);
        multiplyWrapped(rho, *remainder, *scale, N);
        multiplyWrapped(t, q, square, N);
        // rho = remainder T - 3 q root^2 modulo 2^N - 1, and below it.
        mpz_submul_ui(rho.get_mpz_t(), t.get_mpz_t(), times);
        if (mpz_sgn(rho.get_mpz_t()) < 0) {
          mpz_class modulus;
          mpz_setbit(modulus.get_mpz_t(), static_cast<mp_bitcnt_t>(N));
          modulus -= 1;
          mpz_fdiv_r(rho.get_mpz_t(), rho.get_mpz_t(), modulus.get_mpz_t());
        }
      } else {
        multiply(rho, *remainder, *scale);
        multiply(t, q, square);
        mpz_submul_ui(rho.get_mpz_t(), t.get_mpz_t(), times);
      }
    }
    {
      // T^2 rho = 25^k rho 4^k.
      mpz_class twentyFives;
      {
        const mpz_class five = fives();
        multiply(twentyFives, five, five);
      }
      multiply(rho, rho, twentyFives);
    }
    shiftDown(rho, rho, -2 * static_cast<long>(k));
    rho -= last;
    return rho;
  }

 private:
  // 5^k = T / 2^k.
  mpz_class fives() const { return shiftedDown(*scale, static_cast<long>(k)); }

  std::shared_ptr<const void> holder_;
};

// The bits of 10^n, floor(n log2 10) + 1, where a 62-bit fraction of
// log2 10 decides its floor; nothing where n log2 10 lies too close to a
// whole number for it (10^n must then be measured).
std::optional<long> bitsOfPowerOfTen(std::uint64_t n) {
  // floor(log2 10 2^62) <= log2 10 2^62 < that + 1.
  constexpr std::uint64_t kLog2Ten = 0xd49a784bcd1b8afeULL;
  __extension__ typedef unsigned __int128 Wide;
  const auto below = static_cast<Wide>(n) * kLog2Ten >> 62;
  const auto above = (static_cast<Wide>(n) * kLog2Ten + n) >> 62;
  if (below != above || below >= static_cast<Wide>(std::numeric_limits<long>::max())) return std::nullopt;
  return static_cast<long>(below) + 1;
}

// (x mod 2^F) / 2^F for x >= 0 and F a multiple of 64, to the 64 bits below
// the point, rounded to a double.
double fractionOf(const mpz_class& x, long F) {
  assert(F >= 64 && F % 64 == 0);
  static_assert(sizeof(mp_limb_t) == sizeof(std::uint64_t));
  const std::uint64_t word = mpz_getlimbn(x.get_mpz_t(), static_cast<mp_size_t>(F / 64 - 1));
  return std::ldexp(static_cast<double>(word), -64);
}

// How far the step's new root lies from the quotient written, told from the
// quotient's fraction alone. With x = root T and Q = remainder T / (3 root^2),
// the real root x + delta of n T^3 solves
//   3 x^2 delta + 3 x delta^2 + delta^3 = remainder T^3,
// so delta = Q - c(delta) with c(t) = t^2 / x + t^3 / (3 x^2), and as
// 0 <= delta <= Q, delta lies in [Q - c(Q), Q - c(Q) + c'(Q) c(Q)]. With
// T <= root, c(Q) = (Q / T)^2 T / root + O(1 / root) stays below 1.1 and
// the interval is narrower than 4 / root. The caller's Q is f T / 2^F, with
// f within two units of remainder 2^F / (3 root^2), so within 2T / 2^F of
// the true Q; `fraction` is its part below the point. In doubles
// delta - floor(f T / 2^F) = fraction - (f / 2^F)^2 T / root within 2^-48,
// and its floor is the offset, unless a whole number lies within the bound:
// exact cubes (delta = 0) and roots whose new digits end in a run of nines
// or zeros. Then nothing is returned, and the remainder's terms decide.
std::optional<long> offsetFromFraction(const mpz_class& root, const mpz_class& scale, const mpz_class& f, long F,
                                       double fraction) {
  const long rootBits = bitLength(root);
  if (rootBits < 64 || mpz_sgn(f.get_mpz_t()) <= 0) return std::nullopt;
  long re = 0, te = 0, fe = 0;
  const double r = mpz_get_d_2exp(&re, root.get_mpz_t());
  const double t = mpz_get_d_2exp(&te, scale.get_mpz_t());
  // Apart: the exponent is read once GMP has set it.
  const double fm = mpz_get_d_2exp(&fe, f.get_mpz_t());
  // Exponents of billions of bits do not fit an int; far below 2^-1100
  // a double is 0 anyway.
  const auto power = [](long e) { return static_cast<int>(std::clamp(e, -1100L, 64L)); };
  const double a = std::ldexp(fm, power(fe - F));  // f / 2^F < 1
  const double tOverRoot = std::ldexp(t / r, power(te - re));  // <= 1
  const double v = fraction - a * a * tOverRoot;
  // The doubles' roundings, with room; Q's error; the interval's width and
  // the O(1 / root) terms.
  const double error = std::ldexp(1.0, -40) + std::ldexp(1.0, power(bitLength(scale) + 2 - F)) +
                       std::ldexp(1.0, power(6 - rootBits));
  const double low = std::floor(v - error);
  if (low != std::floor(v + error)) return std::nullopt;
  return static_cast<long>(low);
}

}  // namespace

long continuationsDecidedFromFraction() { return decidedFromFraction.load(); }

ContinuedRoot continueCubeRoot(const mpz_class& root, std::size_t rootDigits, const mpz_class& remainder,
                               std::shared_ptr<const void> holder, std::uint64_t k, PowersOfTen& powers,
                               const std::function<void()>& besides, const FractionWriter& writeDigits,
                               const NewtonReport& report) {
  assert(mpz_sgn(root.get_mpz_t()) > 0);
  // GMP's count of decimal digits may be one too many.
  assert(rootDigits == mpz_sizeinbase(root.get_mpz_t(), 10) ||
         rootDigits + 1 == mpz_sizeinbase(root.get_mpz_t(), 10));
  const long rootBits = bitLength(root);
  // T = 10^k, made on the second core beside the step's first products
  // where the step needs only its length at first.
  std::shared_ptr<const mpz_class> scaleMade;
  const std::optional<long> knownBits = bitsOfPowerOfTen(k);
  if (!knownBits || k >= rootDigits) scaleMade = powers(k);
  const long scaleBits = knownBits ? *knownBits : bitLength(*scaleMade);
  const long e = rootBits + scaleBits;  // the new root's bits, or one more

  if (k >= rootDigits) {
    const mpz_class& scale = *scaleMade;
    if (besides) besides();
    // Fewer digits held than asked for: one step would not reach them.
    // Start over from n T^3, n = root^3 + remainder.
    mpz_class n, cube;
    multiply(n, root, root);
    multiply(n, n, root);
    n += remainder;
    multiply(cube, scale, scale);
    multiply(cube, cube, scale);
    multiply(n, n, cube);
    BinaryRoot fresh = newtonCubeRoot(n, report);
    ContinuedRoot c;
    mpz_tdiv_r(c.low.get_mpz_t(), fresh.root.get_mpz_t(), scale.get_mpz_t());
    c.root = [d = std::move(fresh.root)] { return d; };
    c.remainder = [remainder = std::move(fresh.remainder)](const mpz_class&) { return remainder(); };
    return c;
  }

  // With x = root T below the new root by less than T <= root, one Newton
  // step lands at most T / root + (T / root)^2 / 3 < 1.34 above it, at
  // x + q with q = remainder T / (3 root^2). That quotient is taken as the
  // binary fraction phi0 = remainder / (3 root^2) to F bits, whose decimal
  // digits the caller writes the fraction's way; q is their value, less the
  // unit or two the step overshoots, which the verdict below finds:
  // rho = remainder T - 3 q root^2 comes from the leading bits of both. The
  // new root has e or e - 1 bits, so its remainder's estimate must be good to
  // 2^(2 (e - 1) - margin), and rho to that over T^2.
  Work work(report, 9 * cost(scaleBits));
  const long within = 2 * (e - 1) - kMarginBits - 24;
  const long target = within - 6 - 2 * scaleBits;
  const long F = fractionBitsFor(k);
  const long p = F + 24;
  Approx den;
  mpz_class f;
  // 3 root^2 whole, where den is cut from it (k about the digits held, as
  // when the precision doubles): the new remainder then takes it as it is.
  mpz_class threeRootSquare;
  const auto fractionOfStep = [&] {
    Approx three = times(product(inPlace(root), inPlace(root), target - 6 - scaleBits), 3);
    den = cut(three, target - 4 - scaleBits);
    if (three.err == Approx::kExact && three.e == 0) threeRootSquare = std::move(three.m);
    work.done(2 * cost(scaleBits));

    // f = floor(phi0 2^F) within a unit or so: the leading p bits of 3 root^2
    // (den holds some 160 more than the fraction's bits) inverted, times the
    // leading p bits of the remainder.
    const long denBits = bitLength(den.m);
    // A short root's 3 root^2 may have fewer bits than p: it is then exact (no
    // product was cut), and shifted up to p bits it loses nothing.
    assert(denBits >= p || den.err == Approx::kExact);
    const long remCut = std::max(0L, bitLength(remainder) - p);
    // remainder / (3 root^2) 2^F = (rem' 2^remCut) / (den' 2^(denBits - p + den.e)) 2^F
    f = quotient(shiftedDown(remainder, remCut), shiftedDown(den.m, denBits - p), p,
                 F + remCut - (denBits - p + den.e));
    work.done(3 * cost(scaleBits));
  };
  // While this core works out f, the second makes T, the caller's `besides`
  // and the powers the new digits' conversion from f splits at. Below the
  // size of a conversion on two threads, a thread costs more than it saves.
  const bool beside = twoCores() && k >= tuning().conversionParallelDigits;
  runBoth(beside,
          [&] {
            if (!scaleMade) scaleMade = powers(k);
            if (besides) besides();
            makeSplitPowers(powers, k);
          },
          fractionOfStep);
  const mpz_class& scale = *scaleMade;
  auto step = std::make_shared<ContinuationStep>(root, remainder, std::move(holder));
  step->scale = scaleMade;
  step->k = k;
  step->threeRootSquare = std::move(threeRootSquare);
  const mpz_class one = shiftedUp(mpz_class(1), F);
  // phi0 may pass 1 by less than 1 / root; the full verdict lowers q.
  const bool clamped = f >= one;
  if (clamped) f = one - 1;
  ContinuedRoot c;
  bool fractionStands = false;
  {
    // q, the new root's last k digits: the digits f gives, mended by the
    // offset their fraction tells or, where it cannot, by the full verdict.
    mpz_class& q = step->q;
    multiply(q, f, scale);
    const double fraction = fractionOf(q, F);
    shiftDown(q, q, F);
    const mpz_class written = q;  // floor(f T / 2^F), the digits written from f

    bool known = false;
    // The reciprocal's few units and the cuts to p bits leave f within two
    // units of phi0 2^F while den stands for 3 root^2 to p bits or better.
    const bool denClose = den.err == Approx::kExact || den.err <= den.bits() - p - 8;
    if (const std::optional<long> offset =
            clamped || !denClose ? std::nullopt : offsetFromFraction(root, scale, f, F, fraction)) {
      q += *offset;
      known = mpz_sgn(q.get_mpz_t()) >= 0 && q < scale;
      if (known) decidedFromFraction.fetch_add(1, std::memory_order_relaxed);
      else q = written;
    }
    if (!known) {
      // The full verdict: n' - d^3 from the leading bits of its terms.
      const Approx num = product(inPlace(remainder), inPlace(scale), target - 1);
      // The new root, to well within its last place, for the bound on the remainder.
      const Approx rootAbout = product(inPlace(root), inPlace(scale), e - kMarginBits);
      // q den, kept exact as q moves by units.
      Approx qDen = den;
      multiply(qDen.m, den.m, q);
      for (int tries = 0; tries < 4 && !known; ++tries) {
        // rho = num - q den, within err(num) + q err(den).
        qDen.err = den.err + bitLength(q) + 1;
        const Approx rho = difference(num, qDen);
        // n' - d^3 = T^2 rho - 3 q^2 root T - q^3, each within 2^within.
        const Approx first =
            product(product(rho, inPlace(scale), within - 2 - scaleBits), inPlace(scale), within);
        const Approx qSquare = product(inPlace(q), inPlace(q), within - 8 - rootBits - scaleBits);
        const Approx second = times(
            product(product(qSquare, inPlace(root), within - 6 - scaleBits), inPlace(scale), within - 2), 3);
        const Approx third = product(qSquare, inPlace(q), within);
        const Approx rest = difference(difference(first, second), third);
        switch (judge(rest, difference(rootAbout, exactly(-q)))) {
          case Verdict::Floor: known = true; break;
          case Verdict::TooHigh: q -= 1; qDen.m -= den.m; break;
          case Verdict::TooLow: q += 1; qDen.m += den.m; break;
          case Verdict::Unsure: tries = 4; break;
        }
        if (mpz_sgn(q.get_mpz_t()) < 0 || q >= scale) break;
      }
    }

    if (known) {
      c.low = q;
      c.root = [step] { return step->newRoot(); };
      c.remainder = [step](const mpz_class& d) { return step->newRemainder(true, d); };
    } else {
      exactRemainders.fetch_add(1, std::memory_order_relaxed);
      q = written;
      mpz_class d = step->newRoot();
      mpz_class rem = step->newRemainder(false, d);
      settle(d, rem, 3);
      mpz_tdiv_r(c.low.get_mpz_t(), d.get_mpz_t(), scale.get_mpz_t());
      c.root = [d = std::move(d)] { return d; };
      c.remainder = [rem = std::move(rem)](const mpz_class&) { return rem; };
    }
    // The digits written from f stand, mended by a unit or two, unless the
    // root's new digits roll over from them (q past 0 or T).
    const mpz_class excess = written - c.low;
    fractionStands =
        mpz_cmpabs_ui(excess.get_mpz_t(), 16) <= 0 && mpz_sgn(c.low.get_mpz_t()) >= 0 && c.low < scale;
    if (fractionStands) c.fractionExcess = mpz_get_si(excess.get_mpz_t());
  }
  // The new digits are written from f once they are known to stand, the
  // conversion on both cores where there are two. Written beside the
  // verdict instead, the verdict's product and the conversion's first ones
  // held their working space at once, on pages of their own: 10,000,000 ->
  // 20,000,000 digits took 324-378 ms with 0.05-0.18 s of system time,
  // against 299-332 ms with 0.03-0.05 s (a 2-core AMD EPYC, Zen 5, virtual
  // machine).
  work.done(4 * cost(scaleBits));
  if (fractionStands) writeDigits(f, F);
  c.fractionWritten = fractionStands;
  return c;
}

mpz_class quotient(const mpz_class& a, const mpz_class& d, long p, long s) {
  assert(bitLength(d) == p && mpz_sgn(a.get_mpz_t()) >= 0 && bitLength(a) <= p);
  if (mpz_sgn(a.get_mpz_t()) == 0) return 0;
  assert(bitLength(a) + s <= 2 * p - 9);
  // The reciprocal of d's top h bits, xh = 2^(2h) / dh, stands for 1 / d as
  // xh / 2^(p+h), to within 2^(4-h) of it relatively (its few units, dh's
  // cut, a's). With the quotient below 2^top, its upper part q0 2^L,
  // L = top + 4 - h, is then within two units of 2^L; lowered by two units
  // it lies below, and the residual r = a 2^s - q0 2^L d, worked out
  // exactly, is in [0, 4 d 2^L). The same reciprocal gives r / d, below
  // 2^(L+2), within 2^(L+6-h) plus its cuts: well within a unit. Against
  // inverting d whole and multiplying by that, this saves the product at
  // full length (Karp and Markstein). A d too short to split, or a quotient
  // short enough, takes the whole reciprocal, whose few units err by
  // 2^(top+3-p) at most.
  const long top = bitLength(a) + s - p + 1;
  const long h = p / 2 + 32;
  const long L = top + 4 - h;
  if (h >= p || L < 0) {
    mpz_class q;
    multiply(q, a, reciprocal(d, p));
    shiftDown(q, q, 2 * p - s);
    return q;
  }
  const mpz_class xh = reciprocal(shiftedDown(d, p - h), h);
  const long aCut = std::max(0L, bitLength(a) - (h + 8));
  mpz_class q0;
  multiply(q0, shiftedDown(a, aCut), xh);
  // a 2^s / d = (a' 2^aCut) xh 2^s / 2^(p+h) = q0 2^L
  shiftDown(q0, q0, p + h - s - aCut + L);
  q0 = q0 > 2 ? q0 - 2 : mpz_class(0);
  mpz_class r;
  multiply(r, q0, d);
  r = shiftedUp(a, s - L) - r;  // r / 2^L
  assert(mpz_sgn(r.get_mpz_t()) >= 0);
  const long rCut = std::max(0L, bitLength(r) - (h + 8));
  mpz_class q1;
  multiply(q1, shiftedDown(r, rCut), xh);
  // r 2^L / d = (r' 2^rCut) xh 2^L / 2^(p+h)
  shiftDown(q1, q1, p + h - L - rCut);
  return shiftedUp(q0, L) + q1;
}

mpz_class reciprocal(const mpz_class& d, long p) {
  assert(bitLength(d) == p);
  // Short enough for GMP's division to be quick.
  constexpr long kDirectBits = 4096;
  if (p <= kDirectBits) {
    mpz_class x;
    mpz_fdiv_q(x.get_mpz_t(), shiftedUp(mpz_class(1), 2 * p).get_mpz_t(), d.get_mpz_t());
    return x;
  }
  // xh = 2^(2h) / dh from the top h bits dh of d: 2^(2p) / d is close to
  // xh 2^(p-h), good to about h bits. One Newton step, x' = x + x (1 - d x),
  // doubles them to p: its correction is xh e / 2^(2h) with
  // e = 2^(p+h) - d xh, of which the product needs only the bits that reach
  // x's last place. Each level's truncations add a unit or two, and h's 32
  // guard bits keep the step's own error far below one.
  const long h = p / 2 + 32;
  const mpz_class xh = reciprocal(shiftedDown(d, p - h), h);
  mpz_class e;
  multiply(e, d, xh);
  e = shiftedUp(mpz_class(1), p + h) - e;
  const long eBits = bitLength(e);
  const long eCut = std::max(0L, eBits - (p - h + 16));
  mpz_class t;
  multiply(t, shiftedDown(e, eCut), xh);
  shiftDown(t, t, 2 * h - eCut);
  return shiftedUp(xh, p - h) + t;
}

}  // namespace velmora::engine
