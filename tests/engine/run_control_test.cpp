// Progress reports and cancellation of extraction runs and continuations, on
// both paths.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/extraction.h"

namespace {

namespace engine = velmora::engine;
using Status = engine::RunResult::Status;
using engine::Method;

std::string methodName(const ::testing::TestParamInfo<Method>& info) {
  return info.param == Method::Digits ? "Digits" : "Newton";
}

class RunControl : public ::testing::TestWithParam<Method> {
 protected:
  engine::RunControl control(std::vector<engine::Progress>& reports) const {
    engine::RunControl c;
    c.method = GetParam();
    c.progress = [&reports](const engine::Progress& p) { reports.push_back(p); };
    return c;
  }
};

// The count of digits after the comma rises from what is already held to the
// precision of the result, the share of work from 0 to 1, neither going back,
// and the total stays the precision asked for.
void expectProgress(const std::vector<engine::Progress>& reports, std::int64_t held,
                    std::int64_t precision) {
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().digits, held);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "report " << i);
    EXPECT_EQ(reports[i].precision, precision);
    EXPECT_LE(reports[i].digits, precision);
    EXPECT_GE(reports[i].work, 0.0);
    EXPECT_LE(reports[i].work, 1.0);
    if (i > 0) {
      EXPECT_GE(reports[i].digits, reports[i - 1].digits);
      EXPECT_GE(reports[i].work, reports[i - 1].work);
    }
  }
  EXPECT_EQ(reports.back().digits, precision);
  EXPECT_EQ(reports.back().work, 1.0);
}

TEST_P(RunControl, ExtractionCountsDigitsAfterTheComma) {
  // "3" has a root digit after the comma in its leading group already; the
  // count still starts from none and ends at the precision asked.
  for (const char* radicand : {"2", "3", "123456789012,5", "0,000001"}) {
    SCOPED_TRACE(radicand);
    std::vector<engine::Progress> reports;
    const engine::RunResult run = engine::extract(radicand, 3000, control(reports));
    ASSERT_TRUE(run.done()) << engine::errorText(run.error);
    expectProgress(reports, 0, 3000);
    EXPECT_EQ(run.state, engine::extract(radicand, 3000).state);
  }
}

TEST_P(RunControl, ContinuationCountsFromTheDigitsHeld) {
  const engine::RunResult start = engine::extract("2", 1000);
  ASSERT_TRUE(start.done());
  std::vector<engine::Progress> reports;
  const engine::RunResult run = engine::continueRoot(start.state, 5000, control(reports));
  ASSERT_TRUE(run.done()) << engine::errorText(run.error);
  expectProgress(reports, 1000, 5000);
  EXPECT_EQ(run.state, engine::extract("2", 5000).state);
}

// A cancel request made from the progress callback stops the run at its next
// check, with no further report and no state.
TEST_P(RunControl, CancelFromProgressStopsExtraction) {
  std::atomic<bool> cancel{false};
  int reportsAfterCancel = 0;
  std::vector<engine::Progress> reports;
  engine::RunControl c = control(reports);
  c.cancel = &cancel;
  c.progress = [&](const engine::Progress& p) {
    if (cancel) ++reportsAfterCancel;
    if (p.work > 0.3) cancel = true;
  };
  const engine::RunResult run = engine::extract("2", 200000, c);
  EXPECT_EQ(run.status, Status::Cancelled) << engine::errorText(run.error);
  EXPECT_EQ(run.state, engine::RootState{});
  EXPECT_TRUE(cancel);
  EXPECT_EQ(reportsAfterCancel, 0);
}

TEST_P(RunControl, CancelFromProgressStopsContinuation) {
  const engine::RunResult start = engine::extract("0,5", 10);
  ASSERT_TRUE(start.done());
  std::atomic<bool> cancel{false};
  std::vector<engine::Progress> reports;
  engine::RunControl c = control(reports);
  c.cancel = &cancel;
  c.progress = [&](const engine::Progress& p) {
    if (p.work > 0.3) cancel = true;
  };
  const engine::RunResult run = engine::continueRoot(start.state, 200000, c);
  EXPECT_EQ(run.status, Status::Cancelled) << engine::errorText(run.error);
  EXPECT_EQ(run.state, engine::RootState{});
}

