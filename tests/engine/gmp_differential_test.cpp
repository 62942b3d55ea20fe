// Whole extraction runs against GMP's exact integer cube root: for random
// radicand texts and precisions, the root digits are floor(cbrt(S)) of the
// scaled radicand S = radicand * 1000^r and the remainder is S minus their
// cube. A continuation to a higher precision must leave exactly the state of
// a fresh run at that precision.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/random_digits.h"
#include "engine/extraction.h"
#include "engine/radicand.h"
#include "newton/newton_root.h"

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

  Radicand radicand() {
    if (random_->chance(25)) return nearCube();
    if (random_->chance(15)) return binaryTextured();
    return anyRadicand();
  }

  // A value whose binary digits run in long strings of ones and zeros, or a
  // power of two or its neighbour, with a separator before a whole number of
  // its last triples, so that the scaled radicand is that value itself.
  Radicand binaryTextured() {
    const std::string digits = random_->binaryTexture(random_->chance(50) ? 200 : 2000);
    const std::size_t triples = random_->below(digits.size() / 3 + 1);
    const std::size_t integerDigits = digits.size() - 3 * triples;
    std::string text = digits.substr(0, integerDigits);
    if (triples > 0) text += ',';
    text.append(digits, integerDigits);
    return {text, digits, static_cast<std::int64_t>(3 * triples)};
  }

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
    s.display = engine::resultText(s.rootDigits.text(), r);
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

engine::RunControl path(engine::Method method) {
  engine::RunControl control;
  control.method = method;
  return control;
}

const char* pathName(engine::Method method) {
  switch (method) {
    case engine::Method::Digits: return "digits";
    case engine::Method::Newton: return "Newton";
    case engine::Method::Automatic: break;
  }
  return "automatic";
}

// Every radicand on both paths: each must give GMP's state.
TEST_F(GmpDifferential, ExtractionIsFloorOfCubeRoot) {
  for (int i = 0; i < rounds(); ++i) {
    const Radicand x = radicand();
    const std::int32_t p = precision();
    const engine::RootState want = expected(x, p);
    for (const engine::Method method : {engine::Method::Digits, engine::Method::Newton}) {
      const engine::RunResult run = engine::extract(x.text, p, path(method));
      const std::string what =
          "radicand '" + x.text + "' precision " + std::to_string(p) + " on the " + pathName(method) + " path";
      ASSERT_TRUE(run.done()) << what << ": " << engine::errorText(run.error);
      expectSameState(run.state, want, what);
    }
    if (HasFailure()) return;
  }
}

// A continuation on either path, from a state made on either path, must leave
// the state of a fresh run at the higher precision.
TEST_F(GmpDifferential, ContinuationEqualsFreshRun) {
  const engine::Method methods[] = {engine::Method::Digits, engine::Method::Newton};
  for (int i = 0; i < rounds() / 2; ++i) {
    const Radicand x = radicand();
    const std::int32_t p = precision();
    const engine::Method first = methods[random_->below(2)];
    const engine::Method then = methods[random_->below(2)];
    const engine::RunResult start = engine::extract(x.text, p, path(first));
    ASSERT_TRUE(start.done()) << x.text << ": " << engine::errorText(start.error);
    if (start.state == engine::RootState{}) continue;  // the zero radicand goes on as from start-up
    const std::int64_t higher =
        start.state.fractionDigits + 1 + static_cast<std::int64_t>(random_->below(random_->chance(50) ? 5 : 150));
    const engine::RunResult continued = engine::continueRoot(start.state, higher, path(then));
    const std::string what = "radicand '" + x.text + "' from precision " + std::to_string(p) + " (" +
                             pathName(first) + ") to " + std::to_string(higher) + " (" + pathName(then) + ")";
    ASSERT_TRUE(continued.done()) << what << ": " << engine::errorText(continued.error);
    expectSameState(continued.state, expected(x, static_cast<std::int32_t>(higher)), what);
    if (HasFailure()) return;
  }
}

// Raising the precision to about twice the digits held: the step's new
// digits then fill a power of ten as large as the root held, and the
// estimate's correction (about Q^2 / (root 10^k) for the quotient Q) comes
// near a whole unit, where the new root's last digit is decided. Ordinary
// radicands are decided from the quotient's fraction; exact cubes, whose
// remainder is 0, by the remainder's terms. Each state against GMP's.
TEST_F(GmpDifferential, DoublingContinuations) {
  const long fromFraction = engine::continuationsDecidedFromFraction();
  for (int i = 0; i < (long_ ? 400 : 40); ++i) {
    Radicand x = radicand();
    if (i % 8 == 7) {
      Big cube(random_->digits(1 + random_->below(40)));
      mpz_pow_ui(cube.get(), cube.get(), 3);
      x = Radicand{cube.text(), cube.text(), 0};
    }
    const auto p = static_cast<std::int32_t>(60 + random_->below(long_ ? 20000 : 2500));
    const engine::RunResult start = engine::extract(x.text, p, path(engine::Method::Newton));
    ASSERT_TRUE(start.done()) << x.text << ": " << engine::errorText(start.error);
    if (start.state == engine::RootState{}) continue;
    const auto held = static_cast<std::int64_t>(start.state.rootDigits.text().size());
    // 10^k just at or below the root held: past it, the step would not reach.
    const std::int64_t higher = start.state.fractionDigits + held - 1 - static_cast<std::int64_t>(random_->below(2));
    const engine::RunResult continued = engine::continueRoot(start.state, higher, path(engine::Method::Newton));
    const std::string what = "radicand '" + x.text + "' from precision " + std::to_string(p) + " to " +
                             std::to_string(higher);
    ASSERT_TRUE(continued.done()) << what << ": " << engine::errorText(continued.error);
    expectSameState(continued.state, expected(x, static_cast<std::int32_t>(higher)), what);
    if (HasFailure()) return;
  }
  EXPECT_GT(engine::continuationsDecidedFromFraction(), fromFraction + (long_ ? 200 : 20))
      << "the ordinary radicands' steps were not told from the fraction";
}

