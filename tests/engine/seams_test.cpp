// The engine with its sizes lowered (run/tuning.h): conversions split into
// many pieces on two threads, products split over two threads and Newton's
// iteration from a single root digit, each against GMP at sizes the default
// tier can afford.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/extraction.h"
#include "bignum/decimal_conversion.h"
#include "newton/newton_root.h"
#include "run/tuning.h"
#include "support/random_digits.h"

namespace {

namespace engine = velmora::engine;
using velmora::testing::Big;
using velmora::testing::RandomDigits;

const engine::Tuning kLowered{.newtonRootDigits = 1,
                              .multiplyParallelBits = 64,
                              .conversionLeafDigits = 5,
                              .conversionParallelDigits = 12,
                              .fractionLeafDigits = 3};

class Seams : public ::testing::Test {
 protected:
  void SetUp() override { random_ = std::make_unique<RandomDigits>(velmora::testing::testSeed("seams")); }
  std::unique_ptr<RandomDigits> random_;
};

// Both directions of the conversion, at every level of its split, with zeros
// in front of a piece and runs of nines and zeros across piece boundaries.
TEST_F(Seams, ConversionsInPiecesAgreeWithGmp) {
  const engine::TuningScope lowered(&kLowered);  // outside a run: this thread's table
  for (int i = 0; i < 600; ++i) {
    std::string digits = random_->texture(random_->length(random_->chance(80) ? 200 : 3000));
    if (random_->chance(20)) digits = random_->zeros(1 + random_->below(20)) + digits;
    const Big want(digits);
    const mpz_class got = engine::fromDecimal(digits);
    ASSERT_EQ(mpz_cmp(got.get_mpz_t(), want.get()), 0) << digits;
    ASSERT_EQ(engine::toDecimal(got), want.text()) << digits;
    std::string field(digits.size() + random_->below(10), '#');
    engine::writeDecimal(field.data(), field.size(), got);
    ASSERT_EQ(field, want.padded(field.size())) << digits;
  }
}

// Products split in halves on two threads, of either sign, square or not.
TEST_F(Seams, SplitProductsAgreeWithGmp) {
  const engine::TuningScope lowered(&kLowered);
  for (int i = 0; i < 400; ++i) {
    mpz_class a(random_->binaryTexture(3000)), b(random_->binaryTexture(3000));
    if (random_->chance(30)) a = -a;
    if (random_->chance(30)) b = -b;
    const mpz_class& y = random_->chance(20) ? a : b;
    mpz_class got;
    engine::multiply(got, a, y);
    ASSERT_EQ(got, a * y) << a.get_str() << " * " << y.get_str();
  }
}

// Whole runs and continuations, with every seam lowered at once, against
// GMP's root.
TEST_F(Seams, RunsWithEverySeamLoweredAgreeWithGmp) {
  for (int i = 0; i < 150; ++i) {
    const std::string radicand = random_->chance(50) ? random_->digits(random_->length(40))
                                                     : random_->binaryTexture(600);
    const auto precision = static_cast<std::int32_t>(random_->below(400));
    engine::RunControl control;
    control.tuning = &kLowered;
    const engine::RunResult run = engine::extract(radicand, precision, control);
    ASSERT_TRUE(run.done());
    const auto check = [&](const engine::RootState& state, std::int64_t p) {
      Big scaled(radicand), power, root, rem;
      mpz_ui_pow_ui(power.get(), 10, static_cast<unsigned long>(3 * p));
      mpz_mul(scaled.get(), scaled.get(), power.get());
      mpz_rootrem(root.get(), rem.get(), scaled.get(), 3);
      EXPECT_EQ(state.rootDigits.text(), root.text()) << radicand << " at " << p;
      EXPECT_EQ(state.remainder.text(), rem.text()) << radicand << " at " << p;
    };
    check(run.state, precision);
    const std::int64_t higher = precision + 1 + static_cast<std::int64_t>(random_->below(500));
    const engine::RunResult more = engine::continueRoot(run.state, higher, control);
    ASSERT_TRUE(more.done());
    check(more.state, higher);
    if (HasFailure()) return;
  }
}

}  // namespace
