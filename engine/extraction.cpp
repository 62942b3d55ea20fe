#include "engine/extraction.h"

#include <new>
#include <string>
#include <variant>

#include "engine/integer_reading.h"
#include "engine/leading_group.h"
#include "engine/radicand.h"
#include "engine/root_kernel.h"

namespace velmora::engine {
namespace {

RunResult done(std::string remainder, std::string rootDigits, std::int64_t fractionDigits) {
  RunResult result;
  result.state.display = resultText(rootDigits, fractionDigits);
  result.state.remainder = std::move(remainder);
  result.state.rootDigits = std::move(rootDigits);
  result.state.fractionDigits = fractionDigits;
  return result;
}

RunResult failed(std::string_view error) {
  RunResult result;
  result.status = RunResult::Status::Failed;
  result.error = error;
  return result;
}

RunResult cancelled() {
  RunResult result;
  result.status = RunResult::Status::Cancelled;
  return result;
}

bool stopRequested(const RunControl& control) {
  return control.cancel != nullptr && control.cancel->load(std::memory_order_relaxed);
}

// Brings down `steps` triples, the j-th read by tripleAt(j); reports each digit.
template <typename TripleAt>
bool runDigits(RootKernel& kernel, std::uint64_t steps, TripleAt tripleAt,
               const RunControl& control) {
  if (control.progress) control.progress(0, steps);
  for (std::uint64_t j = 0; j < steps; ++j) {
    if (stopRequested(control)) return false;
    kernel.step(tripleAt(j));
    if (control.progress) control.progress(j + 1, steps);
  }
  return true;
}

RunResult extractScaled(const ScaledRadicand& s, const RunControl& control) {
  const std::uint64_t p = s.size();
  const std::int64_t q = s.integerDigits;
  const std::int64_t r = s.fractionDigits;

  // Short path: up to three integer digits and nothing after the comma.
  if (r == 0 && static_cast<std::int64_t>(p) == q && p <= 3) {
    const std::int64_t x = readInteger(s.digits);
    std::int64_t d = 1;
    while ((d + 1) * (d + 1) * (d + 1) <= x) ++d;
    return done(std::to_string(x - d * d * d), std::to_string(d), 0);
  }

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
  RootKernel kernel(std::move(d), std::to_string(f - cube), d1, d3);

  const std::uint64_t steps = p > g ? (p - g) / 3 : 0;
  // Past the typed digits, at() reads the precision's zero triples.
  const auto tripleAt = [&s, g](std::uint64_t j) {
    const std::uint64_t at = g + 3 * j;
    return static_cast<std::uint32_t>(100 * (s.at(at) - '0') + 10 * (s.at(at + 1) - '0') +
                                      (s.at(at + 2) - '0'));
  };
  if (!runDigits(kernel, steps, tripleAt, control)) return cancelled();
  std::string remainder = kernel.remainder();
  return done(std::move(remainder), kernel.takeRootDigits(), r);
}

}  // namespace

RunResult extract(std::string_view radicandText, std::int32_t precision,
                  const RunControl& control) {
  try {
    const Normalised n = normalise(radicandText, precision);
    if (const auto* refused = std::get_if<RefusedRadicand>(&n)) return failed(refused->message);
    if (std::holds_alternative<ZeroRadicand>(n)) return done("0", "0", 0);
    return extractScaled(std::get<ScaledRadicand>(n), control);
  } catch (const std::bad_alloc&) {
    return failed(kOutOfMemoryError);
  }
}

RunResult continueRoot(const RootState& state, std::int64_t precision,
                       const RunControl& control) {
  if (precision <= state.fractionDigits) return done(state.remainder, state.rootDigits,
                                                     state.fractionDigits);
  try {
    // Every radicand digit is used, so the further triples are zeros.
    RootKernel kernel = RootKernel::continuing(state.rootDigits, state.remainder);
    const auto steps = static_cast<std::uint64_t>(precision - state.fractionDigits);
    if (!runDigits(kernel, steps, [](std::uint64_t) { return std::uint32_t{0}; }, control))
      return cancelled();
    std::string remainder = kernel.remainder();
    return done(std::move(remainder), kernel.takeRootDigits(), precision);
  } catch (const std::bad_alloc&) {
    return failed(kOutOfMemoryError);
  }
}

}  // namespace velmora::engine
