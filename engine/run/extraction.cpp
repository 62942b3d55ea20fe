#include "engine/extraction.h"

#include <new>
#include <string>
#include <variant>

#include "digits/leading_group.h"
#include "digits/root_kernel.h"
#include "engine/integer_reading.h"
#include "engine/radicand.h"
#include "newton/newton_run.h"
#include "run/new_state.h"
#include "run/run_meter.h"
#include "run/tuning.h"

namespace velmora::engine {

const std::int64_t kNewtonRootDigits = Tuning{}.newtonRootDigits;

namespace {

RunResult failed(Error error) {
  RunResult result;
  result.status = RunResult::Status::Failed;
  result.error = error;
  return result;
}

// Runs `body`, which makes the new state; a stop, an exhausted memory or a
// refusal end it with no state at all. A result that the run did not hand
// out piece by piece goes out whole, when the caller takes it that way.
template <class Body>
RunResult run(const RunControl& control, Body&& body) {
  const TuningScope tuned(control.tuning);
  try {
    RunResult result;
    result.state = body();
    if (control.resultOut && !result.state.display.empty()) {
      control.resultOut(result.state.display);
      result.state.display.clear();
    }
    return result;
  } catch (const RefusedRadicand& refused) {
    return failed(refused.error);
  } catch (const RunCancelled&) {
    RunResult result;
    result.status = RunResult::Status::Cancelled;
    return result;
  } catch (const std::bad_alloc&) {
    return failed(Error::OutOfMemory);
  } catch (const ResultCheckFailed&) {
    return failed(Error::CheckFailed);
  }
}

bool takesNewton(const RunControl& control, std::int64_t rootDigits) {
  switch (control.method) {
    case Method::Digits: return false;
    case Method::Newton: return true;
    case Method::Automatic: break;
  }
  return rootDigits >= tuning().newtonRootDigits;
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
  const LeadingGroup lead = leadingGroup(s);
  const std::int32_t f = readInteger(lead.digits);
  std::int32_t cube = 0;
  std::string d1, d3, d;
  korench1(f, cube, d1, d3, d);
  const auto held = static_cast<std::int64_t>(d.size());
  RootKernel kernel(std::move(d), std::to_string(f - cube), d1, d3);

  const std::uint64_t steps = lead.triplesAfter(s);
  const std::int64_t integerDigits = held + static_cast<std::int64_t>(steps) - s.fractionDigits;
  // Past the typed digits, at() reads the precision's zero triples.
  const auto tripleAt = [&s, g = lead.end](std::uint64_t j) {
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

}  // namespace

RunResult extract(std::string_view radicandText, std::int64_t precision,
                  const RunControl& control) {
  return run(control, [&]() -> RootState {
    const Normalised n = normalise(radicandText, precision);
    if (const auto* refused = std::get_if<RefusedRadicand>(&n)) throw *refused;
    if (std::holds_alternative<ZeroRadicand>(n)) return RootState{};
    const auto& s = std::get<ScaledRadicand>(n);
    RunMeter meter(control, s.fractionDigits);
    const auto rootDigits = static_cast<std::int64_t>((s.size() + 2) / 3);
    if (!takesNewton(control, rootDigits)) return digitsExtract(s, meter);
    return newtonExtract(s, rootDigits, meter);
  });
}

RunResult continueRoot(const RootState& state, std::int64_t precision,
                       const RunControl& control) {
  if (precision <= state.fractionDigits) return run(control, [&] { return state; });
  return run(control, [&]() -> RootState {
    RunMeter meter(control, precision, state.fractionDigits);
    const std::string& root = state.rootDigits.text();
    const auto rootDigits =
        static_cast<std::int64_t>(root.size()) + (precision - state.fractionDigits);
    // The zero radicand's root, 0 at start-up or zeros once continued, goes on
    // digit by digit: the root is zero, which Newton's continuation cannot
    // start from.
    const bool zeroRoot = root.find_first_not_of('0') == std::string::npos;
    if (zeroRoot || !takesNewton(control, rootDigits)) return digitsContinue(state, precision, meter);
    return newtonContinue(state, precision, meter);
  });
}

}  // namespace velmora::engine
