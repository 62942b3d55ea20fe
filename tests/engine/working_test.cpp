// The working of an extraction: its numbers against hand-checked tables, and
// its last step against the root state the extraction leaves.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>

#include "engine/extraction.h"
#include "engine/working.h"
#include "table_support.h"

namespace {

using namespace velmora::testing;
namespace engine = velmora::engine;

// Passed as the step count so that the working keeps every step; the last-step test below compares
// its final step with the run's state.
constexpr std::uint64_t kAllSteps = std::numeric_limits<std::uint64_t>::max();

// A refusal is reported with ADD_FAILURE, after which std::get on the Working alternative throws
// std::bad_variant_access, so the test stops there instead of reading a working that does not
// exist.
engine::Working workingOf(const std::string& radicand, std::int64_t precision, std::uint64_t steps) {
  engine::WorkingOf w = engine::working(radicand, static_cast<std::int32_t>(precision), steps);
  if (const auto* refused = std::get_if<engine::RefusedRadicand>(&w))
    ADD_FAILURE() << radicand << " refused: " << engine::errorText(refused->error);
  return std::get<engine::Working>(std::move(w));
}

// "6:272376,..." for the overshoots of a step, "-" for none.
std::string overshoots(const engine::WorkingStep& step) {
  // Overshoots are joined in the order the step lists them, each as digit, colon, subtrahend; with
  // none the text is "-", so a table cell is never empty.
  std::string text;
  for (const engine::Overshoot& o : step.overshoots) {
    if (!text.empty()) text += ',';
    text += std::to_string(o.digit);
    text += ':';
    text += o.subtrahend;
  }
  return text.empty() ? "-" : text;
}

// The lines of working.cases that share an id.
struct Sheet {
  std::string name;
  std::vector<Case> lines;
};
// Lets gtest print a sheet by its name when a parameterised test fails.
std::ostream& operator<<(std::ostream& out, const Sheet& s) { return out << s.name; }

// Only neighbouring lines are grouped: a line whose id differs from the last sheet's starts a new
// one. With ids a, a, b, a this gives three sheets, a with two lines, then b, then a with one.
std::vector<Sheet> sheets() {
  std::vector<Sheet> all;
  for (Case& c : engineTable("working.cases")) {
    if (all.empty() || all.back().name != c.id) all.push_back({c.id, {}});
    all.back().lines.push_back(std::move(c));
  }
  return all;
}

class WorkingTable : public ::testing::TestWithParam<Sheet> {};
// One working is built from the sheet's first line: its radicand, precision and step count. Every
// line is then checked against it, keyed by its fourth operand, which is "head", "group" or a step
// number.
TEST_P(WorkingTable, HandChecked) {
  const Case& first = GetParam().lines.front();
  ASSERT_EQ(first.operands.size(), 4u) << first;
  const engine::Working w =
      workingOf(first.operands[0], number(first.operands[1]), static_cast<std::uint64_t>(number(first.operands[2])));
  for (const Case& c : GetParam().lines) {
    SCOPED_TRACE(::testing::Message() << c);
    ASSERT_EQ(c.operands.size(), 4u);
    // All lines read the one working built above, so each must name the first line's radicand.
    ASSERT_EQ(c.operands[0], first.operands[0]);
    const std::string& what = c.operands[3];
    const std::vector<std::string>& v = c.results;
    if (what == "head") {
      ASSERT_EQ(v.size(), 4u);
      EXPECT_EQ(w.radicand, v[0]);
      EXPECT_EQ(w.fractionDigits, number(v[1]));
      EXPECT_EQ(w.steps.size(), static_cast<std::size_t>(number(v[2])));
      EXPECT_EQ(w.totalSteps, static_cast<std::uint64_t>(number(v[3])));
    } else if (what == "group") {
      ASSERT_EQ(v.size(), 4u);
      EXPECT_EQ(w.group.f, v[0]);
      EXPECT_EQ(w.group.root, v[1]);
      EXPECT_EQ(w.group.cube, v[2]);
      EXPECT_EQ(w.group.remainder, v[3]);
    } else {
      ASSERT_EQ(v.size(), 10u);
      // Step numbers count from 1. A line keyed "3" reads steps[2], and it must be no more than
      // the number of steps kept.
      const auto n = static_cast<std::size_t>(number(what));
      ASSERT_GE(n, 1u);
      ASSERT_LE(n, w.steps.size());
      const engine::WorkingStep& s = w.steps[n - 1];
      EXPECT_EQ(s.triple, v[0]);
      EXPECT_EQ(s.f2, v[1]);
      EXPECT_EQ(s.d1, v[2]);
      EXPECT_EQ(s.d3, v[3]);
      // A capped trial is written with a trailing star, so a capped 9 reads "9*" and an uncapped 7
      // reads "7".
      EXPECT_EQ(std::to_string(s.trial) + (s.trialCapped ? "*" : ""), v[4]);
      EXPECT_EQ(overshoots(s), v[5]);
      EXPECT_EQ(std::to_string(s.digit), v[6]);
      EXPECT_EQ(s.subtrahend, v[7]);
      EXPECT_EQ(s.remainder, v[8]);
      EXPECT_EQ(s.rootDigits, v[9]);
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Table, WorkingTable, ::testing::ValuesIn(sheets()),
                         [](const ::testing::TestParamInfo<Sheet>& info) { return info.param.name; });

// Every step shown, the working ends where the extraction does: the same root
// digits and remainder, for every radicand of both tables that has a root.
TEST(Working, LastStepIsTheRootState) {
  // The working table's cases come first, then the extraction table's. Lines with fewer than two
  // operands are skipped, since the precision is the second.
  std::vector<Case> cases = engineTable("working.cases");
  for (Case& c : engineTable("extraction.cases")) cases.push_back(std::move(c));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c);
    if (c.operands.size() < 2) continue;
    const std::int64_t precision = number(c.operands[1]);
    const engine::RunResult run = engine::extract(c.operands[0], static_cast<std::int32_t>(precision));
    const engine::WorkingOf of = engine::working(c.operands[0], static_cast<std::int32_t>(precision), kAllSteps);
    if (!run.done()) {
      // The working reads the radicand as the run does, refusals included.
      ASSERT_TRUE(std::holds_alternative<engine::RefusedRadicand>(of));
      EXPECT_EQ(std::get<engine::RefusedRadicand>(of).error, run.error);
      continue;
    }
    const engine::Working& w = std::get<engine::Working>(of);
    // A working asked for every step must be complete. Its root digits and remainder must match
    // the run's, and so must its last step's, when it has steps.
    ASSERT_TRUE(w.complete());
    EXPECT_EQ(w.rootDigits, run.state.rootDigits);
    EXPECT_EQ(w.remainder, run.state.remainder);
    // The zero flag is set exactly when the run's root digits are "0".
    EXPECT_EQ(w.zero, run.state.rootDigits == "0");
    if (!w.steps.empty()) {
      EXPECT_EQ(w.steps.back().rootDigits, run.state.rootDigits);
      EXPECT_EQ(w.steps.back().remainder, run.state.remainder);
    }
  }
}

}  // namespace
