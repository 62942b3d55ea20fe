// Identities and bounds that a result's exactness rests on, checked in every
// build, Release included: where one fails, a fault of memory or code has
// struck, and the run ends with ResultCheckFailed naming it instead of going
// on to print wrong digits. Kept to checks that cost nothing beside the work
// around them; the cheap-to-state but costly-to-check ones stay assert().
#pragma once

#include "engine/errors.h"

namespace velmora::engine {

// Ends the run: the identity `what` (a literal) did not hold.
[[noreturn]] inline void checkFailed(const char* what) { throw ResultCheckFailed(what); }

// `holds`, or the run ends naming `what`.
inline void checkAlways(bool holds, const char* what) {
  if (!holds) [[unlikely]]
    checkFailed(what);
}

}  // namespace velmora::engine
