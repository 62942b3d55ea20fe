// The digit-by-digit cube root, one root digit per triple of radicand digits.
//
// With d the root digits so far, f1 their remainder, d1 = 300 d^2, d3 = 30 d,
// each triple c brings one digit t:
//   f2  = 1000 f1 + c
//   t   = the largest digit with f2 - t d1 - t^2 d3 - t^3 >= 0
//   f1 := f2 - t d1 - t^2 d3 - t^3
//   d1 := 100 d1 + 200 t d3 + 300 t^2      (= 300 (10d + t)^2)
//   d3 := 10 d3 + 30 t                     (= 30 (10d + t))
// The factors follow from those of the digit before, so a digit costs one
// linear pass instead of a fresh square of all root digits.
//
// Working form: f1, d1 and d3 are held nine decimal digits to a limb, each limb
// an integer stored in a double, least significant first; the value is the sum
// of limb * 10^(9i). Limbs are balanced and need not be settled:
// - a limb read from a digit string lies in [0, 10^9);
// - after a pass every limb lies within +-(10^9/2 + 1,900): its own part
//   within +-10^9/2, plus the carry of the limb below, at most 1000 + 9 + 81
//   = 1,090 for f1, 100 + 200 * 9 = 1,900 for d1 and 10 for d3 (about half
//   that once the limbs below were balanced too);
// - except the lowest limbs, which take the terms of t alone after the pass:
//   d1 up to 300 t^2 = 24,300 more, d3 up to 30 t = 270 more, and f1 from
//   t^3 = 729 less to the triple, 999, more.
// So every sum in a pass lies below 1,900 * 10^9 < 2 * 10^12, far below 2^53,
// and each product and sum is exact. With no carry to wait for, every limb of
// a pass is independent of its neighbours, and the compiler can run the pass
// on vector registers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::engine {

class RootKernel {
 public:
  // Starts from root digits with their remainder and step factors, all given
  // as digit strings (leading zeros taken by value).
  RootKernel(std::string rootDigits, std::string_view remainder, std::string_view d1,
             std::string_view d3);

  // Starts from stored root digits and remainder; the step factors are formed
  // by umnogenie30.
  static RootKernel continuing(std::string rootDigits, std::string_view remainder);

  // Brings down the triple (0..999) and returns the next root digit, which is
  // also appended to the root digits.
  int step(std::uint32_t triple);

  std::string takeRootDigits() { return std::move(root_); }
  // The remainder in canonical form.
  std::string remainder() const;

 private:
  using Limbs = std::vector<double>;

  int estimateDigit(std::uint32_t triple) const;
  bool tryDigit(int t, std::uint32_t triple);
  void ensureHeadroom();

  std::string root_;
  // f1, d1 and d3 share one length, and their two top limbs stay zero, so a
  // pass never carries out of the vectors.
  Limbs rem_, d1_, d3_;
  Limbs nextRem_, nextD1_, nextD3_;
};

}  // namespace velmora::engine
