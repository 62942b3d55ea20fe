#include "engine/extraction.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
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

// More root digits than any machine holds the text of (a petabyte): a run
// to them is refused as memory that cannot be had before any count of them
// can overflow.
constexpr std::int64_t kMostRootDigits = std::int64_t{1} << 50;

// A refused radicand, thrown out of a run's body.
struct RunRefused : std::exception {
  explicit RunRefused(Error e) : error(e) {}
  const char* what() const noexcept override { return errorText(error).data(); }
  Error error;
};

// a + b for a, b >= 0, the largest std::int64_t where it would overflow.
std::int64_t saturatedSum(std::int64_t a, std::int64_t b) {
  return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max()
                                                          : a + b;
}

// The zero radicand's root: 0 at start-up, a zero for each root digit once
// continued.
bool zeroRoot(const RootState& state) {
  const std::string& root = state.rootDigits.text();
  return root.find_first_not_of('0') == std::string::npos;
}

// The root digits of a scaled radicand, one a triple:
// (|digits| + 3 zeroTriples + 2) / 3, without the product that could overflow.
std::int64_t rootDigitsOf(const ScaledRadicand& s) {
  return saturatedSum(static_cast<std::int64_t>((s.digits.size() + 2) / 3),
                      static_cast<std::int64_t>(std::min<std::uint64_t>(
                          s.zeroTriples, std::numeric_limits<std::int64_t>::max())));
}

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
    } else if (!control.display) {
      result.state.display = std::string();  // a short run's, made on the way
    }
    return result;
  } catch (const RunRefused& refused) {
    return failed(refused.error);
  } catch (const RunCancelled&) {
    RunResult result;
    result.status = RunResult::Status::Cancelled;
    return result;
  } catch (const std::bad_alloc&) {
    return failed(Error::OutOfMemory);
  } catch (const std::length_error&) {
    return failed(Error::OutOfMemory);  // a text longer than memory can hold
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

std::int64_t extractionRootDigits(std::string_view radicandText, std::int64_t precision) {
  const Normalised n = normalise(radicandText, precision);
  const auto* s = std::get_if<ScaledRadicand>(&n);
  return s == nullptr ? 0 : rootDigitsOf(*s);
}

std::int64_t continuationRootDigits(const RootState& state, std::int64_t precision) {
  if (precision <= state.fractionDigits || zeroRoot(state)) return 0;
  return saturatedSum(static_cast<std::int64_t>(state.rootDigits.text().size()),
                      precision - std::max<std::int64_t>(state.fractionDigits, 0));
}

RunResult extract(std::string_view radicandText, std::int64_t precision,
                  const RunControl& control) {
  return run(control, [&]() -> RootState {
    const Normalised n = normalise(radicandText, precision);
    if (const auto* refused = std::get_if<RefusedRadicand>(&n)) throw RunRefused(refused->error);
    if (std::holds_alternative<ZeroRadicand>(n)) return RootState{};
    const auto& s = std::get<ScaledRadicand>(n);
    const std::int64_t rootDigits = rootDigitsOf(s);
    if (rootDigits > kMostRootDigits) throw std::bad_alloc();
    RunMeter meter(control, s.fractionDigits);
    if (!takesNewton(control, rootDigits)) return digitsExtract(s, meter);
    return newtonExtract(s, rootDigits, meter);
  });
}

RunResult continueRoot(const RootState& state, std::int64_t precision,
                       const RunControl& control) {
  return run(control, [&]() -> RootState {
    // A state that has the digits already comes back as it is, once its
    // remainder has passed the check a run's own passes: a restored state
    // whose root is not the floor is refused here too, never handed back.
    if (precision <= state.fractionDigits) {
      (void)state.remainder.text();
      return state;
    }
    RunMeter meter(control, precision, state.fractionDigits);
    // The zero radicand's root stays zero: a digit 0 for each new digit after
    // the comma, and the remainder 0, written at once.
    if (zeroRoot(state)) {
      if (precision > kMostRootDigits) throw std::bad_alloc();
      std::string zeros(state.rootDigits.text().size() +
                            static_cast<std::size_t>(precision - std::max<std::int64_t>(state.fractionDigits, 0)),
                        '0');
      meter.report(precision, 1.0);
      return makeState(Natural(std::move(zeros)), Natural(), precision);
    }
    const std::int64_t rootDigits = continuationRootDigits(state, precision);
    if (rootDigits > kMostRootDigits) throw std::bad_alloc();
    if (!takesNewton(control, rootDigits)) return digitsContinue(state, precision, meter);
    return newtonContinue(state, precision, meter);
  });
}

}  // namespace velmora::engine
