#include "arith/limbs.h"

#include <algorithm>
#include <cassert>

#include "arith/digits.h"

namespace velmora::arith {

void trim(Limbs& v) {
  while (!v.empty() && v.back() == 0) v.pop_back();
}

Limbs toLimbs(std::string_view digits) {
  Limbs v((digits.size() + kLimbDigits - 1) / kLimbDigits);
  // Limb k holds the digits [end - 9(k+1), end - 9k).
  std::size_t end = digits.size();
  for (auto& limb : v) {
    const std::size_t begin = end >= kLimbDigits ? end - kLimbDigits : 0;
    std::uint32_t value = 0;
    for (std::size_t i = begin; i < end; ++i) value = value * 10 + digitValue(digits[i]);
    limb = value;
    end = begin;
  }
  trim(v);
  return v;
}

std::string toDigits(const Limbs& v, std::size_t minWidth) {
  assert(v.empty() || v.back() != 0);
  std::size_t width = 1;
  if (!v.empty()) {
    width = (v.size() - 1) * kLimbDigits;
    for (std::uint32_t top = v.back(); top != 0; top /= 10) ++width;
  }
  width = std::max(width, std::max<std::size_t>(minWidth, 1));
  std::string text(width, '0');
  // Fill from the last character: nine digits a limb, the top one short.
  std::size_t pos = width;
  for (std::uint32_t limb : v) {
    for (int k = 0; k < kLimbDigits && pos > 0; ++k) {
      text[--pos] = static_cast<char>('0' + limb % 10);
      limb /= 10;
    }
  }
  return text;
}

Limbs multiply(const Limbs& a, const Limbs& b) {
  if (a.empty() || b.empty()) return {};
  Limbs w(a.size() + b.size(), 0);
  // w := w + a_i * b, row by row; each row settles its own carries, so no
  // column sum can leave 64 bits.
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::uint64_t ai = a[i];
    if (ai == 0) continue;
    std::uint64_t carry = 0;
    std::size_t j = 0;
    for (; j < b.size(); ++j) {
      const std::uint64_t cur = w[i + j] + ai * b[j] + carry;
      w[i + j] = static_cast<std::uint32_t>(cur % kLimbBase);
      carry = cur / kLimbBase;
    }
    for (std::size_t k = i + j; carry != 0; ++k) {
      const std::uint64_t cur = w[k] + carry;
      w[k] = static_cast<std::uint32_t>(cur % kLimbBase);
      carry = cur / kLimbBase;
    }
  }
  trim(w);
  return w;
}

namespace {

// w := w + v * 10^(9 * shift), w long enough for the sum.
void addShifted(Limbs& w, const Limbs& v, std::size_t shift) {
  std::uint64_t carry = 0;
  std::size_t i = 0;
  for (; i < v.size(); ++i) {
    const std::uint64_t cur = std::uint64_t{w[shift + i]} + v[i] + carry;
    w[shift + i] = static_cast<std::uint32_t>(cur % kLimbBase);
    carry = cur / kLimbBase;
  }
  for (std::size_t k = shift + i; carry != 0; ++k) {
    const std::uint64_t cur = std::uint64_t{w[k]} + carry;
    w[k] = static_cast<std::uint32_t>(cur % kLimbBase);
    carry = cur / kLimbBase;
  }
}

// w := w - v, w >= v.
void subtract(Limbs& w, const Limbs& v) {
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < w.size() && (i < v.size() || borrow != 0); ++i) {
    std::int64_t cur = std::int64_t{w[i]} - (i < v.size() ? v[i] : 0) - borrow;
    borrow = cur < 0;
    w[i] = static_cast<std::uint32_t>(cur + (borrow != 0 ? kLimbBase : 0));
  }
  assert(borrow == 0);
  trim(w);
}

}  // namespace

Limbs square(const Limbs& a, std::size_t threshold) {
  // From 4 limbs on the sum of the halves, ceil(n/2) + 1 limbs at most, is
  // shorter than a, so the halving ends.
  assert(threshold >= 4);
  if (a.size() < threshold) return multiply(a, a);
  // a = a1 B^h + a0:  a^2 = a1^2 B^2h + ((a0 + a1)^2 - a0^2 - a1^2) B^h + a0^2.
  const std::size_t h = a.size() / 2;
  Limbs low(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(h));
  const Limbs high(a.begin() + static_cast<std::ptrdiff_t>(h), a.end());
  trim(low);
  const Limbs low2 = square(low, threshold);
  const Limbs high2 = square(high, threshold);
  Limbs sum(std::max(low.size(), high.size()) + 1, 0);
  addShifted(sum, low, 0);
  addShifted(sum, high, 0);
  trim(sum);
  Limbs middle = square(sum, threshold);
  subtract(middle, low2);
  subtract(middle, high2);
  Limbs w(2 * a.size() + 1, 0);
  addShifted(w, low2, 0);
  addShifted(w, middle, h);
  addShifted(w, high2, 2 * h);
  trim(w);
  return w;
}

void multiplySmall(Limbs& v, std::uint32_t m) {
  assert(m < kLimbBase);
  std::uint64_t carry = 0;
  for (auto& limb : v) {
    const std::uint64_t cur = std::uint64_t{limb} * m + carry;
    limb = static_cast<std::uint32_t>(cur % kLimbBase);
    carry = cur / kLimbBase;
  }
  if (carry != 0) v.push_back(static_cast<std::uint32_t>(carry));
  trim(v);
}

}  // namespace velmora::arith
