// What a new precision text does to the shown result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/root_state.h"

namespace velmora::engine {

struct PrecisionPlan {
  enum class Kind {
    Nothing,   // the shown text is not the stored result, or the text is empty
    Recut,     // show the first `shownLength` characters of the display copy;
               // the state stays
    Continue,  // compute up to `precision` digits with continueRoot
  };
  Kind kind = Kind::Nothing;
  std::size_t shownLength = 0;
  std::int64_t precision = 0;
};

// `shown` is the text of the entry box, `precisionText` that of the precision
// box. The change acts only while `shown` is a beginning of the display copy.
// It re-cuts when the state already has the digits (state.fractionDigits >= P)
// and the precision text is not empty, and continues when it lacks them.
PrecisionPlan planPrecisionChange(const RootState& state, std::string_view shown,
                                  std::string_view precisionText);

}  // namespace velmora::engine
