#include "engine/extraction.h"

#include <new>
#include <string>
#include <variant>

#include "engine/decimal_conversion.h"
#include "engine/integer_reading.h"
#include "engine/leading_group.h"
#include "engine/memory_budget.h"
#include "engine/natural_value.h"
#include "engine/newton_root.h"
#include "engine/radicand.h"
#include "engine/root_kernel.h"
#include "engine/run_meter.h"

namespace velmora::engine {

// Measured with velmora_bench (BM_Crossover: the cube root of 2, whole state
// read, remainder text included; medians of 5, 2-core x86-64 with AVX-512):
//   digits after the comma    20      30      40      50      100     1000
//   digit method              1.8 us  2.4 us  3.1 us  3.8 us  9.5 us  126 us
//   Newton's iteration        2.4 us  2.7 us  2.8 us  3.1 us  4.0 us  24 us
// The digit method is ahead up to 30 digits after the comma (31 root digits),
// the iteration from 40 (41 root digits); it takes over from 40 root digits.
const std::int64_t kNewtonRootDigits = 40;

namespace {

RunResult failed(std::string_view error) {
  RunResult result;
  result.status = RunResult::Status::Failed;
  result.error = error;
  return result;
}

// Runs `body`, which makes the new state; a stop, an exhausted memory or a
// refusal end it with no state at all.
template <class Body>
RunResult run(Body&& body) {
  try {
    RunResult result;
    result.state = body();
    return result;
  } catch (const RefusedRadicand& refused) {
    return failed(refused.message);
  } catch (const RunCancelled&) {
    RunResult result;
    result.status = RunResult::Status::Cancelled;
    return result;
  } catch (const std::bad_alloc&) {
    return failed(kOutOfMemoryError);
  }
}

RootState makeState(Natural rootDigits, Natural remainder, std::int64_t fractionDigits) {
  RootState state;
  state.display = resultText(rootDigits.text(), fractionDigits);
  state.rootDigits = std::move(rootDigits);
  state.remainder = std::move(remainder);
  state.fractionDigits = fractionDigits;
  return state;
}

bool takesNewton(const RunControl& control, std::int64_t rootDigits) {
  switch (control.method) {
    case Method::Digits: return false;
    case Method::Newton: return true;
    case Method::Automatic: break;
  }
  return rootDigits >= kNewtonRootDigits;
}

// --- the digit method --------------------------------------------------------

// Brings down `steps` triples, the j-th read by tripleAt(j), after `held` root
// digits of which `integerDigits` stand before the comma. Step j costs about
// held + j, which the share of work follows.
template <typename TripleAt>
void runDigits(RootKernel& kernel, std::int64_t held, std::int64_t integerDigits,
               std::uint64_t steps, TripleAt tripleAt, RunMeter& meter) {
  const double base = static_cast<double>(held) + 64;  // a step's fixed cost, in digits
  const auto workUpTo = [base](double j) { return j * base + j * (j - 1) / 2; };
  const double total = workUpTo(static_cast<double>(steps));
  for (std::uint64_t j = 0; j < steps; ++j) {
    meter.report(held + static_cast<std::int64_t>(j) - integerDigits,
                 workUpTo(static_cast<double>(j)) / total);
    kernel.step(tripleAt(j));
  }
  meter.report(held + static_cast<std::int64_t>(steps) - integerDigits, 1.0);
}

RootState digitsExtract(const ScaledRadicand& s, RunMeter& meter) {
  const std::uint64_t p = s.size();
  const std::int64_t q = s.integerDigits;

  // Leading group: the short leftmost triple with the next whole one, so that
  // whole triples remain behind it.
  const std::int64_t residue = ((q % 3) + 3) % 3;
  const std::uint64_t g = residue == 0 ? 6 : residue == 1 ? 4 : 5;
  std::string group;
  for (std::uint64_t i = 0; i < g && i < p; ++i) group += s.at(i);
  const std::int32_t f = readInteger(group);
  std::int32_t cube = 0;
  std::string d1, d3, d;
  korench1(f, cube, d1, d3, d);
  const auto held = static_cast<std::int64_t>(d.size());
  RootKernel kernel(std::move(d), std::to_string(f - cube), d1, d3);

  const std::uint64_t steps = p > g ? (p - g) / 3 : 0;
  const std::int64_t integerDigits = held + static_cast<std::int64_t>(steps) - s.fractionDigits;
  // Past the typed digits, at() reads the precision's zero triples.
  const auto tripleAt = [&s, g](std::uint64_t j) {
    const std::uint64_t at = g + 3 * j;
    return static_cast<std::uint32_t>(100 * (s.at(at) - '0') + 10 * (s.at(at + 1) - '0') +
                                      (s.at(at + 2) - '0'));
  };
  runDigits(kernel, held, integerDigits, steps, tripleAt, meter);
  std::string remainder = kernel.remainder();
  return makeState(kernel.takeRootDigits(), std::move(remainder), s.fractionDigits);
}

RootState digitsContinue(const RootState& state, std::int64_t precision, RunMeter& meter) {
  // Every radicand digit is used, so the further triples are zeros.
  const std::string& root = state.rootDigits.text();
  RootKernel kernel = RootKernel::continuing(root, state.remainder.text());
  const auto held = static_cast<std::int64_t>(root.size());
  runDigits(kernel, held, held - state.fractionDigits,
            static_cast<std::uint64_t>(precision - state.fractionDigits),
            [](std::uint64_t) { return std::uint32_t{0}; }, meter);
  std::string remainder = kernel.remainder();
  return makeState(kernel.takeRootDigits(), std::move(remainder), precision);
}

// --- Newton's iteration ------------------------------------------------------

// Splits a run's work between its parts in proportion to their estimated
// cost, so that the share reported follows the time spent.
class Stages {
 public:
  Stages(RunMeter& meter, std::int64_t integerDigits) : meter_(meter), integer_(integerDigits) {}
  // Sets the parts' weights: reading the radicand, the iteration, writing
  // the root.
  void plan(double in, double iteration, double out) {
    const double total = in + iteration + out;
    in_ = in / total;
    iteration_ = iteration / total;
  }
  void afterInput() { meter_.report(0, in_); }
  NewtonReport iteration() {
    return [this](std::int64_t rootBits, double work) {
      // A root of b bits has its first floor(b log10 2) decimal digits.
      const auto digits = static_cast<std::int64_t>(static_cast<double>(rootBits) * 0.30102999566);
      meter_.report(digits - integer_, in_ + iteration_ * work);
    };
  }
  // Writing the root out: every digit is established by then.
  ConversionReport output(std::int64_t precision) {
    return [this, precision](double share) {
      meter_.report(precision, in_ + iteration_ + (1 - in_ - iteration_) * share);
    };
  }
  void done(std::int64_t precision) { meter_.report(precision, 1.0); }

