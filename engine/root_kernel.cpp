#include "engine/root_kernel.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "arith/digits.h"

namespace velmora::engine {

using arith::kLimbBase;
using arith::Limbs;

RootKernel::RootKernel(std::string rootDigits, std::string_view remainder, std::string_view d1,
                       std::string_view d3)
    : root_(std::move(rootDigits)),
      rem_(arith::toLimbs(remainder)),
      d1_(arith::toLimbs(d1)),
      d3_(arith::toLimbs(d3)) {
  const std::size_t length = std::max({rem_.size(), d1_.size(), d3_.size()}) + 1;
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
  Limbs value = rem_;
  arith::trim(value);
  return arith::toDigits(value);
}

void RootKernel::ensureHeadroom() {
  // With the top limbs zero, f2 = 1000 f1 + c and the next d1 and d3 fit in
  // the same length.
  const std::size_t top = rem_.size() - 1;
  if (rem_[top] != 0 || d1_[top] != 0 || d3_[top] != 0) {
    rem_.push_back(0);
    d1_.push_back(0);
    d3_.push_back(0);
  }
}

int RootKernel::estimateDigit(std::uint32_t triple) const {
  // The leading limbs of f2, d1 and d3 at one scale. Cut-off lower limbs move
  // f2 - g(t) by less than 1100 units of that scale, and rounding by far less
  // than the relative slack, so a candidate judged invalid here is invalid;
  // the one returned may still be one too high, which the exact pass catches.
  const std::size_t length = rem_.size();
  const std::size_t low = length > 4 ? length - 4 : 0;
  long double f = 0;
  long double a = 0;
  long double b = 0;
  for (std::size_t i = length; i-- > low;) {
    f = f * kLimbBase + rem_[i];
    a = a * kLimbBase + d1_[i];
    b = b * kLimbBase + d3_[i];
  }
  f *= 1000;
  const bool exact = low == 0;
  if (exact) f += triple;
  const long double cutOff = exact ? 0.0L : 1e4L;
  for (int t = 9; t > 0; --t) {
    const long double g = t * a + t * t * b + (exact ? t * t * t : 0);
    if (f - g >= -(cutOff + 1e-15L * (f + g))) return t;
  }
  return 0;
}

bool RootKernel::tryDigit(int t, std::uint32_t triple) {
  // One pass from the lowest limb up, three independent carry chains:
  //   f1' := 1000 f1 + c - t d1 - t^2 d3 - t^3    (false when negative)
  //   d1' := 100 d1 + 200 t d3 + 300 t^2
  //   d3' := 10 d3 + 30 t
  // The remainder's running sum lies in (-91 B, 1001 B); a bias of 100 B keeps
  // its division unsigned.
  constexpr std::int64_t kBias = 100LL * kLimbBase;
  const std::size_t length = rem_.size();
  nextRem_.resize(length);
  nextD1_.resize(length);
  nextD3_.resize(length);
  const std::int64_t t1 = t;
  const std::int64_t t2 = t1 * t1;
  const std::uint64_t twoHundredT = 200ULL * static_cast<std::uint64_t>(t);
  std::int64_t carry = static_cast<std::int64_t>(triple) - t2 * t1;
  std::uint64_t carry1 = 300ULL * static_cast<std::uint64_t>(t2);
  std::uint64_t carry3 = 30ULL * static_cast<std::uint64_t>(t);
  const std::uint32_t* rem = rem_.data();
  const std::uint32_t* d1 = d1_.data();
  const std::uint32_t* d3 = d3_.data();
  std::uint32_t* outRem = nextRem_.data();
  std::uint32_t* outD1 = nextD1_.data();
  std::uint32_t* outD3 = nextD3_.data();
  for (std::size_t i = 0; i < length; ++i) {
    const std::int64_t s = 1000 * static_cast<std::int64_t>(rem[i]) + carry -
                           t1 * static_cast<std::int64_t>(d1[i]) -
                           t2 * static_cast<std::int64_t>(d3[i]);
    const std::uint64_t u = static_cast<std::uint64_t>(s + kBias);
    outRem[i] = static_cast<std::uint32_t>(u % kLimbBase);
    carry = static_cast<std::int64_t>(u / kLimbBase) - 100;

    const std::uint64_t s1 = 100ULL * d1[i] + twoHundredT * d3[i] + carry1;
    outD1[i] = static_cast<std::uint32_t>(s1 % kLimbBase);
    carry1 = s1 / kLimbBase;

    const std::uint64_t s3 = 10ULL * d3[i] + carry3;
    outD3[i] = static_cast<std::uint32_t>(s3 % kLimbBase);
    carry3 = s3 / kLimbBase;
  }
  assert(carry1 == 0 && carry3 == 0);
  return carry == 0;
}

int RootKernel::step(std::uint32_t triple) {
  int t = estimateDigit(triple);
  while (!tryDigit(t, triple)) --t;  // t = 0 always holds: f2 >= 0
  rem_.swap(nextRem_);
  d1_.swap(nextD1_);
  d3_.swap(nextD3_);
  root_.push_back(static_cast<char>('0' + t));
  ensureHeadroom();
  return t;
}

}  // namespace velmora::engine
