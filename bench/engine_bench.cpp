// Timings of the engine on the cube root of 2: whole extractions on either
// path, continuations, and the costs of one root digit at a long root.
//
//   velmora_bench [--benchmark_filter=REGEX]
//
// Long runs are what the window and velmora-cli wait for; BM_Crossover puts
// the two paths side by side where the engine switches from one to the
// other; the single-step cases show where the digit method spends its time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "arith/digits.h"
#include "arith/limbs.h"
#include "digits/digit_step.h"
#include "engine/extraction.h"
#include "engine/root_state.h"

namespace {

using velmora::engine::Method;
using velmora::engine::RootState;
using velmora::engine::RunControl;
using velmora::engine::RunResult;

RunControl on(Method method) {
  RunControl control;
  control.method = method;
  return control;
}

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
  // The digit method: the continuations below start from its text form.
  if (it == runs.end())
    it = runs.emplace(precision, velmora::engine::extract("2", precision, on(Method::Automatic))).first;
  return it->second.done() ? &it->second.state : nullptr;
}

// A fresh extraction of 2 to range(0) digits after the comma, on the path the
// engine picks.
void BM_Extract(benchmark::State& state) {
  const auto precision = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    RunResult run = velmora::engine::extract("2", precision);
    if (!run.done()) {
      state.SkipWithError("extraction failed");
      break;
    }
    benchmark::DoNotOptimize(run.state.display.data());
  }
  state.SetComplexityN(state.range(0));
  countDigits(state, precision);
}
BENCHMARK(BM_Extract)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Both paths around the size where one overtakes the other: range(0) digits
// after the comma, range(1) 0 for the digit method, 1 for Newton's iteration.
// The whole state is read, the remainder's text included, as --state prints
// it: the iteration leaves the remainder to be worked out when read.
void BM_Crossover(benchmark::State& state) {
  const auto precision = static_cast<std::int32_t>(state.range(0));
  const RunControl control = on(state.range(1) == 0 ? Method::Digits : Method::Newton);
  for (auto _ : state) {
    RunResult run = velmora::engine::extract("2", precision, control);
    if (!run.done()) {
      state.SkipWithError("extraction failed");
      break;
    }
    benchmark::DoNotOptimize(run.state.display.data());
    benchmark::DoNotOptimize(run.state.remainder.text().data());
  }
  state.SetLabel(state.range(1) == 0 ? "digits" : "Newton");
}
BENCHMARK(BM_Crossover)
    ->ArgsProduct({{10, 20, 30, 40, 50, 70, 100, 200, 500, 1000, 3000, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// A stored root brought from range(0) to range(1) digits after the comma:
// 1,000 to 2,000 on the digit method, 1,000,000 to 2,000,000 on Newton's
// iteration, which BM_Extract/fresh/2000000 runs afresh. Each continuation
// starts from a state just made, outside the timing, so that it pays for
// working out the remainder it reads, as the window's continuation does.
void BM_ContinueRoot(benchmark::State& state) {
  const auto from = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const RunResult stored = velmora::engine::extract("2", from);
    state.ResumeTiming();
    if (!stored.done()) {
      state.SkipWithError("extraction failed");
      break;
    }
    RunResult run = velmora::engine::continueRoot(stored.state, state.range(1));
    if (!run.done()) {
      state.SkipWithError("continuation failed");
      break;
    }
    benchmark::DoNotOptimize(run.state.display.data());
  }
  countDigits(state, state.range(1) - state.range(0));
}
BENCHMARK(BM_ContinueRoot)
    ->Args({1000, 2000})
    ->Args({1000000, 2000000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extract)->Name("BM_Extract/fresh")->Arg(2000000)->Unit(benchmark::kMillisecond);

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
    s.f2 = before->remainder.text() + "000";
    velmora::arith::umnogenie30(before->rootDigits.text(), s.d1, s.d3);
    s.expectedDigit = after->rootDigits.text().back();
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
    velmora::arith::umnogenie30(root->rootDigits.text(), d1, d3);
    benchmark::DoNotOptimize(d1.data());
  }
}
BENCHMARK(BM_Umnogenie30)->Unit(benchmark::kMicrosecond);

// The square of range(0) limbs (nine digits each) with Karatsuba's halving
// from range(1) limbs on: where halving starts to pay decides
// arith::kKaratsubaSquareLimbs. A threshold above the length is the
// schoolbook square.
void BM_Square(benchmark::State& state) {
  velmora::arith::Limbs a(static_cast<std::size_t>(state.range(0)));
  std::uint32_t x = 123456789;
  for (auto& limb : a) limb = (x = x * 1103515245u + 12345u) % velmora::arith::kLimbBase;
  a.back() = 1 + a.back() % (velmora::arith::kLimbBase - 1);
  for (auto _ : state) benchmark::DoNotOptimize(velmora::arith::square(a, static_cast<std::size_t>(state.range(1))));
}
BENCHMARK(BM_Square)
    ->ArgsProduct({{16, 24, 32, 40, 48, 64, 96, 128, 256}, {1000000, 16, 24, 32, 40, 48, 64}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
