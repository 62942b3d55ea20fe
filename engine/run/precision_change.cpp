#include "engine/precision_change.h"

#include <algorithm>

#include "engine/integer_reading.h"

namespace velmora::engine {

PrecisionPlan planPrecisionChange(const RootState& state, std::string_view shown,
                                  std::string_view precisionText) {
  PrecisionPlan plan;
  plan.precision = readInteger(precisionText);
  // Act only while the entry box shows the stored result or a beginning of it.
  const std::string_view display = state.display;
  if (shown.size() > display.size()) return plan;
  // The entry box shows the display copy itself, without a copy of its own:
  // a view of it needs no comparison.
  if (shown.data() != display.data() && display.compare(0, shown.size(), shown) != 0) return plan;

  if (state.fractionDigits >= plan.precision) {
    if (precisionText.empty()) return plan;
    // Re-cut from the display copy: the integer part, and P digits after the
    // comma when there are any.
    const std::size_t comma = display.find(',');
    if (comma == std::string_view::npos) {
      plan.shownLength = display.size();
    } else if (plan.precision > 0 && comma + 1 < display.size()) {
      const std::size_t digits = display.size() - comma - 1;
      plan.shownLength = comma + 1 + std::min(digits, static_cast<std::size_t>(plan.precision));
    } else {
      plan.shownLength = comma;
    }
    plan.kind = PrecisionPlan::Kind::Recut;
  } else {
    plan.kind = PrecisionPlan::Kind::Continue;
  }
  return plan;
}

}  // namespace velmora::engine
