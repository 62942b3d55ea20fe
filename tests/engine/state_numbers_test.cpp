// A root state's numbers worked out ahead of its continuation, as the
// window's worker does once it has replied the result: continuation chains
// through them (continued, cancelled and continued again, the numbers
// worked out ahead or not) leave the state a fresh run leaves, digit for
// digit and remainder for remainder, on both paths; numbers stopped halfway
// leave the state as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <exception>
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

// Each state of a chain is held as the worker holds it: its numbers worked
// out after its run (every other link), then continued on the path given.
TEST(StateNumbers, HeldStatesChainToFreshStates) {
  for (const engine::Method method : {engine::Method::Digits, engine::Method::Newton}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(::testing::Message() << '"' << c.radicand << "\" at " << c.precision
                                        << (method == engine::Method::Newton ? ", Newton" : ", digits"));
      engine::RunResult run = engine::extract(c.radicand, c.precision, on(method));
      ASSERT_TRUE(run.done());
      engine::RootState held = run.state;
      std::int64_t precision = held.fractionDigits;
      bool ahead = true;
      // Raised by little, by as much again, cancelled, then raised again.
      for (const std::int64_t more : {std::int64_t{1}, precision + 3, std::int64_t{-1}, 2 * precision + 5}) {
        if (ahead) engine::workOutNumbers(held);
        ahead = !ahead;
        engine::RunControl control = on(method);
        std::atomic<bool> stop{more < 0};
        control.cancel = &stop;
        const engine::RunResult next = engine::continueRoot(held, precision + (more < 0 ? 7 : more), control);
        if (more < 0) {
          // Cancel leaves the state held as it was.
          ASSERT_EQ(next.status, engine::RunResult::Status::Cancelled);
          expectFresh(held, c.radicand, precision);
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

// Numbers stopped before they are whole (a continuation cancelled while the
// worker still works them out) leave the state as it was: worked out later,
// by the continuation itself, they are its own.
TEST(StateNumbers, NumbersStoppedHalfwayAreWorkedOutLater) {
  const std::string radicand = "31415926535,8979323846264338327950288";
  for (const bool restored : {false, true}) {
    SCOPED_TRACE(restored ? "a state rebuilt from its digits" : "a fresh state");
    const engine::RunResult run = engine::extract(radicand, 120000, on(engine::Method::Newton));
    ASSERT_TRUE(run.done());
    const engine::RootState state = restored ? rebuilt(radicand, run.state) : run.state;
    const std::atomic<bool> stop{true};
    EXPECT_THROW(engine::workOutNumbers(state, &stop), std::exception);
    const engine::RunResult next = engine::continueRoot(state, 250000);
    ASSERT_TRUE(next.done());
    // The continued state's numbers come from its step: stopped too.
    EXPECT_THROW(engine::workOutNumbers(next.state, &stop), std::exception);
    const engine::RunResult longer = engine::continueRoot(next.state, 250001);
    ASSERT_TRUE(longer.done());
    expectFresh(next.state, radicand, 250000);
    expectFresh(longer.state, radicand, 250001);
  }
}

}  // namespace
