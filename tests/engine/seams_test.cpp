// The engine with its sizes lowered (run/tuning.h): conversions split into
// many pieces on two threads, products split over two threads and Newton's
// iteration from a single root digit, each against GMP at sizes the default
// tier can afford.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/extraction.h"
#include "bignum/decimal_conversion.h"
#include "newton/newton_root.h"
#include "run/tuning.h"
#include "support/random_digits.h"
#include "split_places.h"

namespace {

namespace engine = velmora::engine;
using velmora::testing::Big;
using velmora::testing::RandomDigits;

const engine::Tuning kLowered{.newtonRootDigits = 1,
                              .multiplyParallelBits = 64,
                              .conversionLeafDigits = 5,
                              .conversionParallelDigits = 12,
                              .fractionLeafDigits = 3};


// The state GMP gives the radicand at `precision` digits after the comma.
void expectGmpState(const std::string& radicand, const engine::RootState& state, std::int64_t precision) {
  std::string digits = radicand;
  std::size_t typed = 0;
  if (const auto comma = radicand.find(','); comma != std::string::npos) {
    typed = radicand.size() - comma - 1;
    digits.erase(comma, 1);
  }
  Big scaled(digits), power, root, rem;
  mpz_ui_pow_ui(power.get(), 10, static_cast<unsigned long>(3 * precision - static_cast<std::int64_t>(typed)));
  mpz_mul(scaled.get(), scaled.get(), power.get());
  mpz_rootrem(root.get(), rem.get(), scaled.get(), 3);
  EXPECT_EQ(state.rootDigits.text(), root.text()) << radicand << " at " << precision;
  EXPECT_EQ(state.remainder.text(), rem.text()) << radicand << " at " << precision;
}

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
    // Twice the digits, less one: the step's power of ten just below the
    // root, the longest step there is; for short roots the quotient's
    // divisor then has fewer bits than the quotient is worked out to.
    const auto held = static_cast<std::int64_t>(run.state.rootDigits.text().size());
    if (held > 1) {
      const engine::RunResult doubled = engine::continueRoot(run.state, precision + held - 1, control);
      ASSERT_TRUE(doubled.done());
      check(doubled.state, precision + held - 1);
    }
    if (HasFailure()) return;
  }
}

// Roots whose digits hold a run of nines or zeros across a place where the
// fraction's conversion splits, ending short of the cut or past it. The root
// of M = floor(c^3 / 1000^j) lies a little below c / 10^j, that of M + 1 a
// little above: by about 10^-2k, c having k digits before its last j, so
// that c's digits are followed by some 2k nines or zeros, and the digits
// after the comma are the fraction's, written from the root of M in binary.
// A piece cut short of its bits whose true digits end in zeros comes out
// one too low, and where the run reaches the cut, so may the last digit.
TEST_F(Seams, RootsWithRunsOfNinesAndZerosAgreeWithGmp) {
  const std::size_t leaf = engine::tuning().fractionLeafDigits;
  for (int i = 0; i < 600; ++i) {
    const std::size_t z = 4 + random_->below(random_->chance(70) ? 60 : 400);  // digits after the comma
    std::vector<std::size_t> places{0, z};
    splitPlaces(0, z, leaf, places);
    const std::size_t place = places[random_->below(places.size())];
    const std::size_t j = place - random_->below(std::min<std::size_t>(place, 8) + 1);
    const std::size_t run = random_->chance(40) ? z - j + random_->below(30) : place - j + 1 + random_->below(60);
    const std::size_t k = run / 2 + 1;
    Big cube(random_->digits(k + j)), power;
    mpz_pow_ui(cube.get(), cube.get(), 3);
    mpz_ui_pow_ui(power.get(), 10, static_cast<unsigned long>(3 * j));
    mpz_fdiv_q(cube.get(), cube.get(), power.get());
    if (random_->chance(50)) mpz_add_ui(cube.get(), cube.get(), 1);
    const std::string radicand = cube.text();

    const auto precision = static_cast<std::int32_t>(z);
    const engine::RunResult result = engine::extract(radicand, precision);
    ASSERT_TRUE(result.done()) << radicand << " at " << precision;
    expectGmpState(radicand, result.state, precision);
    if (HasFailure()) return;
  }
}

// Nothing but nines after the comma, the root's digits nines as far as the
// cut and past it.
TEST_F(Seams, NinesAfterTheCommaAgreeWithGmp) {
  for (const std::size_t nines : {3, 30, 299, 300, 1000}) {
    const std::string text = "0," + std::string(nines, '9');
    for (const std::int32_t precision : {static_cast<std::int32_t>((nines + 2) / 3), static_cast<std::int32_t>(nines),
                                         static_cast<std::int32_t>(nines + 7)}) {
      const engine::RunResult run = engine::extract(text, precision);
      ASSERT_TRUE(run.done()) << text;
      expectGmpState(text, run.state, precision);
    }
  }
}

}  // namespace
