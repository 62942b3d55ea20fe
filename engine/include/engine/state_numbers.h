// A root state's numbers in binary, handed from the process that made them
// to the next one that continues the state: a worker continues from the
// root and remainder themselves instead of turning the root's digits back
// into binary and cubing them.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "engine/root_state.h"

namespace velmora::engine {

// The root and remainder of `state` in binary, as bytes for another process
// of this build, with the count of digits after the comma they belong to.
// Whichever is not held yet is worked out from the numbers the run that made
// the state left, never from the digits: a fresh long root's remainder is a
// cube, a continued one's comes from the numbers of the step. Throws
// RunCancelled when `stop` reads true between products, std::bad_alloc when
// the memory is not there, ResultCheckFailed when a number fails its check.
std::string stateNumbers(const RootState& state, const std::atomic<bool>* stop = nullptr);

// Works out, in the same way, whichever of the root and remainder in binary
// `state` does not hold yet, and keeps them in it: a process that goes on
// holding the state continues it from them. On both cores, as a run; a
// caller that does it while the result is being shown lowers the priority
// of the thread it calls from, whose product threads inherit it on Linux.
void workOutNumbers(const RootState& state, const std::atomic<bool>* stop = nullptr);

// Gives `state`, rebuilt from its text by restoredState(radicandText, ...),
// the numbers stateNumbers() made for it in another process, once they are
// checked against its root digits and the radicand: the identity
// radicand = root^3 + remainder and the root's digits modulo primes drawn
// here, the remainder within its bounds, the digit count the same. False,
// with the state as it was, when the bytes are not its numbers (another
// state's, cut short, of another build). Costs a pass over the root's digits
// and the numbers; the radicand's typed digits are read once.
bool takeNumbers(const RootState& state, std::string_view radicandText, std::string_view numbers);

}  // namespace velmora::engine
