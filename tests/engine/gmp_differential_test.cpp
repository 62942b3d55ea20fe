// Whole extraction runs against GMP's exact integer cube root: for random
// radicand texts and precisions, the root digits are floor(cbrt(S)) of the
// scaled radicand S = radicand * 1000^r and the remainder is S minus their
// cube. A continuation to a higher precision must leave exactly the state of
// a fresh run at that precision.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/random_digits.h"
#include "engine/extraction.h"
#include "engine/radicand.h"

namespace {

using velmora::testing::Big;
using velmora::testing::RandomDigits;
namespace engine = velmora::engine;

// A radicand as typed, and what it stands for.
struct Radicand {
  std::string text;
  std::string digits;             // integer and fraction digits, separator left out
  std::int64_t fractionTyped = 0; // m: digits after the separator
};

class GmpDifferential : public ::testing::Test {
 protected:
  void SetUp() override { random_ = std::make_unique<RandomDigits>(velmora::testing::testSeed("extraction")); }
  bool long_ = velmora::testing::longTier();
  int rounds() const { return long_ ? 500000 : 3000; }
  std::int32_t precision() {
    if (random_->chance(5)) return -static_cast<std::int32_t>(random_->below(5));
    return static_cast<std::int32_t>(random_->below(random_->chance(60) ? 25 : (long_ ? 700 : 300)));
  }

  std::string digitRun(std::size_t max) {
    const std::size_t n = random_->below(max + 1);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + random_->below(10));
    return s;
  }

  Radicand radicand() { return random_->chance(25) ? nearCube() : anyRadicand(); }

  // A cube N^3, or one less or one more, with a separator before a whole
  // number of its last triples: remainders of 0 and of their largest value,
  // where a digit is hardest to tell from its neighbour.
  Radicand nearCube() {
    const std::string n = random_->texture(random_->length(random_->chance(50) ? 12 : 60));
    Big cube(n);
    mpz_pow_ui(cube.get(), cube.get(), 3);
    if (random_->chance(30)) {
      mpz_sub_ui(cube.get(), cube.get(), 1);
    } else if (random_->chance(30)) {
      mpz_add_ui(cube.get(), cube.get(), 1);
    }
    std::string digits = cube.text();
    if (digits == "0") digits = "1";
    const std::size_t triples = random_->below(digits.size() / 3 + 1);
    const std::size_t integerDigits = digits.size() - 3 * triples;
    std::string text = digits.substr(0, integerDigits);
    if (triples > 0) text += ',';
    text.append(digits, integerDigits);
    return {text, digits, static_cast<std::int64_t>(3 * triples)};
  }

  Radicand anyRadicand() {
    for (;;) {
      std::string integer = digitRun(random_->chance(70) ? 4 : 40);
      std::string fraction = digitRun(random_->chance(60) ? 4 : 40);
      if (random_->chance(25)) integer = random_->zeros(1 + random_->below(5)) + integer;
      if (random_->chance(25)) fraction = random_->zeros(1 + random_->below(12)) + fraction;
      if (integer.empty() && fraction.empty()) continue;
      static const char* const separators[] = {",", ".", "\xd1\x8e"};  // the last is the letter "ю"
      std::string text = integer;
      if (!fraction.empty() || random_->chance(20)) text += separators[random_->below(3)] + fraction;
      if (random_->chance(10)) text = "+" + text;
      if (random_->chance(10)) text = std::string(1 + random_->below(3), ' ') + text + std::string(random_->below(3), ' ');
      return {text, integer + fraction, static_cast<std::int64_t>(fraction.size())};
    }
  }

  // The state a run must leave: computed from the radicand's value with GMP.
  engine::RootState expected(const Radicand& x, std::int32_t p) {
    const std::int64_t r = std::max<std::int64_t>({(x.fractionTyped + 2) / 3, p, 0});
    Big scaled(x.digits), power, root, remainder;
    mpz_ui_pow_ui(power.get(), 10, static_cast<unsigned long>(3 * r - x.fractionTyped));
    mpz_mul(scaled.get(), scaled.get(), power.get());
    if (mpz_sgn(scaled.get()) == 0) return {};  // the zero radicand
    mpz_rootrem(root.get(), remainder.get(), scaled.get(), 3);
    engine::RootState s;
    s.rootDigits = root.text();
    s.remainder = remainder.text();
    s.fractionDigits = r;
    s.display = engine::resultText(s.rootDigits, r);
    return s;
  }

  std::unique_ptr<RandomDigits> random_;
};

void expectSameState(const engine::RootState& got, const engine::RootState& want, const std::string& what) {
  EXPECT_EQ(got.rootDigits, want.rootDigits) << what;
  EXPECT_EQ(got.remainder, want.remainder) << what;
  EXPECT_EQ(got.fractionDigits, want.fractionDigits) << what;
  EXPECT_EQ(got.display, want.display) << what;
}

TEST_F(GmpDifferential, ExtractionIsFloorOfCubeRoot) {
  for (int i = 0; i < rounds(); ++i) {
    const Radicand x = radicand();
    const std::int32_t p = precision();
    const engine::RunResult run = engine::extract(x.text, p);
    const std::string what = "radicand '" + x.text + "' precision " + std::to_string(p);
    ASSERT_TRUE(run.done()) << what << ": " << run.error;
    expectSameState(run.state, expected(x, p), what);
    if (HasFailure()) return;
  }
}

TEST_F(GmpDifferential, ContinuationEqualsFreshRun) {
  for (int i = 0; i < rounds() / 2; ++i) {
    const Radicand x = radicand();
    const std::int32_t p = precision();
    const engine::RunResult first = engine::extract(x.text, p);
    ASSERT_TRUE(first.done()) << x.text << ": " << first.error;
    if (first.state == engine::RootState{}) continue;  // the zero radicand goes on as from start-up
    const std::int64_t higher =
        first.state.fractionDigits + 1 + static_cast<std::int64_t>(random_->below(random_->chance(50) ? 5 : 150));
    const engine::RunResult continued = engine::continueRoot(first.state, higher);
    const engine::RunResult fresh = engine::extract(x.text, static_cast<std::int32_t>(higher));
    const std::string what = "radicand '" + x.text + "' from precision " + std::to_string(p) + " to " +
                             std::to_string(higher);
    ASSERT_TRUE(continued.done()) << what << ": " << continued.error;
    ASSERT_TRUE(fresh.done()) << what << ": " << fresh.error;
    EXPECT_EQ(continued.state, fresh.state) << what;
    expectSameState(continued.state, expected(x, static_cast<std::int32_t>(higher)), what);
    if (HasFailure()) return;
  }
}

// Thousands of digits: long digit strings, where every carry and every
// estimate from leading digits has the most room to go wrong.
TEST_F(GmpDifferential, LongRuns) {
  const int runs = long_ ? 200 : 4;
  for (int i = 0; i < runs; ++i) {
    const Radicand x = radicand();
    const auto p = static_cast<std::int32_t>(1000 + random_->below(long_ ? 30000 : 4000));
    const engine::RunResult run = engine::extract(x.text, p);
    const std::string what = "radicand '" + x.text + "' precision " + std::to_string(p);
    ASSERT_TRUE(run.done()) << what << ": " << run.error;
    expectSameState(run.state, expected(x, p), what);
    if (HasFailure()) return;
  }
}

}  // namespace
