// What one extraction leaves behind, and what a precision change continues from.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::engine {

// For a radicand X scaled to an integer by 1000^fractionDigits:
// rootDigits is D = floor(cbrt X), remainder is X - D^3 (canonical), and display
// is the result text of D with fractionDigits digits after the comma.
// The default value is the state before any extraction.
struct RootState {
  std::string remainder = "0";
  std::string rootDigits = "0";
  std::string display = "0";
  std::int64_t fractionDigits = 0;

  bool operator==(const RootState&) const = default;
};

}  // namespace velmora::engine
