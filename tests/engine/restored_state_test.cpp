// A root state rebuilt from the radicand text, the root digits and the count
// of digits after the comma: the same state as the run that made it, the
// remainder worked out only when read.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/errors.h"
#include "engine/extraction.h"
#include "engine/restored_state.h"
#include "support/random_digits.h"

namespace {

namespace engine = velmora::engine;

engine::RootState rebuilt(const std::string& radicand, const engine::RootState& from) {
  return engine::restoredState(radicand, from.rootDigits.text(), from.fractionDigits);
}

// Read in this order, so that each form is made by the rebuilt state itself:
// the remainder's text first, then the whole state compared.
void expectSame(const engine::RootState& restored, const engine::RootState& fresh) {
  EXPECT_EQ(restored.remainder.text(), fresh.remainder.text());
  EXPECT_EQ(restored.display, fresh.display);
  EXPECT_EQ(restored.fractionDigits, fresh.fractionDigits);
  EXPECT_EQ(restored, fresh);
}

struct Case {
  const char* radicand;
  std::int32_t precision;
};

// Both paths; typed fractions shorter, as long as and longer than the
// precision; exact cubes; the zero radicand written in several ways.
constexpr Case kCases[] = {
    {"2", 10},          {"2", 0},           {"2", 30},      {"2", 3000},
    {"1,23456789", 2},  {"1,23456789", 3},  {"0,0005", 10}, {"999", 0},
    {"8", 5},           {"27000", 50},      {"0,001", 0},   {" +5.5 ", 60},
    {"123456789012345678901234567890,123", 100},
    {"", 10},           {"0", 0},           {"-0,000", 7},  {"0,00000", 1},
};

TEST(RestoredState, EqualsTheExtractionThatMadeIt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.radicand << "\" at " << c.precision);
    const engine::RunResult fresh = engine::extract(c.radicand, c.precision);
    ASSERT_TRUE(fresh.done());
    expectSame(rebuilt(c.radicand, fresh.state), fresh.state);
  }
}

// The zero state as the window starts with it, and continued: its root is a
// zero for each root digit, as a run writes it, and still the value 0.
TEST(RestoredState, ZeroState) {
  expectSame(engine::restoredState("", "0", 0), engine::RootState{});
  const engine::RunResult continued = engine::continueRoot(engine::RootState{}, 4);
  ASSERT_TRUE(continued.done());
  EXPECT_EQ(continued.state.rootDigits.text(), "00000");
  EXPECT_EQ(continued.state.rootDigits, engine::Natural("0"));
  EXPECT_EQ(continued.state.display, "0,0000");
  expectSame(engine::restoredState("", "00000", 4), continued.state);
}

// A continued state: its count of digits after the comma is the continuation's,
// beyond the radicand's; a continuation from the rebuilt state equals one from
// the state the run left, on either path.
TEST(RestoredState, ContinuedStateAndContinuationFromIt) {
  velmora::testing::RandomDigits random(velmora::testing::testSeed("RestoredState"));
  for (const std::int64_t further : {7, 2500}) {
    const std::string radicand = random.digits(40) + "," + random.digits(11);
    SCOPED_TRACE(::testing::Message() << radicand << " continued by " << further);
    const engine::RunResult first = engine::extract(radicand, 5);
    ASSERT_TRUE(first.done());
    const engine::RunResult continued = engine::continueRoot(first.state, 20 + further);
    ASSERT_TRUE(continued.done());
    expectSame(rebuilt(radicand, continued.state), continued.state);

    const engine::RunResult again = engine::continueRoot(rebuilt(radicand, first.state), 20 + further);
    ASSERT_TRUE(again.done());
    EXPECT_EQ(again.state, continued.state);
  }
}

// Root digits that are not the floor of the cube root leave a remainder out
// of its bounds (negative, or above 3D^2 + 3D): its read fails the check,
// naming the bound, and gives no digits.
TEST(RestoredState, RootDigitsNotTheFloorFailTheRemaindersCheck) {
  const engine::RunResult fresh = engine::extract("2", 3000);
  ASSERT_TRUE(fresh.done());
  std::string above = fresh.state.rootDigits.text(), below = above;
  ++above.back();  // ...8 -> ...9: no carry for the cube root of 2 at 3000 digits
  --below.back();
  ASSERT_NE(above.back(), '0');
  for (const std::string& root : {above, below, std::string("13"), std::string("11")}) {
    SCOPED_TRACE(root.size() > 20 ? root.substr(root.size() - 20) : root);
    const engine::RootState state =
        engine::restoredState("2", root, static_cast<std::int64_t>(root.size()) - 1);
    try {
      (void)state.remainder.text();
      ADD_FAILURE() << "no check failed";
    } catch (const engine::ResultCheckFailed& failed) {
      EXPECT_STREQ(failed.what(), "the remainder's bounds");
    }
  }
}

// A state continued to the digits it has, or fewer, comes back only once its
// remainder has passed its check: root digits that are not the floor fail.
TEST(RestoredState, KeepingOrLoweringThePrecisionChecksTheState) {
  const struct {
    const char* radicand;
    const char* rootDigits;
    std::int64_t fractionDigits, precision;
    bool floor;
  } cases[] = {
      {"8", "3", 0, 0, false},       {"8", "2", 0, 0, true},
      {"2", "1260", 3, 3, false},    {"2", "1260", 3, 0, false},
      {"2", "1259", 3, 3, true},     {"2", "1259", 3, 1, true},
      {"0,001", "2", 1, 1, false},   {"27000", "30", 0, -5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.radicand << "\" " << c.rootDigits << ' '
                                      << c.fractionDigits << " -> " << c.precision);
    const engine::RootState state = engine::restoredState(c.radicand, c.rootDigits, c.fractionDigits);
    const engine::RunResult run = engine::continueRoot(state, c.precision);
    if (c.floor) {
      ASSERT_TRUE(run.done());
      EXPECT_EQ(run.state, state);
    } else {
      EXPECT_EQ(run.status, engine::RunResult::Status::Failed);
      EXPECT_EQ(run.error, engine::Error::CheckFailed);
    }
  }
}

TEST(RestoredState, RefusesWhatNoStateHolds) {
  const struct {
    const char* radicand;
    const char* rootDigits;
    std::int64_t fractionDigits;
  } refused[] = {
      {"-8", "2", 0},          // refused radicand
      {"abc", "0", 0},         // refused radicand
      {"2", "12a", 2},         // root digits that are not digits
      {"2", "", 0},            // no root digits at all
      {"1,23456", "1", 1},     // fewer digits after the comma than the radicand's triples
      {"", "0", -1},           // a negative count
      {"0", "5", 0},           // the zero radicand's root is zeros
      {"", "5000", 3},
      {"-0,000", "0", 3},      // ... a zero for each root digit
      {"", "00", 3},
      {"1000", "010", 0},      // a leading zero
      {"2", "12599", 3},       // one root digit a triple: four here, not five
      {"2", "1259", 4},
      {"2", "1", std::numeric_limits<std::int64_t>::max()},   // a count no root digits given can carry
      {"", "0", std::numeric_limits<std::int64_t>::max()},    // a count no result text can hold
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(::testing::Message() << '"' << r.radicand << "\" " << r.rootDigits << ' '
                                      << r.fractionDigits);
    EXPECT_THROW(engine::restoredState(r.radicand, r.rootDigits, r.fractionDigits),
                 std::invalid_argument);
  }
}

}  // namespace
