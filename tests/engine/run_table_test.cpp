// Extraction runs and precision changes, against their tables.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/extraction.h"
#include "engine/precision_change.h"
#include "engine/radicand.h"
#include "table_support.h"

namespace {

using namespace velmora::testing;
namespace engine = velmora::engine;

class Extraction : public ::testing::TestWithParam<Case> {};
// A row either expects an error, with its second result naming the kind, or gives four results:
// the display, the root digits, the remainder and the count of digits after the comma.
TEST_P(Extraction, RootState) {
  const Case& c = GetParam();
  ASSERT_EQ(c.operands.size(), 2u) << c;
  const engine::RunResult run = engine::extract(c.operands[0], static_cast<std::int32_t>(number(c.operands[1])));
  if (c.results.at(0) == "error") {
    ASSERT_EQ(run.status, engine::RunResult::Status::Failed) << c;
    // Any second result other than "negative" is taken as NotANumber.
    EXPECT_EQ(run.error, c.results.at(1) == "negative" ? engine::Error::NegativeRadicand
                                                       : engine::Error::NotANumber)
        << c;
    return;
  }
  ASSERT_EQ(c.results.size(), 4u) << c;
  ASSERT_TRUE(run.done()) << c << ": " << engine::errorText(run.error);
  EXPECT_EQ(run.state.display, c.results[0]) << c;
  EXPECT_EQ(run.state.rootDigits, c.results[1]) << c;
  EXPECT_EQ(run.state.remainder, c.results[2]) << c;
  EXPECT_EQ(run.state.fractionDigits, number(c.results[3])) << c;
}
INSTANTIATE_TEST_SUITE_P(Table, Extraction, ::testing::ValuesIn(engineTable("extraction.cases")), nameOf);

// One sequence of window actions from precision_change.cases.
struct Sequence {
  std::string name;
  std::vector<Case> steps;
};
std::ostream& operator<<(std::ostream& out, const Sequence& s) { return out << s.name; }

// Only adjacent rows with the same id are grouped. If an id comes back after another id, it starts
// a new sequence with the same name. Rows are moved out of the table, which lives as long as the
// loop.
std::vector<Sequence> sequences() {
  std::vector<Sequence> all;
  for (Case& c : engineTable("precision_change.cases")) {
    if (all.empty() || all.back().name != c.id) all.push_back({c.id, {}});
    all.back().steps.push_back(std::move(c));
  }
  return all;
}

// The returned words match the table's first result column. "?" is reached only for a value
// outside the three listed kinds.
const char* kindName(engine::PrecisionPlan::Kind kind) {
  switch (kind) {
    case engine::PrecisionPlan::Kind::Nothing: return "nothing";
    case engine::PrecisionPlan::Kind::Recut: return "recut";
    case engine::PrecisionPlan::Kind::Continue: return "continue";
  }
  return "?";
}

class PrecisionChange : public ::testing::TestWithParam<Sequence> {};
TEST_P(PrecisionChange, Sequence) {
  // The window: the entry box and the root state, from start-up on.
  std::string shown;
  engine::RootState state;
  for (const Case& step : GetParam().steps) {
    SCOPED_TRACE(::testing::Message() << step);
    ASSERT_GE(step.operands.size(), 2u);
    ASSERT_EQ(step.results.size(), 6u);
    const std::string& action = step.operands[0];
    // Steps that are not precision changes expect "-" as their kind.
    std::string kind = "-";
    if (action == "extract") {
      const engine::RunResult run =
          engine::extract(step.operands[1], static_cast<std::int32_t>(number(step.operands.at(2))));
      ASSERT_TRUE(run.done()) << engine::errorText(run.error);
      state = run.state;
      shown = state.display;
    } else if (action == "edit1") {
      shown = step.operands[1];
    } else {
      ASSERT_EQ(action, "precision");
      const engine::PrecisionPlan plan = engine::planPrecisionChange(state, shown, step.operands[1]);
      kind = kindName(plan.kind);
      // Recut keeps the state and shows a prefix of its display. Continue extends the state beyond
      // the digits it holds and shows the new display. Nothing leaves both unchanged.
      if (plan.kind == engine::PrecisionPlan::Kind::Recut) {
        shown = state.display.substr(0, plan.shownLength);
      } else if (plan.kind == engine::PrecisionPlan::Kind::Continue) {
        ASSERT_GT(plan.precision, state.fractionDigits);
        const engine::RunResult run = engine::continueRoot(state, plan.precision);
        ASSERT_TRUE(run.done()) << engine::errorText(run.error);
        state = run.state;
        shown = state.display;
      }
    }
    // Every step checks all six columns, so an edit or a Nothing step also confirms that the state
    // carried over unchanged.
    EXPECT_EQ(kind, step.results[0]);
    EXPECT_EQ(shown, step.results[1]);
    EXPECT_EQ(state.remainder, step.results[2]);
    EXPECT_EQ(state.rootDigits, step.results[3]);
    EXPECT_EQ(state.display, step.results[4]);
    EXPECT_EQ(state.fractionDigits, number(step.results[5]));
  }
}
// Test names come from the sequence ids.
INSTANTIATE_TEST_SUITE_P(Table, PrecisionChange, ::testing::ValuesIn(sequences()),
                         [](const ::testing::TestParamInfo<Sequence>& info) { return info.param.name; });

}  // namespace