 private:
  RunMeter& meter_;
  std::int64_t integer_;
  double in_ = 0, iteration_ = 0;
};

// The memory for working out the remainder of a root of `rootDigits` digits
// once a run has ended: a few numbers of twice and three times the root's
// length, and GMP's room for their product.
std::uint64_t remainderBytes(std::int64_t rootDigits) {
  return 10 * static_cast<std::uint64_t>(rootDigits);
}

// The root of the scaled radicand `s`, which has `rootDigits` digits.
RootState newtonExtract(const ScaledRadicand& s, std::int64_t rootDigits, RunMeter& meter) {
  Stages stages(meter, rootDigits - s.fractionDigits);
  // Measured at 1,000,000 and 10,000,000 digits of the cube root of 2: the
  // power of ten takes a fifth of the iteration's time, writing the root
  // out four fifths; reading typed digits costs about what writing costs.
  const double typed = static_cast<double>(s.digits.size()) / static_cast<double>(rootDigits);
  stages.plan((s.zeroTriples > 0 ? 0.22 : 0.0) + 0.8 * typed, 1.0, 0.8);

  // n = typed digits * 1000^zeroTriples.
  mpz_class n = fromDecimal(s.digits, meter.stop());
  if (s.zeroTriples > 0) {
    meter.check();
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, 3 * s.zeroTriples);
    multiply(n, n, scale);
  }
  stages.afterInput();
  BinaryRoot root = newtonCubeRoot(n, stages.iteration());
  n = 0;
  // Exactly rootDigits digits, the first not zero.
  std::string digits(static_cast<std::size_t>(rootDigits), '0');
  writeDecimal(digits.data(), digits.size(), root.root, meter.stop(),
               stages.output(s.fractionDigits));
  stages.done(s.fractionDigits);
  return makeState(NaturalAccess::fromBinary(std::move(root.root), std::move(digits)),
                   NaturalAccess::deferred(std::move(root.remainder), remainderBytes(rootDigits)),
                   s.fractionDigits);
}

RootState newtonContinueRoot(const RootState& state, std::int64_t precision, RunMeter& meter) {
  const std::string& held = state.rootDigits.text();
  const auto k = static_cast<std::uint64_t>(precision - state.fractionDigits);
  const std::int64_t rootDigits = static_cast<std::int64_t>(held.size() + k);
  Stages stages(meter, rootDigits - precision);
  // Measured from 1,000,000 to 2,000,000 digits: the remainder held, worked
  // out first, takes about as long as the step; writing the new digits out
  // a little longer.
  stages.plan(1.0, 1.0, 2.4 * static_cast<double>(k) / static_cast<double>(rootDigits));

  const mpz_class& root = NaturalAccess::binary(state.rootDigits);
  const mpz_class& remainder = NaturalAccess::binary(state.remainder);
  stages.afterInput();
  ContinuedRoot continued = newtonContinue(root, remainder, k, stages.iteration());

  // The held digits lead the new root: only the k new ones are written.
  std::string digits(held.size() + k, '0');
  digits.replace(0, held.size(), held);
  writeDecimal(digits.data() + held.size(), k, continued.low, meter.stop(), stages.output(precision));
  stages.done(precision);
  const std::uint64_t bytes = remainderBytes(rootDigits);
  return makeState(NaturalAccess::deferred(std::move(continued.root), bytes, std::move(digits)),
                   NaturalAccess::deferred(std::move(continued.remainder), bytes), precision);
}

// From this many root digits on, a Newton run checks its memory first and
// keeps what it frees (FreedMemoryKept); below, its numbers take less than
// 2 MB, and reading the system's figures would cost more than the run.
constexpr std::int64_t kLongRunRootDigits = 100000;

// A Newton run of that length, inside the memory it needs: refused when the
// process cannot have it, as GMP cannot recover from a failed allocation.
template <class Body>
RootState longRun(std::int64_t rootDigits, std::uint64_t typedDigits, Body&& body) {
  if (rootDigits + static_cast<std::int64_t>(typedDigits) < kLongRunRootDigits) return body();
  if (!memoryAvailable(newtonPeakBytes(rootDigits, typedDigits))) throw std::bad_alloc();
  const FreedMemoryKept kept;
  return body();
}

}  // namespace

