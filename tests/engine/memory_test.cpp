// The memory plan: a container's limit read from its files, and runs that
// stay within the peak they reserve.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bignum/natural_value.h"
#include "engine/extraction.h"
#include "ntt/fast_multiply.h"
#include "memory/memory_budget.h"
#include "newton/newton_run.h"
#include "engine/restored_state.h"
#include "engine/state_numbers.h"

namespace {

namespace engine = velmora::engine;
namespace fs = std::filesystem;
using engine::kNoLimit;

// A cgroup file system in a temporary folder, written file by file.
class CgroupTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("velmora-cgroup-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text;
  }
  std::uint64_t room(const std::string& selfCgroup) { return engine::cgroupRoom(selfCgroup, root_.string()); }

  fs::path root_;
};

TEST_F(CgroupTree, UnifiedLimitOfTheGroupAndItsParents) {
  write("cgroup.controllers", "cpu memory\n");
  write("app/cgroup.procs", "1\n");
  write("app/memory.max", "1000000\n");
  write("app/memory.current", "400000\n");
  write("app/run/cgroup.procs", "1\n");
  write("app/run/memory.max", "max\n");
  write("app/run/memory.current", "100\n");
  EXPECT_EQ(room("0::/app/run\n"), 600000u);  // the parent's limit holds the child
  write("app/run/memory.max", "500000\n");
  EXPECT_EQ(room("0::/app/run\n"), 499900u);
  write("app/memory.current", "2000000\n");  // over its limit: no room at all
  EXPECT_EQ(room("0::/app/run\n"), 0u);
}

TEST_F(CgroupTree, ContainerSeesItsGroupAsTheRoot) {
  write("cgroup.controllers", "memory\n");
  write("memory.max", "8000\n");
  write("memory.current", "3000\n");
  EXPECT_EQ(room("0::/host/side/path\n"), 5000u);
}

TEST_F(CgroupTree, VersionOneMemoryController) {
  write("memory/cgroup.procs", "1\n");
  write("memory/memory.limit_in_bytes", "9223372036854771712\n");  // v1's "no limit"
  write("memory/memory.usage_in_bytes", "5\n");
  write("memory/box/cgroup.procs", "1\n");
  write("memory/box/memory.limit_in_bytes", "70000\n");
  write("memory/box/memory.usage_in_bytes", "20000\n");
  const std::string self = "12:pids:/box\n4:memory:/box\n1:name=systemd:/\n0::/\n";
  EXPECT_EQ(room(self), 50000u);
  write("memory/box/memory.limit_in_bytes", "9223372036854771712\n");
  EXPECT_EQ(room(self), kNoLimit);
}

TEST_F(CgroupTree, NothingToReadIsNoLimit) {
  EXPECT_EQ(room(""), kNoLimit);
  EXPECT_EQ(room("0::/\n"), kNoLimit);
  write("cgroup.controllers", "memory\n");
  write("memory.max", "max\n");
  EXPECT_EQ(room("0::/\n"), kNoLimit);
}

// The bytes that /proc/self/status gives under `key` ("VmRSS:"), 0 when it
// has none.
std::uint64_t statusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string name, unit;
  std::uint64_t kib = 0;
  while (status >> name) {
    if (name == key && status >> kib >> unit) return kib * 1024;
    status.ignore(1 << 20, '\n');
  }
  return 0;
}
// The most resident memory of the process since the last reset (VmHWM);
// writing 5 to /proc/self/clear_refs resets it.
std::uint64_t residentPeak() { return statusBytes("VmHWM:"); }
std::uint64_t resident() { return statusBytes("VmRSS:"); }
bool resetResidentPeak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

// What a run holds at most, its products' working space and the text of its
// digits included, over what the process held before, stays within the
// run's plan. A run of the same size before it has set up what a process
// sets up once (a second thread's stack, its malloc arena).
TEST(MemoryPlan, RunsStayWithinTheirPeak) {
  for (const std::int64_t digits : {30000, 300000, 1000000, 3000000}) {
    engine::RunControl control;
    control.method = engine::Method::Newton;
    (void)engine::continueRoot(engine::extract("3", digits, control).state, 2 * digits, control);
    std::uint64_t before = resident();
    if (!resetResidentPeak()) GTEST_SKIP() << "the resident peak cannot be reset here";
    const engine::RunResult run = engine::extract("2", digits, control);
    ASSERT_TRUE(run.done());
    const auto grown = [&before] {
      const std::uint64_t peak = residentPeak();
      return peak > before ? peak - before : 0;
    };
    EXPECT_LE(grown(), engine::newtonPeakBytes(digits + 1, 1)) << digits << " digits";

    // Its continuation, the remainder it starts from read on the way.
    before = resident();
    resetResidentPeak();
    const engine::RunResult more = engine::continueRoot(run.state, 2 * digits, control);
    ASSERT_TRUE(more.done());
    EXPECT_LE(grown(), engine::newtonContinuePeakBytes(2 * digits + 1, digits))
        << digits << " -> " << 2 * digits << " digits";
  }
}

}  // namespace

