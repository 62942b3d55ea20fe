// Fuzz target: any bytes as a radicand text and a precision text, through
// everything that reads them. The input is split at its first line break:
// radicand before it, precision after it (none: the precision text is empty).
//
// Beyond "no crash, no access outside a text", a run that completes must hold
// together: its display is the result text of its root digits, the digits and
// the remainder are digit strings, and a continuation, and a continuation of
// that, equal a fresh run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "engine/extraction.h"
#include "engine/integer_reading.h"
#include "engine/precision_change.h"
#include "engine/radicand.h"
#include "engine/restored_state.h"
#include "engine/state_numbers.h"

namespace {

namespace engine = velmora::engine;

// Keeps every input fast: a run computes at most this many digits after the comma.
constexpr std::int32_t kMaxPrecision = 300;

void require(bool holds) {
  if (!holds) std::abort();
}

bool isDigitString(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

void checkState(const engine::RootState& s) {
  require(isDigitString(s.rootDigits.text()));
  require(s.rootDigits == "0" || s.rootDigits.text()[0] != '0');
  require(isDigitString(s.remainder.text()));
  require(s.remainder == "0" || s.remainder.text()[0] != '0');
  require(s.fractionDigits >= 0);
  require(s.display == engine::resultText(s.rootDigits.text(), s.fractionDigits));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const std::string_view radicand = input.substr(0, cut);
  const std::string_view precisionText = cut == std::string_view::npos ? std::string_view{} : input.substr(cut + 1);

  const std::int32_t precision = engine::readInteger(precisionText);
  engine::readInteger(radicand);

  // Normalising never writes the precision's padding out, so the full
  // precision is safe here, however large.
  const engine::Normalised normalised = engine::normalise(radicand, precision);
  if (const auto* s = std::get_if<engine::ScaledRadicand>(&normalised)) {
    require(!s->digits.empty() && s->digits[0] != '0');
    require(s->digits.size() <= radicand.size() + 2);
  }

  const std::int32_t bounded = precision > kMaxPrecision ? precision % (kMaxPrecision + 1) : precision;
  const engine::RunResult run = engine::extract(radicand, bounded);
  require(std::holds_alternative<engine::RefusedRadicand>(normalised) == (run.status == engine::RunResult::Status::Failed));
  engine::resultText(radicand, bounded < 0 ? 0 : bounded % 64);
  if (!run.done()) return 0;
  checkState(run.state);
  // Both exact paths leave the same state.
  for (const engine::Method method : {engine::Method::Digits, engine::Method::Newton}) {
    engine::RunControl control;
    control.method = method;
    require(engine::extract(radicand, bounded, control).state == run.state);
  }

  // The precision change, with the input's texts as entry box and precision box.
  for (const std::string_view shown : {std::string_view(run.state.display), radicand, std::string_view{}}) {
    const engine::PrecisionPlan plan = engine::planPrecisionChange(run.state, shown, precisionText);
    if (plan.kind != engine::PrecisionPlan::Kind::Continue) continue;
    require(plan.precision > run.state.fractionDigits);
    if (plan.precision > run.state.fractionDigits + kMaxPrecision) continue;
    const engine::RunResult continued = engine::continueRoot(run.state, plan.precision);
    require(continued.done());
    checkState(continued.state);
    const bool zero = std::holds_alternative<engine::ZeroRadicand>(normalised);
    if (!zero) require(continued.state == engine::extract(radicand, plan.precision).state);
    // And on again from there, past the length where long runs take over, on
    // both paths: the zero radicand's root stays zeros.
    const std::int64_t further = plan.precision + engine::kNewtonRootDigits + bounded % 64;
    for (const engine::Method method : {engine::Method::Digits, engine::Method::Newton}) {
      engine::RunControl control;
      control.method = method;
      const engine::RunResult again = engine::continueRoot(continued.state, further, control);
      require(again.done());
      checkState(again.state);
      if (zero) {
        require(again.state.rootDigits.text() == std::string(static_cast<std::size_t>(further) + 1, '0'));
        require(again.state.remainder == "0");
      } else {
        require(again.state == engine::extract(radicand, further).state);
      }
    }
    // The state as the window's worker holds it, its numbers worked out
    // ahead, continued: the fresh run's state.
    if (!zero) {
      engine::workOutNumbers(continued.state);
      const engine::RunResult there = engine::continueRoot(continued.state, further);
      require(there.done());
      require(there.state == engine::extract(radicand, further).state);
    }
  }
  return 0;
}