// Thousands of digits, on the path the engine picks: just below, at and above
// the crossover, where every carry and every estimate from leading digits has
// the most room to go wrong. The long tier reaches a million digits.
TEST_F(GmpDifferential, LongRuns) {
  const std::int64_t crossover = engine::kNewtonRootDigits;
  std::vector<std::int32_t> precisions;
  for (const std::int64_t around : {crossover - 2, crossover - 1, crossover, crossover + 1})
    precisions.push_back(static_cast<std::int32_t>(around - 1));  // the root of 2 has one integer digit
  for (int i = 0; i < (long_ ? 200 : 6); ++i)
    precisions.push_back(static_cast<std::int32_t>(1000 + random_->below(long_ ? 30000 : 8000)));
  if (long_) precisions.insert(precisions.end(), {100000, 300000, 1000000});
  for (const std::int32_t p : precisions) {
    const Radicand x = p < 2 * crossover ? Radicand{"2", "2", 0} : radicand();
    const engine::RunResult run = engine::extract(x.text, p);
    const std::string what = "radicand '" + x.text + "' precision " + std::to_string(p);
    ASSERT_TRUE(run.done()) << what << ": " << engine::errorText(run.error);
    expectSameState(run.state, expected(x, p), what);
    if (HasFailure()) return;
  }
}

// Where an iteration is classically off by one: exact cubes of thousands of
// digits and their neighbours, and long integer parts with no digit after the
// comma.
TEST_F(GmpDifferential, LongCubesAndIntegers) {
  for (int i = 0; i < (long_ ? 300 : 12); ++i) {
    Big cube(random_->texture(500 + random_->below(long_ ? 20000 : 3000)));
    mpz_pow_ui(cube.get(), cube.get(), 3);
    const int offset = static_cast<int>(random_->below(3)) - 1;  // n^3 - 1, n^3, n^3 + 1
    if (offset < 0) mpz_sub_ui(cube.get(), cube.get(), 1);
    if (offset > 0) mpz_add_ui(cube.get(), cube.get(), 1);
    const std::string digits = random_->chance(50) ? cube.text() : random_->digits(1500 + random_->below(9000));
    const Radicand x{digits, digits, 0};
    for (const engine::Method method : {engine::Method::Digits, engine::Method::Newton}) {
      const engine::RunResult run = engine::extract(x.text, 0, path(method));
      const std::string what = std::to_string(digits.size()) + "-digit radicand, offset " +
                               std::to_string(offset) + ", on the " + pathName(method) + " path";
      ASSERT_TRUE(run.done()) << what << ": " << engine::errorText(run.error);
      expectSameState(run.state, expected(x, 0), what);
    }
    if (HasFailure()) return;
  }
}

// The digit path seeds a continuation with the square of all root digits so
// far; from 32 limbs (288 digits) on that square is Karatsuba's, halved again
// at 64, 128, ... limbs. Continuations from states of 280 to 5,000 digits
// reach it, that of a 1,000-digit state among them, and crossings of the
// crossover in both directions.
TEST_F(GmpDifferential, ContinuationsFromLongStates) {
  std::vector<std::int32_t> from{279, 286, 287, 288, 575, 576, 999, 1000, 4999};
  for (int i = 0; i < (long_ ? 100 : 4); ++i) from.push_back(static_cast<std::int32_t>(280 + random_->below(4720)));
  for (const std::int32_t p : from) {
    const Radicand x = radicand();
    const engine::RunResult start = engine::extract(x.text, p, path(engine::Method::Digits));
    ASSERT_TRUE(start.done()) << engine::errorText(start.error);
    if (start.state == engine::RootState{}) continue;  // the zero radicand goes on as from start-up
    for (const engine::Method method : {engine::Method::Digits, engine::Method::Automatic}) {
      const std::int64_t higher = start.state.fractionDigits + 1 + static_cast<std::int64_t>(random_->below(3000));
      const engine::RunResult continued = engine::continueRoot(start.state, higher, path(method));
      const std::string what = "radicand '" + x.text + "' from precision " + std::to_string(p) + " to " +
                               std::to_string(higher) + " on the " + pathName(method) + " path";
      ASSERT_TRUE(continued.done()) << what << ": " << engine::errorText(continued.error);
      expectSameState(continued.state, expected(x, static_cast<std::int32_t>(higher)), what);
    }
    if (HasFailure()) return;
  }
}

}  // namespace