namespace {

// GMP's share of a fresh run, counted by the engine's allocator: the most it
// holds at once, and what it still holds when the run is done. The last
// Newton step is the largest: its numbers go as soon as they are used and
// the ones it keeps are trimmed to their length, 4.36 bytes a root digit at
// every size (5.92 when they were not). Done, the run keeps its root, 3.32
// bits a digit. The products' own scratch is not GMP's; on a processor
// without AVX2 GMP's products (and their scratch) do all the work, and the
// bound does not hold.
TEST(MemoryPlan, FreshRunGivesBackWhatItIsDoneWith) {
  if (std::string(engine::fastMultiplyKernel()) == "plain") GTEST_SKIP() << "GMP does the products here";
  for (const std::int64_t digits : {100000, 1000000}) {
    engine::RunControl control;
    control.method = engine::Method::Newton;
    const std::uint64_t before = engine::gmpUsage().live;
    engine::resetGmpPeak();
    const engine::RunResult run = engine::extract("2", digits, control);
    ASSERT_TRUE(run.done());
    const double perDigit = static_cast<double>(digits);
    EXPECT_LE(static_cast<double>(engine::gmpUsage().peak - before) / perDigit, 4.5) << digits << " digits";
    EXPECT_LE(static_cast<double>(engine::gmpUsage().live - before) / perDigit, 0.5) << digits << " digits";
  }
}

// A long run's large blocks (4,200,000 digits: an arena is planned from
// 64 MB on) are cut from its arena, whose pages stay in place from block to
// block; once the run and its results are gone (the remainder, worked out
// after the run, among them), so is the arena.
TEST(MemoryPlan, RunArenaServesTheRunAndGoesWithIt) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows charges an arena whole when it is mapped: its runs take none";
#endif
  const engine::ArenaUsage before = engine::arenaUsage();
  {
    engine::RunControl control;
    control.method = engine::Method::Newton;
    const engine::RunResult run = engine::extract("2", 4200000, control);
    ASSERT_TRUE(run.done());
    EXPECT_GE(engine::arenaUsage().blocks - before.blocks, 20u) << "the run's large blocks";
    EXPECT_GT(mpz_sgn(engine::NaturalAccess::binary(run.state.remainder).get_mpz_t()), 0);
  }
  EXPECT_EQ(engine::arenaUsage().arenas, before.arenas);
  EXPECT_EQ(engine::arenaUsage().mappedBytes, before.mappedBytes);
}

// The same through a continuation's life: a state rebuilt from its digits,
// its numbers worked out ahead, a continuation cancelled halfway, one that
// ends, and the three states let go in either order. Whatever blocks
// the states hold keep their arenas; once all are gone, so are the arenas.
TEST(MemoryPlan, ContinuationArenasGoWithTheirStates) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows charges an arena whole when it is mapped: its runs take none";
#endif
  const engine::ArenaUsage before = engine::arenaUsage();
  for (const bool newestFirst : {true, false}) {
    engine::RunControl control;
    control.method = engine::Method::Newton;
    auto fresh = std::make_unique<engine::RunResult>(engine::extract("2", 4200000, control));
    ASSERT_TRUE(fresh->done());
    auto restored = std::make_unique<engine::RootState>(
        engine::restoredState("2", fresh->state.rootDigits.text(), fresh->state.fractionDigits));
    engine::workOutNumbers(*restored);
    std::atomic<bool> stop{false};
    engine::RunControl cancelling = control;
    cancelling.cancel = &stop;
    cancelling.progress = [&stop](const engine::Progress& p) { stop = stop || p.work >= 0.5; };
    ASSERT_EQ(engine::continueRoot(*restored, 8400000, cancelling).status, engine::RunResult::Status::Cancelled);
    auto continued = std::make_unique<engine::RunResult>(engine::continueRoot(*restored, 8400000, control));
    ASSERT_TRUE(continued->done());
    engine::workOutNumbers(continued->state);
    EXPECT_GT(engine::arenaUsage().arenas, before.arenas) << "the continued state's blocks";
    if (newestFirst) {
      continued.reset();
      restored.reset();
      fresh.reset();
    } else {
      fresh.reset();
      restored.reset();
      continued.reset();
    }
    EXPECT_EQ(engine::arenaUsage().arenas, before.arenas) << (newestFirst ? "newest" : "oldest") << " let go first";
    EXPECT_EQ(engine::arenaUsage().mappedBytes, before.mappedBytes);
  }
}

}  // namespace
