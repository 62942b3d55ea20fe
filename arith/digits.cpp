#include "arith/digits.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "arith/limbs.h"

namespace velmora::arith {
namespace {

bool isNegative(const std::string& s) { return !s.empty() && s.front() == '-'; }

// An operand that must be a non-negative digit string with at least one digit.
[[maybe_unused]] bool isMagnitude(const std::string& s) { return !s.empty() && !isNegative(s); }

// s := s with every character that is not a digit written as '0'.
void digitsOnly(std::string& s) {
  for (char& c : s)
    if (c < '0' || c > '9') c = '0';
}

// s := s without leading zeros, never dropping its last character.
void dropLeadingZeros(std::string& s) {
  const std::size_t keep = s.size() - stripLeadingZeros(s).size();
  s.erase(0, keep);
}

// Magnitude comparison of two canonical digit strings: a < b.
bool lessThan(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// big := big - small, both canonical, big >= small; the result is canonical.
// Borrows are carried along the walk instead of being settled at once, which
// gives the same digits in one pass.
void subtractInPlace(std::string& big, const std::string& small) {
  int borrow = 0;
  std::size_t i = big.size();
  for (std::size_t k = small.size(); k-- > 0;) {
    int d = (big[--i] - '0') - (small[k] - '0') - borrow;
    borrow = d < 0;
    big[i] = static_cast<char>('0' + d + 10 * borrow);
  }
  while (borrow != 0) {
    int d = (big[--i] - '0') - 1;
    borrow = d < 0;
    big[i] = static_cast<char>('0' + d + 10 * borrow);
  }
  dropLeadingZeros(big);
}

}  // namespace

std::string_view stripLeadingZeros(std::string_view digits) noexcept {
  std::size_t i = 0;
  while (i + 1 < digits.size() && digits[i] == '0') ++i;
  return digits.substr(i);
}

void summa(std::string& a, const std::string& b) {
  if (isNegative(a)) {
    // -|a| + b = b - |a|, worked on a copy of b.
    std::string w = b;
    minus(w, a.substr(1));
    a = std::move(w);
    return;
  }
  // a := a + b in max(la, lb) digits, one more for a final carry.
  const std::size_t la = a.size();
  const std::size_t lb = b.size();
  const std::size_t width = std::max(la, lb);
  std::string w(width + 1, '0');
  int carry = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const int s = carry + (i < la ? digitValue(a[la - 1 - i]) : 0) +
                  (i < lb ? digitValue(b[lb - 1 - i]) : 0);
    w[width - i] = static_cast<char>('0' + s % 10);
    carry = s / 10;
  }
  if (carry != 0)
    w[0] = '1';
  else
    w.erase(0, 1);
  a = std::move(w);
}

void minus(std::string& a, const std::string& b) {
  assert(isMagnitude(b));
  if (isNegative(a)) {
    // -|a| - b = -(|a| + b), in summa's width.
    a.erase(0, 1);
    summa(a, b);
    a.insert(a.begin(), '-');
    return;
  }
  std::string w = b;
  digitsOnly(a);
  digitsOnly(w);
  if (a.empty()) a.assign(1, '0');
  if (w.empty()) w.assign(1, '0');
  dropLeadingZeros(a);
  dropLeadingZeros(w);
  if (!lessThan(a, w)) {
    subtractInPlace(a, w);
  } else {
    subtractInPlace(w, a);
    a = "-" + w;
  }
}

void umnogenie(const std::string& x, const std::string& y, std::string& product) {
  assert(isMagnitude(x) && isMagnitude(y));
  // The long multiplication adds its partial products with summa, which never
  // shortens: the product keeps at least lx + ly - 1 digits.
  const std::size_t width = x.size() + y.size() - 1;
  const Limbs a = toLimbs(x);
  product = toDigits(&x == &y || x == y ? square(a) : multiply(a, toLimbs(y)), width);
}

void umnogenie30(const std::string& d, std::string& d1, std::string& d3) {
  assert(isMagnitude(d));
  // d1 := 300 d^2: the square in umnogenie's width, tripled by two summa calls
  // (which keep that width unless the value outgrows it), then shifted twice.
  const Limbs root = toLimbs(d);
  Limbs rootSquared = square(root);
  multiplySmall(rootSquared, 3);
  std::string factor1 = toDigits(rootSquared, 2 * d.size() - 1);
  factor1 += "00";
  // d3 := 30 d, the same way from d's own width.
  Limbs triple = root;
  multiplySmall(triple, 3);
  std::string factor3 = toDigits(triple, d.size());
  factor3 += '0';
  d1 = std::move(factor1);
  d3 = std::move(factor3);
}

}  // namespace velmora::arith
