// What one extraction leaves behind, and what a precision change continues from.
#pragma once

#include <cstdint>
#include <string>

#include "engine/natural.h"

namespace velmora::engine {

// For a radicand X scaled to an integer by 1000^fractionDigits:
// rootDigits is D = floor(cbrt X), remainder is X - D^3, and display is the
// result text of D with fractionDigits digits after the comma.
// The default value is the state before any extraction. A copy is cheap and
// may be read on another thread while the original lives on.
struct RootState {
  Natural remainder;
  Natural rootDigits;
  std::string display = "0";
  std::int64_t fractionDigits = 0;

  bool operator==(const RootState&) const = default;
};

}  // namespace velmora::engine