TEST_P(RunControl, CancelledBeforeStart) {
  const engine::RunResult start = engine::extract("2", 10);
  ASSERT_TRUE(start.done());
  const std::atomic<bool> cancel{true};
  std::vector<engine::Progress> reports;
  engine::RunControl c = control(reports);
  c.cancel = &cancel;
  EXPECT_EQ(engine::extract("2", 100000, c).status, Status::Cancelled);
  EXPECT_EQ(engine::continueRoot(start.state, 100000, c).status, Status::Cancelled);
}

INSTANTIATE_TEST_SUITE_P(Paths, RunControl, ::testing::Values(Method::Digits, Method::Newton),
                         methodName);

// The digit method keeps only the digits it has computed: a run asked for
// 2^31 - 1 digits neither finishes nor allocates for them, and stops when
// asked.
TEST(RunControlDigits, HugePrecisionStopsWhenAsked) {
  std::atomic<bool> cancel{false};
  engine::RunControl c;
  c.method = Method::Digits;
  c.cancel = &cancel;
  c.progress = [&](const engine::Progress& p) {
    if (p.digits >= 50) cancel = true;
  };
  const engine::RunResult run = engine::extract("2", std::numeric_limits<std::int32_t>::max(), c);
  EXPECT_EQ(run.status, Status::Cancelled) << engine::errorText(run.error);
}

// Lowers what this process may take to what it holds now and `extra` more:
// its address space on Linux, its committed memory through a job object on
// Windows. False where that cannot be done.
bool limitMemoryTo(std::uint64_t extra) {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr ||
      !GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                            sizeof counters))
    return false;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
  limits.ProcessMemoryLimit = counters.PrivateUsage + extra;
  return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
         AssignProcessToJobObject(job, GetCurrentProcess());
#else
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extra;
  const rlimit lowered{limit, limit};
  return setrlimit(RLIMIT_AS, &lowered) == 0;
#endif
}

// Newton's iteration needs its memory at once, and GMP cannot survive a
// failed allocation: a run that cannot have its memory is refused before it
// starts. In a child process allowed 100 MB more than it holds, 10,000,000
// digits are refused and 100,000 still run.
TEST(RunControlNewtonDeathTest, RunBeyondTheMemoryLimitIsRefused) {
#ifdef _WIN32
  // The death test's child already runs in GoogleTest's job object; wine
  // never lets a process put into a second one end.
  if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr)
    GTEST_SKIP() << "wine cannot nest job objects";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto underLimit = [](std::int32_t precision) {
    if (!limitMemoryTo(std::uint64_t{100} << 20)) std::_Exit(3);
    const engine::RunResult run = engine::extract("2", precision);
    if (run.done()) std::_Exit(0);
    std::_Exit(run.error == engine::Error::OutOfMemory ? 1 : 2);
  };
  EXPECT_EXIT(underLimit(10'000'000), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(underLimit(100'000), ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// A state is read on two threads at once, as the window's run reads the copy
// it was given while the window keeps its own: both see the same remainder,
// worked out once, and the same root digits.
TEST(SharedState, ReadOnTwoThreadsAtOnce) {
  engine::RunControl newton;
  newton.method = Method::Newton;
  for (const std::int64_t digits : {50, 5000, 200000}) {
    const engine::RunResult fresh = engine::extract("2", digits, newton);
    ASSERT_TRUE(fresh.done());
    const engine::RootState copy = fresh.state;
    std::string first, second;
    std::thread other([&] { first = copy.remainder.text() + "/" + copy.rootDigits.text(); });
    second = fresh.state.remainder.text() + "/" + fresh.state.rootDigits.text();
    other.join();
    EXPECT_EQ(first, second) << digits << " digits";
    // A continuation on one thread while the other reads.
    std::thread reader([&] { first = fresh.state.remainder.text(); });
    const engine::RunResult more = engine::continueRoot(copy, digits + 7, newton);
    reader.join();
    ASSERT_TRUE(more.done());
    EXPECT_EQ(first, copy.remainder.text());
  }
}

}  // namespace
