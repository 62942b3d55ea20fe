// A root state made whole from its root digits and remainder.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/radicand.h"
#include "engine/root_state.h"

namespace velmora::engine {

// The state with `fractionDigits` digits after the comma, its display copy
// written from the root digits unless it went out piece by piece already
// (RunControl::resultOut).
inline RootState makeState(Natural rootDigits, Natural remainder, std::int64_t fractionDigits,
                           bool display = true) {
  RootState state;
  state.display = display ? resultText(rootDigits.text(), fractionDigits) : std::string();
  state.rootDigits = std::move(rootDigits);
  state.remainder = std::move(remainder);
  state.fractionDigits = fractionDigits;
  return state;
}

}  // namespace velmora::engine
