// A root state's numbers in binary, worked out ahead of the continuation
// that reads them: a process that holds a state (the window's worker, once
// it has replied the result) continues it from the root and remainder
// themselves, instead of turning the root's digits back into binary and
// cubing them when the user raises the precision.
#pragma once

#include <atomic>

#include "engine/root_state.h"

namespace velmora::engine {

// Works out whichever of the root and remainder in binary `state` does not
// hold yet, and keeps them in it, from the numbers the run that made the
// state left, never from the digits: a fresh long root's remainder is a
// cube, a continued one's comes from the numbers of the step. On both cores,
// as a run; a caller that does it while the result is being shown lowers
// the priority of the thread it calls from, whose product threads inherit
// it on Linux. Throws RunCancelled when `stop` reads true between products
// (the state is as before, and a continuation works them out itself),
// std::bad_alloc when the memory is not there, ResultCheckFailed when a
// number fails its check.
void workOutNumbers(const RootState& state, const std::atomic<bool>* stop = nullptr);

}  // namespace velmora::engine
