// The digit-string operations against GMP on random operands: value and exact
// result form, with leading zeros on both sides and operands of very different
// lengths, so that every carry, borrow and width rule is reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "arith/digits.h"
#include "arith/limbs.h"
#include "support/random_digits.h"

namespace {

using velmora::testing::Big;
using velmora::testing::RandomDigits;
namespace arith = velmora::arith;

class RandomOperands : public ::testing::Test {
 protected:
  void SetUp() override { random_ = std::make_unique<RandomDigits>(velmora::testing::testSeed("arith")); }
  int rounds() const { return velmora::testing::longTier() ? 3000000 : 20000; }

  // A non-negative digit string, sometimes with leading zeros, sometimes zero.
  std::string operand() {
    std::string s = random_->chance(10) ? "0" : random_->texture(random_->length(300));
    if (random_->chance(25)) s = random_->zeros(1 + random_->below(4)) + s;
    return s;
  }

  std::unique_ptr<RandomDigits> random_;
};

TEST_F(RandomOperands, SummaAndMinus) {
  for (int i = 0; i < rounds(); ++i) {
    const std::string a = operand(), b = operand();
    const Big x(a), y(b);
    const std::size_t width = std::max(a.size(), b.size());
    Big value;

    // a + b, a >= 0: summa's width, one digit more on a carry out.
    std::string s = a;
    arith::summa(s, b);
    mpz_add(value.get(), x.get(), y.get());
    ASSERT_EQ(s, value.padded(width)) << a << " + " << b;

    // -a + b: canonical.
    s = "-" + a;
    arith::summa(s, b);
    mpz_sub(value.get(), y.get(), x.get());
    ASSERT_EQ(s, value.text()) << "-" << a << " + " << b;

    // a - b, a >= 0: canonical.
    s = a;
    arith::minus(s, b);
    mpz_sub(value.get(), x.get(), y.get());
    ASSERT_EQ(s, value.text()) << a << " - " << b;

    // -a - b: "-" and a + b in summa's width.
    s = "-" + a;
    arith::minus(s, b);
    mpz_add(value.get(), x.get(), y.get());
    std::string negated = "-";
    negated += value.padded(width);
    ASSERT_EQ(s, negated) << "-" << a << " - " << b;
  }
}

TEST_F(RandomOperands, UmnogenieAndUmnogenie30) {
  for (int i = 0; i < rounds() / 4; ++i) {
    const std::string x = operand(), y = operand();
    Big value;
    std::string product;
    arith::umnogenie(x, y, product);
    mpz_mul(value.get(), Big(x).get(), Big(y).get());
    ASSERT_EQ(product, value.padded(x.size() + y.size() - 1)) << x << " * " << y;

    std::string d1, d3;
    arith::umnogenie30(x, d1, d3);
    mpz_mul(value.get(), Big(x).get(), Big(x).get());
    mpz_mul_ui(value.get(), value.get(), 300);
    ASSERT_EQ(d1, value.padded(2 * x.size() + 1)) << "300 * " << x << "^2";
    mpz_mul_ui(value.get(), Big(x).get(), 30);
    ASSERT_EQ(d3, value.padded(x.size() + 1)) << "30 * " << x;
  }
}

}  // namespace

namespace {

// Karatsuba's square at every threshold from the smallest (4 limbs) up, so that each
// level of its halving meets odd and even lengths and carries across halves.
TEST_F(RandomOperands, KaratsubaSquareAtEveryThreshold) {
  for (int i = 0; i < 300; ++i) {
    const arith::Limbs a = arith::toLimbs(random_->texture(random_->length(2000)));
    const arith::Limbs schoolbook = arith::multiply(a, a);
    for (const std::size_t threshold : {std::size_t{4}, std::size_t{5}, std::size_t{6}, std::size_t{9},
                                        arith::kKaratsubaSquareLimbs}) {
      ASSERT_EQ(arith::square(a, threshold), schoolbook)
          << arith::toDigits(a) << " at threshold " << threshold;
    }
  }
}

}  // namespace
