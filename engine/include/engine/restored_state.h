// A root state rebuilt from what a caller keeps of it: the radicand text, the
// root digits and the count of digits after the comma. The remainder, which
// only a continuation reads, is not kept but worked out again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/root_state.h"

namespace velmora::engine {

// The state that extracting `radicandText` to `fractionDigits` digits after
// the comma leaves, or continuing to them leaves, given its root digits D (as
// the state holds them, leading zeros included). The remainder X - D^3, X the
// radicand scaled by 1000^fractionDigits, is worked out when it is first read,
// in time quasi-linear in the length of D; the display copy is made here,
// unless `display` is false (a worker that continues the state never reads
// it).
// Throws std::invalid_argument for what no run leaves: a radicand text that
// is refused; D not a string of digits, or with a leading zero; fractionDigits
// negative or below the radicand's own fraction triples; D of another length
// than the floor of the cube root of X has (one digit a triple of X); for
// the zero radicand, D other than "0". D is taken as the floor of the cube
// root of X until the remainder is read: the remainder is then checked as a
// run's own is, and root digits that are not the floor end that read with
// ResultCheckFailed (continueRoot reads it, whatever the precision).
RootState restoredState(std::string_view radicandText, std::string rootDigits,
                        std::int64_t fractionDigits, bool display = true);

}  // namespace velmora::engine
