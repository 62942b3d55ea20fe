// A long result is checked before it is shown: a fault put into the root, a
// product of its conversion, its digits or its remainder after a Newton run
// ends the run as failed, never as digits, at every size tried.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/extraction.h"
#include "bignum/check.h"
#include "run/tuning.h"
#include "support/random_digits.h"

namespace {

namespace engine = velmora::engine;
using engine::Fault;

// Small pieces, so that even short fractions are split: the faults put into
// a split's product reach only a run that took this table from its control.
const engine::Tuning kSmallPieces{.fractionLeafDigits = 20};

engine::RunControl newton() {
  engine::RunControl c;
  c.method = engine::Method::Newton;
  c.tuning = &kSmallPieces;
  return c;
}

const char* name(Fault f) {
  switch (f) {
    case Fault::RootBits: return "root bits";
    case Fault::ConversionProduct: return "conversion product";
    case Fault::RootDigit: return "root digit";
    case Fault::Remainder: return "remainder";
    case Fault::None: break;
  }
  return "none";
}

// Whether the run, or the reading of its remainder, failed its check.
bool caught(const engine::RunResult& run) {
  if (!run.done()) return run.error == engine::Error::CheckFailed;
  try {
    (void)run.state.remainder.text();
  } catch (const engine::ResultCheckFailed&) {
    return true;
  }
  return false;
}

class ResultCheck : public ::testing::TestWithParam<std::int64_t> {
 protected:
  void TearDown() override { engine::injectedFault() = Fault::None; }
};

TEST_P(ResultCheck, FaultInAFreshRunIsCaught) {
  const std::int64_t digits = GetParam();
  for (const Fault fault : {Fault::RootBits, Fault::ConversionProduct, Fault::RootDigit, Fault::Remainder}) {
    engine::injectedFault() = fault;
    const engine::RunResult run = engine::extract("2", digits, newton());
    EXPECT_TRUE(caught(run)) << name(fault) << " at " << digits << " digits";
    EXPECT_EQ(engine::injectedFault(), Fault::None) << name(fault) << " was never put in";
  }
  // And nothing is caught where nothing was put in.
  const engine::RunResult clean = engine::extract("2", digits, newton());
  EXPECT_FALSE(caught(clean));
}

TEST_P(ResultCheck, FaultInAContinuationIsCaught) {
  const std::int64_t digits = GetParam();
  const engine::RunResult start = engine::extract("3", digits, newton());
  ASSERT_TRUE(start.done());
  (void)start.state.remainder.text();  // read before the fault is put in
  for (const Fault fault : {Fault::RootDigit, Fault::Remainder}) {
    engine::injectedFault() = fault;
    const engine::RunResult more = engine::continueRoot(start.state, 2 * digits, newton());
    EXPECT_TRUE(caught(more)) << name(fault) << " continued from " << digits << " digits";
    EXPECT_EQ(engine::injectedFault(), Fault::None) << name(fault) << " was never put in";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResultCheck, ::testing::Values(60, 1000, 30000, 300000));

TEST(CheckPrimes, DifferBetweenRuns) {
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 8; ++i)
    for (const engine::CheckModulus& p : engine::CheckPrimes::draw().moduli) {
      EXPECT_GT(p.prime(), std::uint64_t{1} << (engine::CheckModulus::kBits - 1));
      EXPECT_LT(p.prime(), std::uint64_t{1} << engine::CheckModulus::kBits);
      seen.insert(p.prime());
    }
  EXPECT_GE(seen.size(), 15u);
}

// The residues the checks rest on, against GMP.
// v, below 2^64, as a word: GMP's get_ui gives 32 bits on Windows.
std::uint64_t word(const mpz_class& v) { return mpz_getlimbn(v.get_mpz_t(), 0); }

TEST(CheckPrimes, ResiduesAgreeWithGmp) {
  const engine::CheckModulus p = engine::CheckPrimes::draw().moduli[0];
  const mpz_class prime(std::to_string(p.prime()));
  for (const char* text : {"0", "7", "18446744073709551615", "123456789012345678901234567890123456789",
                           "99999999999999999999999999999999999999999999999999999999",
                           "1000000000000000000000000000000000000000001",
                           "9081726354091827364509182736450918273645091827364509182736450"}) {
    const mpz_class v(text);
    EXPECT_EQ(p.of(v), word(v % prime)) << text;
    EXPECT_EQ(p.of(-v), word(((-v) % prime + prime) % prime)) << text;
    EXPECT_EQ(p.ofDigits(text, std::string(text).size()), word(v % prime)) << text;
    const engine::CheckPrimes both = engine::CheckPrimes::draw();
    const auto residues = both.ofDigits(text, std::string(text).size());
    for (std::size_t k = 0; k < residues.size(); ++k)
      EXPECT_EQ(residues[k], both.moduli[k].of(v)) << text;
  }
  // Long texts are read in stretches, joined at the end: lengths about where
  // that starts, each with every length of the leading part below a word.
  velmora::testing::RandomDigits random(velmora::testing::testSeed("CheckPrimes.ResiduesAgreeWithGmp"));
  const engine::CheckPrimes both = engine::CheckPrimes::draw();
  for (const std::size_t words : {63u, 64u, 65u, 67u, 1000u}) {
    for (std::size_t head = 0; head < 19; head += 6) {
      std::string text;
      for (std::size_t i = 0; i < 19 * words + head; ++i) text += static_cast<char>('0' + random.below(10));
      if (head == 0) text.replace(0, 40, 40, '9');
      const mpz_class v(text, 10);
      EXPECT_EQ(p.ofDigits(text.data(), text.size()), word(v % prime)) << text.size() << " digits";
      const auto residues = both.ofDigits(text.data(), text.size());
      for (std::size_t k = 0; k < residues.size(); ++k)
        EXPECT_EQ(residues[k], both.moduli[k].of(v)) << text.size() << " digits";
    }
  }
  EXPECT_EQ(p.mul(p.prime() - 1, p.prime() - 1), 1u);
  EXPECT_EQ(p.mul(p.inverse(12345), 12345), 1u);
}

}  // namespace

namespace {

// The long tier: the same faults at ten million digits.
TEST(ResultCheckLong, TenMillionDigits) {
  if (!velmora::testing::longTier()) GTEST_SKIP() << "long tier only (VELMORA_TIER=long)";
  for (const Fault fault : {Fault::RootBits, Fault::ConversionProduct, Fault::RootDigit, Fault::Remainder}) {
    engine::injectedFault() = fault;
    const engine::RunResult run = engine::extract("2", 10000000, newton());
    EXPECT_TRUE(caught(run)) << name(fault);
    EXPECT_EQ(engine::injectedFault(), Fault::None) << name(fault) << " was never put in";
  }
  engine::injectedFault() = Fault::None;
}

}  // namespace