RunResult extract(std::string_view radicandText, std::int32_t precision,
                  const RunControl& control) {
  return run([&]() -> RootState {
    const Normalised n = normalise(radicandText, precision);
    if (const auto* refused = std::get_if<RefusedRadicand>(&n)) throw *refused;
    if (std::holds_alternative<ZeroRadicand>(n)) return RootState{};
    const auto& s = std::get<ScaledRadicand>(n);
    RunMeter meter(control, s.fractionDigits);
    const auto rootDigits = static_cast<std::int64_t>((s.size() + 2) / 3);
    if (!takesNewton(control, rootDigits)) return digitsExtract(s, meter);
    return longRun(rootDigits, s.digits.size(), [&] { return newtonExtract(s, rootDigits, meter); });
  });
}

RunResult continueRoot(const RootState& state, std::int64_t precision,
                       const RunControl& control) {
  if (precision <= state.fractionDigits) {
    RunResult result;
    result.state = state;
    return result;
  }
  return run([&]() -> RootState {
    RunMeter meter(control, precision, state.fractionDigits);
    const std::string& root = state.rootDigits.text();
    const auto rootDigits =
        static_cast<std::int64_t>(root.size()) + (precision - state.fractionDigits);
    // The zero root continues digit by digit, as from start-up.
    if (root == "0" || !takesNewton(control, rootDigits)) return digitsContinue(state, precision, meter);
    return longRun(rootDigits, 0, [&] { return newtonContinueRoot(state, precision, meter); });
  });
}

}  // namespace velmora::engine
