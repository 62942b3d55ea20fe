// Timings of the engine on the cube root of 2: whole extractions, a
// continuation, and the costs of one root digit at a long root.
//
//   velmora_bench [--benchmark_filter=REGEX]
//
// Long runs are what the window and velmora-cli wait for; the single-step
// cases show where a long run spends its time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "arith/digits.h"
#include "engine/digit_step.h"
#include "engine/extraction.h"
#include "engine/root_state.h"

namespace {

using velmora::engine::RootState;
using velmora::engine::RunResult;

// Reports `digits` root digits per iteration as a rate.
void countDigits(benchmark::State& state, std::int64_t digits) {
  state.counters["digits/s"] = benchmark::Counter(
      static_cast<double>(digits), benchmark::Counter::kIsIterationInvariantRate);
}

// The state of a finished extraction of 2, or null when the run failed;
// computed once per precision, as the benchmark functions run several times
// while the iteration count is chosen.
const RootState* rootOfTwo(std::int32_t precision) {
  static std::map<std::int32_t, RunResult> runs;
  auto it = runs.find(precision);
  if (it == runs.end()) it = runs.emplace(precision, velmora::engine::extract("2", precision)).first;
  return it->second.done() ? &it->second.state : nullptr;
}

void BM_Extract(benchmark::State& state) {
  const auto precision = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    RunResult run = velmora::engine::extract("2", precision);
    if (!run.done()) {
      state.SkipWithError("extraction failed");
      break;
    }
    benchmark::DoNotOptimize(run.state.rootDigits.data());
  }
  state.SetComplexityN(state.range(0));
  countDigits(state, precision);
}
BENCHMARK(BM_Extract)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)  // with 3000, the growth over ten times the digits
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A stored root of 1000 digits after the comma, brought to 2000.
void BM_ContinueRoot(benchmark::State& state) {
  const RootState* stored = rootOfTwo(1000);
  if (stored == nullptr) {
    state.SkipWithError("extraction failed");
    return;
  }
  for (auto _ : state) {
    RunResult run = velmora::engine::continueRoot(*stored, 2000);
    if (!run.done()) {
      state.SkipWithError("continuation failed");
      break;
    }
    benchmark::DoNotOptimize(run.state.rootDigits.data());
  }
  countDigits(state, 1000);
}
BENCHMARK(BM_ContinueRoot)->Unit(benchmark::kMillisecond);

// The inputs of the digit step after 10,000 root digits of 2: the remainder
// with a zero triple brought down, the step factors of those digits, and the
// next digit as a longer extraction finds it.
struct StepAt10000 {
  std::string f2, d1, d3;
  char expectedDigit = 0;
};

const StepAt10000* stepAt10000() {
  static const std::optional<StepAt10000> step = []() -> std::optional<StepAt10000> {
    const RootState* before = rootOfTwo(9999);  // 1 integer digit and 9999 after the comma
    const RootState* after = rootOfTwo(10000);
    if (before == nullptr || after == nullptr) return std::nullopt;
    StepAt10000 s;
    s.f2 = before->remainder + "000";
    velmora::arith::umnogenie30(before->rootDigits, s.d1, s.d3);
    s.expectedDigit = after->rootDigits.back();
    return s;
  }();
  return step ? &*step : nullptr;
}

// One root digit at 10,000 root digits: what each step of a long run costs
// once its factors are at hand.
void BM_Delenied(benchmark::State& state) {
  const StepAt10000* step = stepAt10000();
  if (step == nullptr) {
    state.SkipWithError("extraction failed");
    return;
  }
  std::string digit, remainder;
  for (auto _ : state) {
    velmora::engine::delenied(step->f2, step->d1, digit, remainder, step->d3);
    benchmark::DoNotOptimize(remainder.data());
  }
  if (digit.size() != 1 || digit[0] != step->expectedDigit)
    state.SkipWithError("delenied gave another digit than the extraction");
  countDigits(state, 1);
}
BENCHMARK(BM_Delenied)->Unit(benchmark::kMicrosecond);

// The step factors of 10,000 root digits formed afresh: what a continuation
// from stored digits pays once before its first step.
void BM_Umnogenie30(benchmark::State& state) {
  const RootState* root = rootOfTwo(9999);
  if (root == nullptr) {
    state.SkipWithError("extraction failed");
    return;
  }
  std::string d1, d3;
  for (auto _ : state) {
    velmora::arith::umnogenie30(root->rootDigits, d1, d3);
    benchmark::DoNotOptimize(d1.data());
  }
}
BENCHMARK(BM_Umnogenie30)->Unit(benchmark::kMicrosecond);

}  // namespace
