// A root state's numbers handed to a state rebuilt from its digits, as one
// worker hands them to the next: taken only when they are that state's own,
// and continuation chains through them (continued, cancelled and continued
// again) leave the state a fresh run leaves, digit for digit and remainder
// for remainder, on both paths.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/extraction.h"
#include "engine/restored_state.h"
#include "engine/state_numbers.h"

namespace {

namespace engine = velmora::engine;

engine::RunControl on(engine::Method method) {
  engine::RunControl control;
  control.method = method;
  return control;
}

engine::RootState rebuilt(const std::string& radicand, const engine::RootState& from) {
  return engine::restoredState(radicand, from.rootDigits.text(), from.fractionDigits);
}

void expectFresh(const engine::RootState& state, const std::string& radicand, std::int64_t precision) {
  const engine::RunResult fresh = engine::extract(radicand, static_cast<std::int32_t>(precision));
  ASSERT_TRUE(fresh.done());
  EXPECT_EQ(state.rootDigits.text(), fresh.state.rootDigits.text()) << radicand << " at " << precision;
  EXPECT_EQ(state.remainder.text(), fresh.state.remainder.text()) << radicand << " at " << precision;
  EXPECT_EQ(state.display, fresh.state.display);
  EXPECT_EQ(state.fractionDigits, fresh.state.fractionDigits);
}

struct Case {
  const char* radicand;
  std::int32_t precision;
};

// Random-looking roots, an exact cube, a typed fraction longer than the
// precision, a root whose digits run into nines, tiny and huge radicands.
constexpr Case kCases[] = {
    {"2", 60},     {"2", 2500},          {"27000", 45}, {"1,23456789012", 70},
    {"0,999999999999999999", 50},         {"0,0005", 300},
    {"123456789012345678901234567890", 41},
};

// A state goes from process to process through its digits and its numbers;
// each continuation in the chain starts from numbers handed over, on the
// path given, and every state on the way is the fresh run's.
TEST(StateNumbers, ChainsThroughHandedOverNumbersLeaveFreshStates) {
  for (const engine::Method method : {engine::Method::Digits, engine::Method::Newton}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(::testing::Message() << '"' << c.radicand << "\" at " << c.precision
                                        << (method == engine::Method::Newton ? ", Newton" : ", digits"));
      engine::RunResult run = engine::extract(c.radicand, c.precision, on(method));
      ASSERT_TRUE(run.done());
      engine::RootState held = run.state;
      std::int64_t precision = held.fractionDigits;
      // Raised by little, by as much again, cancelled, then raised again.
      for (const std::int64_t more : {std::int64_t{1}, precision + 3, std::int64_t{-1}, 2 * precision + 5}) {
        const std::string numbers = engine::stateNumbers(held);
        const engine::RootState handed = rebuilt(c.radicand, held);
        ASSERT_TRUE(engine::takeNumbers(handed, c.radicand, numbers));
        engine::RunControl control = on(method);
        std::atomic<bool> stop{more < 0};
        control.cancel = &stop;
        const engine::RunResult next = engine::continueRoot(handed, precision + (more < 0 ? 7 : more), control);
        if (more < 0) {
          // Cancel leaves the state held; its numbers are still those it had.
          ASSERT_EQ(next.status, engine::RunResult::Status::Cancelled);
          EXPECT_EQ(engine::stateNumbers(handed), numbers);
          continue;
        }
        ASSERT_TRUE(next.done()) << engine::errorText(next.error);
        precision += more;
        expectFresh(next.state, c.radicand, precision);
        held = next.state;
      }
    }
  }
}

// Numbers that are not the state's own are left, whatever is wrong with
// them, and the state continues from its digits as if none had come.
TEST(StateNumbers, NumbersNotTheStatesOwnAreLeft) {
  const std::string radicand = "31415926535,8979323846264338327950288";
  const engine::RunResult run = engine::extract(radicand, 400);
  const engine::RunResult neighbour = engine::extract(radicand, 401);
  const engine::RunResult other = engine::extract("31415926535,8979323846264338327950289", 400);
  ASSERT_TRUE(run.done() && neighbour.done() && other.done());
  const std::string own = engine::stateNumbers(run.state);

  std::string flippedRoot = own, flippedRemainder = own;
  flippedRoot[40] = static_cast<char>(flippedRoot[40] ^ 4);
  flippedRemainder[own.size() - 9] = static_cast<char>(flippedRemainder[own.size() - 9] ^ 1);
  const struct {
    const char* what;
    std::string numbers;
  } wrong[] = {
      {"nothing", ""},
      {"cut short", own.substr(0, own.size() - 8)},
      {"one word more", own + std::string(8, '\0')},
      {"another tag", "vmn0" + own.substr(4)},
      {"a bit of the root", flippedRoot},
      {"a bit of the remainder", flippedRemainder},
      {"a state one digit longer", engine::stateNumbers(neighbour.state)},
      {"another radicand's state", engine::stateNumbers(other.state)},
  };
  for (const auto& w : wrong) {
    SCOPED_TRACE(w.what);
    const engine::RootState handed = rebuilt(radicand, run.state);
    EXPECT_FALSE(engine::takeNumbers(handed, radicand, w.numbers));
    const engine::RunResult next = engine::continueRoot(handed, 900);
    ASSERT_TRUE(next.done());
    expectFresh(next.state, radicand, 900);
  }
  // Nor are the right numbers taken for another radicand's text.
  EXPECT_FALSE(engine::takeNumbers(rebuilt(radicand, run.state), "2", own));
  EXPECT_FALSE(engine::takeNumbers(rebuilt(radicand, run.state), "-5", own));
}

}  // namespace
