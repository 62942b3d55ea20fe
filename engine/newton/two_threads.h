// Two pieces of work on the machine's two cores, where it has them.
#pragma once

#include <future>
#include <system_error>
#include <thread>
#include <utility>

#include "run/tuning.h"

namespace velmora::engine {

// Whether the work may take a second core: the machine has one and the
// engine's tuning allows it.
inline bool twoCores() { return tuning().twoThreads; }

// Runs `first` and `second`, on two threads when `parallel` is set and a
// thread can be had: a process short of threads or of address space for a
// thread's stack still finishes, one piece after the other. An exception
// from either is passed on once both have ended.
template <class First, class Second>
void runBoth(bool parallel, First&& first, Second&& second) {
  std::future<void> other;
  if (parallel) {
    try {
      other = std::async(std::launch::async, std::forward<First>(first));
    } catch (const std::system_error&) {
      parallel = false;
    }
  }
  if (!parallel) {
    first();
    second();
    return;
  }
  try {
    second();
  } catch (...) {
    other.wait();
    throw;
  }
  other.get();
}

}  // namespace velmora::engine
