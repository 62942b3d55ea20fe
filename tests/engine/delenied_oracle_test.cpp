// The fast delenied against the step's trial-and-correction reference, on
// random root digits and random f2: digit and remainder text must be identical.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "arith/digits.h"
#include "support/random_digits.h"
#include "delenied_reference.h"
#include "digits/digit_step.h"

namespace {

using velmora::testing::Big;
using velmora::testing::RandomDigits;
namespace arith = velmora::arith;
namespace engine = velmora::engine;

class DeleniedOracle : public ::testing::Test {
 protected:
  void SetUp() override { random_ = std::make_unique<RandomDigits>(velmora::testing::testSeed("delenied")); }
  int rounds() const { return velmora::testing::longTier() ? 2000000 : 20000; }

  // Root digits: mostly a real root's digits, sometimes all zeros (as after a
  // continuation from the start-up state) or with zeros in front.
  std::string rootDigits() {
    if (random_->chance(8)) return random_->zeros(1 + random_->below(3));
    std::string d = random_->texture(random_->length(random_->chance(10) ? 400 : 40));
    if (random_->chance(5)) d = "0" + d;
    return d;
  }

  // A random value below `bound` (> 0), as canonical text.
  std::string below(const Big& bound) {
    Big v;
    mpz_urandomm(v.get(), state_.get(), bound.get());
    return v.text();
  }

  // f2 of the kinds the step meets or must survive:
  // a proper remainder (at most 3d^2 + 3d) with three digits brought down;
  // t d1 plus less than t^2 d3 + t^3, so that the trial digit t overshoots and
  //   the partial remainder goes far below zero;
  // t d1 + t^2 d3 + t^3 itself, or one more or one less: the digit's edge,
  //   where the new remainder is 0 and an estimate from leading digits alone
  //   cannot tell t from t - 1;
  // any digit string at all, with zeros in front and beyond ten times d1.
  std::string f2For(const std::string& d, const std::string& d1, const std::string& d3) {
    const Big root(d), factor1(d1), factor3(d3);
    const int kind = static_cast<int>(random_->below(4));
    if (kind == 0) {
      Big bound;
      mpz_mul(bound.get(), root.get(), root.get());
      mpz_add(bound.get(), bound.get(), root.get());
      mpz_mul_ui(bound.get(), bound.get(), 3);
      mpz_add_ui(bound.get(), bound.get(), 1);  // 0 <= remainder <= 3d^2 + 3d
      return below(bound) + std::to_string(random_->below(10)) +
             std::to_string(random_->below(10)) + std::to_string(random_->below(10));
    }
    if (kind == 1 && mpz_sgn(factor1.get()) > 0) {
      const unsigned long t = 1 + random_->below(9);
      Big f2, slack;
      mpz_mul_ui(slack.get(), factor3.get(), t * t);
      mpz_add_ui(slack.get(), slack.get(), t * t * t);
      mpz_urandomm(f2.get(), state_.get(), slack.get());
      mpz_addmul_ui(f2.get(), factor1.get(), t);
      return f2.text();
    }
    if (kind == 2) {
      const unsigned long t = random_->below(10);
      Big f2;
      mpz_set_ui(f2.get(), t * t * t);
      mpz_addmul_ui(f2.get(), factor1.get(), t);
      mpz_addmul_ui(f2.get(), factor3.get(), t * t);
      const int delta = static_cast<int>(random_->below(3)) - 1;
      if (delta > 0) mpz_add_ui(f2.get(), f2.get(), 1);
      if (delta < 0 && mpz_sgn(f2.get()) > 0) mpz_sub_ui(f2.get(), f2.get(), 1);
      return f2.text();
    }
    std::string f2 = random_->texture(random_->length(d1.size() + 3));
    if (random_->chance(20)) f2 = random_->zeros(1 + random_->below(3)) + f2;
    return f2;
  }

  std::unique_ptr<RandomDigits> random_;
  struct GmpRandom {
    GmpRandom() { gmp_randinit_default(s); }
    ~GmpRandom() { gmp_randclear(s); }
    gmp_randstate_t& get() { return s; }
    gmp_randstate_t s;
  } state_;
};

// f2 - t d1 - t^2 d3 for the trial digit t = min(9, f2 div d1), roughly.
double partialRemainderAtTrialDigit(const std::string& f2, const std::string& d1, const std::string& d3) {
  const Big x(f2), factor1(d1), factor3(d3);
  Big t, partial;
  unsigned long trial = 9;
  if (mpz_sgn(factor1.get()) > 0) {
    mpz_fdiv_q(t.get(), x.get(), factor1.get());
    if (mpz_cmp_ui(t.get(), 9) < 0) trial = mpz_get_ui(t.get());
  }
  mpz_set(partial.get(), x.get());
  mpz_submul_ui(partial.get(), factor1.get(), trial);
  mpz_submul_ui(partial.get(), factor3.get(), trial * trial);
  return mpz_get_d(partial.get());
}

TEST_F(DeleniedOracle, SameDigitAndRemainderAsTrialAndCorrection) {
  gmp_randseed_ui(state_.get(), static_cast<unsigned long>(random_->below(std::uint64_t{1} << 62)));
  int overshoots = 0;
  for (int i = 0; i < rounds(); ++i) {
    const std::string d = rootDigits();
    std::string d1, d3;
    arith::umnogenie30(d, d1, d3);
    const std::string f2 = f2For(d, d1, d3);

    std::string expectedDigit, expectedRemainder;
    velmora::testing::deleniedByTrialAndCorrection(f2, d1, expectedDigit, expectedRemainder, d3);
    std::string digit = "stale", remainder = random_->digits(1 + random_->below(30));
    engine::delenied(f2, d1, digit, remainder, d3);

    ASSERT_EQ(digit, expectedDigit) << "f2 " << f2 << " d1 " << d1 << " d3 " << d3;
    ASSERT_EQ(remainder, expectedRemainder) << "f2 " << f2 << " d1 " << d1 << " d3 " << d3;
    // Overshoots whose partial remainder lies beyond 32 bits below zero are
    // what a machine-word shortcut gets wrong: make sure the run met many.
    if (partialRemainderAtTrialDigit(f2, d1, d3) < -4294967296.0) ++overshoots;
  }
  EXPECT_GT(overshoots, rounds() / 20);
}

}  // namespace
