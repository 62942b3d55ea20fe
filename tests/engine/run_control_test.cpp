// Progress reports and cancellation of extraction runs and continuations.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/extraction.h"

namespace {

namespace engine = velmora::engine;
using Status = engine::RunResult::Status;

struct Report {
  std::uint64_t done, total;
};

// Progress that rises to its total, and a run that is the same as without it.
void expectProgressUpToTotal(const std::vector<Report>& reports) {
  ASSERT_FALSE(reports.empty());
  const std::uint64_t total = reports.front().total;
  EXPECT_GT(total, 0u);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].total, total) << "report " << i;
    EXPECT_LE(reports[i].done, total) << "report " << i;
    if (i > 0) {
      EXPECT_GT(reports[i].done, reports[i - 1].done) << "report " << i;
    }
  }
  EXPECT_EQ(reports.back().done, total);
}

TEST(RunControl, ExtractionReportsProgressUpToTotal) {
  std::vector<Report> reports;
  engine::RunControl control;
  control.progress = [&](std::uint64_t done, std::uint64_t total) { reports.push_back({done, total}); };
  const engine::RunResult run = engine::extract("2", 300, control);
  ASSERT_TRUE(run.done());
  expectProgressUpToTotal(reports);
  EXPECT_EQ(run.state, engine::extract("2", 300).state);
}

TEST(RunControl, ContinuationReportsProgressUpToTotal) {
  const engine::RunResult start = engine::extract("2", 10);
  ASSERT_TRUE(start.done());
  std::vector<Report> reports;
  engine::RunControl control;
  control.progress = [&](std::uint64_t done, std::uint64_t total) { reports.push_back({done, total}); };
  const engine::RunResult run = engine::continueRoot(start.state, 300, control);
  ASSERT_TRUE(run.done());
  expectProgressUpToTotal(reports);
  EXPECT_EQ(run.state, engine::extract("2", 300).state);
}

// A cancel request made from the progress callback stops the run before its
// next digit, whatever the precision: a run asked for 2^31 - 1 digits must
// neither finish nor allocate for them.
TEST(RunControl, CancelFromProgressStopsExtraction) {
  std::atomic<bool> cancel{false};
  int reportsAfterCancel = 0;
  engine::RunControl control;
  control.cancel = &cancel;
  control.progress = [&](std::uint64_t done, std::uint64_t) {
    if (cancel) ++reportsAfterCancel;
    if (done >= 50) cancel = true;
  };
  const engine::RunResult run = engine::extract("2", std::numeric_limits<std::int32_t>::max(), control);
  EXPECT_EQ(run.status, Status::Cancelled) << run.error;
  EXPECT_EQ(run.state, engine::RootState{});
  EXPECT_TRUE(cancel);
  EXPECT_EQ(reportsAfterCancel, 0);
}

TEST(RunControl, CancelFromProgressStopsContinuation) {
  const engine::RunResult start = engine::extract("0,5", 10);
  ASSERT_TRUE(start.done());
  std::atomic<bool> cancel{false};
  engine::RunControl control;
  control.cancel = &cancel;
  control.progress = [&](std::uint64_t done, std::uint64_t) {
    if (done >= 50) cancel = true;
  };
  const engine::RunResult run = engine::continueRoot(start.state, std::numeric_limits<std::int64_t>::max() / 4, control);
  EXPECT_EQ(run.status, Status::Cancelled) << run.error;
  EXPECT_EQ(run.state, engine::RootState{});
}

TEST(RunControl, CancelledBeforeStart) {
  const engine::RunResult start = engine::extract("2", 10);
  ASSERT_TRUE(start.done());
  const std::atomic<bool> cancel{true};
  engine::RunControl control;
  control.cancel = &cancel;
  EXPECT_EQ(engine::extract("2", 100000, control).status, Status::Cancelled);
  EXPECT_EQ(engine::continueRoot(start.state, 100000, control).status, Status::Cancelled);
}

}  // namespace
