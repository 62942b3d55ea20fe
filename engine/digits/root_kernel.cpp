#include "digits/root_kernel.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

#include "arith/digits.h"
#include "arith/limbs.h"
#include "run/invariant.h"

// The kernel counts on every sum and product of doubles being rounded to a
// double where it is written, and on the rounding trick below.
#if defined(__FAST_MATH__)
#error "the root kernel needs exact floating point: build it without -ffast-math"
#endif
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "the root kernel needs doubles evaluated as doubles (FLT_EVAL_METHOD 0), not in x87 registers"
#endif
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "the root kernel needs IEEE double precision");

namespace velmora::engine {
namespace {

constexpr double kBase = arith::kLimbBase;
constexpr double kInverseBase = 1.0 / kBase;
// x + kRound - kRound rounds x to an integer (|x| < 2^51).
constexpr double kRound = 6755399441055744.0;

std::vector<double> toBalanced(std::string_view digits) {
  const arith::Limbs limbs = arith::toLimbs(digits);
  return std::vector<double>(limbs.begin(), limbs.end());
}

// The pass is compiled for wide vector units as well, picked at load time by
// an ifunc: glibc provides them, other C libraries (musl) refuse them, and the
// thread sanitizer's runtime is not up yet when the resolvers run
// (VELMORA_NO_CLONES).
#if defined(__x86_64__) && defined(__GLIBC__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(VELMORA_NO_CLONES)
#define VELMORA_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define VELMORA_VECTOR_CLONES
#endif

// Every limb within +-(10^9/2 + 1,900), the lowest one reaching `less` further
// down and `more` further up: the ranges that root_kernel.h works out.
[[maybe_unused]] bool withinRange(const std::vector<double>& limbs, double less, double more) {
  constexpr double kRange = kBase / 2 + 1900;
  for (std::size_t i = 0; i < limbs.size(); ++i) {
    if (limbs[i] < -kRange - (i == 0 ? less : 0) || limbs[i] > kRange + (i == 0 ? more : 0))
      return false;
  }
  return true;
}

// An integer near s / 10^9 (|s| < 2 * 10^12, so the quotient is far below the
// 2^51 that kRound needs); s - carryOf(s) 10^9 is then exact. A limb and the
// limb above each work it out from the same s, so this file is compiled
// without fused multiply-adds: both must round alike.
inline double carryOf(double s) { return (s * kInverseBase + kRound) - kRound; }

// The three step updates, limb by limb:
//   f1' := 1000 f1 - t d1 - t^2 d3
//   d1' := 100 d1 + 200 t d3
//   d3' := 10 d3
// Each limb's sum s_i keeps s_i - q_i 10^9, with q_i = round(s_i / 10^9), and
// takes q_(i-1) from the limb below, worked out again from that limb's inputs
// rather than waited for: no limb depends on another's result. The caller adds
// the terms that touch only the lowest limb. The two top limbs of the inputs
// are zero, so nothing carries out.
VELMORA_VECTOR_CLONES
void stepPass(std::size_t n, double t, const double* __restrict rem,
              const double* __restrict d1, const double* __restrict d3,
              double* __restrict outRem, double* __restrict outD1, double* __restrict outD3) {
  const double t2 = t * t;
  const double t200 = 200 * t;
  const auto sumRem = [=](std::size_t i) { return 1000 * rem[i] - t * d1[i] - t2 * d3[i]; };
  const auto sumD1 = [=](std::size_t i) { return 100 * d1[i] + t200 * d3[i]; };
  const auto sumD3 = [=](std::size_t i) { return 10 * d3[i]; };
  const auto lowPart = [](double s) { return s - carryOf(s) * kBase; };
  outRem[0] = lowPart(sumRem(0));
  outD1[0] = lowPart(sumD1(0));
  outD3[0] = lowPart(sumD3(0));
  for (std::size_t i = 1; i < n; ++i) {
    outRem[i] = lowPart(sumRem(i)) + carryOf(sumRem(i - 1));
    outD1[i] = lowPart(sumD1(i)) + carryOf(sumD1(i - 1));
    outD3[i] = lowPart(sumD3(i)) + carryOf(sumD3(i - 1));
  }
}

}  // namespace

RootKernel::RootKernel(std::string rootDigits, std::string_view remainder, std::string_view d1,
                       std::string_view d3)
    : root_(std::move(rootDigits)),
      rem_(toBalanced(remainder)),
      d1_(toBalanced(d1)),
      d3_(toBalanced(d3)) {
  const std::size_t length = std::max({rem_.size(), d1_.size(), d3_.size()}) + 2;
  rem_.resize(length);
  d1_.resize(length);
  d3_.resize(length);
}

RootKernel RootKernel::continuing(std::string rootDigits, std::string_view remainder) {
  std::string d1;
  std::string d3;
  arith::umnogenie30(rootDigits, d1, d3);
  return RootKernel(std::move(rootDigits), remainder, d1, d3);
}

std::string RootKernel::remainder() const {
  // Settle the balanced limbs into 0..10^9-1, carrying upwards.
  arith::Limbs limbs(rem_.size());
  std::int64_t carry = 0;
  for (std::size_t i = 0; i < rem_.size(); ++i) {
    const std::int64_t v = static_cast<std::int64_t>(rem_[i]) + carry;
    std::int64_t q = v / arith::kLimbBase;
    if (v % arith::kLimbBase < 0) --q;
    limbs[i] = static_cast<std::uint32_t>(v - q * arith::kLimbBase);
    carry = q;
  }
  checkAlways(carry == 0, "the root kernel's remainder within its limbs");
  arith::trim(limbs);
  return arith::toDigits(limbs);
}

void RootKernel::ensureHeadroom() {
  // With the two top limbs zero, a pass neither carries out of the vectors
  // nor loses a limb: the top one comes out zero again.
  const std::size_t second = rem_.size() - 2;
  if (rem_[second] != 0 || d1_[second] != 0 || d3_[second] != 0) {
    rem_.push_back(0);
    d1_.push_back(0);
    d3_.push_back(0);
  }
}

int RootKernel::estimateDigit(std::uint32_t triple) const {
  // The leading limbs of f2, d1 and d3 at one scale, that of the lowest limb
  // kept. The limbs cut off below it add up to less than one unit each (less
  // than half a unit once balanced), so they move f2 - g(t) = 1000 f1 + c -
  // t d1 - t^2 d3 - t^3 by less than 1000 + 9 + 81 = 1,090 units; c and t^3
  // are below 10^-6 units there. The slack allows 10^4.
  // Rounding: f, a and b are each summed from at most five limbs, g(t) from
  // three products, about a dozen roundings on each side; the limbs summed
  // add up to at most three times the value in magnitude, balanced as they
  // are. So f - g(t) comes out within 50 eps (|f| + |g|), eps the precision
  // of long double, and the slack allows 10^4 eps: enough for a long double
  // of 64 bits (x86), of 53 (where it is a double) or of 113.
  // A candidate judged invalid here is therefore invalid; the one returned
  // may still be too high, which the exact pass catches.
  const std::size_t length = rem_.size();
  const std::size_t low = length > 5 ? length - 5 : 0;
  long double f = 0;
  long double a = 0;
  long double b = 0;
  for (std::size_t i = length; i-- > low;) {
    f = f * kBase + rem_[i];
    a = a * kBase + d1_[i];
    b = b * kBase + d3_[i];
  }
  f *= 1000;
  const bool exact = low == 0;
  if (exact) f += triple;
  const long double cutOff = exact ? 0.0L : 1e4L;
  constexpr long double kRoundingSlack = 1e4L * std::numeric_limits<long double>::epsilon();
  for (int t = 9; t > 0; --t) {
    const long double g = t * a + t * t * b + (exact ? t * t * t : 0);
    if (f - g >= -(cutOff + kRoundingSlack * (std::abs(f) + std::abs(g)))) return t;
  }
  return 0;
}

bool RootKernel::tryDigit(int t, std::uint32_t triple) {
  const std::size_t length = rem_.size();
  nextRem_.resize(length);
  nextD1_.resize(length);
  nextD3_.resize(length);
  const double ft = t;
  const double ft2 = ft * ft;
  stepPass(length, ft, rem_.data(), d1_.data(), d3_.data(), nextRem_.data(), nextD1_.data(),
           nextD3_.data());
  nextRem_[0] += static_cast<double>(triple) - ft2 * ft;
  nextD1_[0] += 300 * ft2;
  nextD3_[0] += 30 * ft;

  // A balanced number has the sign of its highest limb that is not zero: the
  // limbs below it add up to less than (10^9/2 + 1,900 + 999) / (10^9 - 1),
  // under 0.51 of one unit of that limb.
  std::size_t top = length;
  while (top > 0 && nextRem_[top - 1] == 0) --top;
  return top == 0 || nextRem_[top - 1] > 0;
}

int RootKernel::step(std::uint32_t triple) {
  assert(triple <= 999);
  int t = estimateDigit(triple);
  assert(t >= 0 && t <= 9);
  while (!tryDigit(t, triple)) {
    // t = 0 always holds while f2 >= 0: the remainder held is within its
    // bound 0 <= f2 <= 3 D^2 + 3 D.
    checkAlways(t > 0, "the root kernel's remainder bound");
    --t;
  }
  rem_.swap(nextRem_);
  d1_.swap(nextD1_);
  d3_.swap(nextD3_);
  assert(withinRange(rem_, 729, 999) && withinRange(d1_, 0, 24'300) && withinRange(d3_, 0, 270));
  root_.push_back(static_cast<char>('0' + t));
  ensureHeadroom();
  return t;
}

}  // namespace velmora::engine
