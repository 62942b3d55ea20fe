#include "engine/precision_change.h"

#include "engine/integer_reading.h"

namespace velmora::engine {

PrecisionPlan planPrecisionChange(const RootState& state, std::string_view shown,
                                  std::string_view precisionText) {
  PrecisionPlan plan;
  plan.precision = readInteger(precisionText);
  // Act only while the entry box shows the stored result or a beginning of it.
  const std::string_view display = state.display;
  if (display.substr(0, shown.size()) != shown || shown.size() > display.size()) return plan;

  if (state.fractionDigits >= plan.precision) {
    if (precisionText.empty()) return plan;
    // Re-cut from the display copy: the integer part, and P digits after the
    // comma when there are any.
    const std::size_t comma = display.find(',');
    plan.shown = display.substr(0, comma);
    if (plan.precision > 0 && comma != std::string_view::npos && comma + 1 < display.size()) {
      plan.shown += ',';
      plan.shown += display.substr(comma + 1, static_cast<std::size_t>(plan.precision));
    }
    plan.kind = PrecisionPlan::Kind::Recut;
  } else {
    plan.kind = PrecisionPlan::Kind::Continue;
  }
  return plan;
}

}  // namespace velmora::engine
