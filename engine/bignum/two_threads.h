// Two pieces of work on the machine's two cores, where it has them.
#pragma once

#include <atomic>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

#include "run/tuning.h"

namespace velmora::engine {

// The stop request of the run this thread works for, read by the long
// products between their passes; the second thread of runBoth takes it over,
// and the run's table of sizes with it.
inline thread_local const std::atomic<bool>* runStop = nullptr;

// Sets this thread's stop request for a scope.
class StopScope {
 public:
  explicit StopScope(const std::atomic<bool>* stop) : saved_(runStop) { runStop = stop; }
  ~StopScope() { runStop = saved_; }
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  const std::atomic<bool>* saved_;
};

// Runs `first` and `second`, on two threads when `parallel` is set and a
// thread can be had: a process short of threads or of address space for a
// thread's stack still finishes, one piece after the other. An exception
// from either is passed on once both have ended.
template <class First, class Second>
void runBoth(bool parallel, First&& first, Second&& second) {
  std::future<void> other;
  if (parallel) {
    try {
      other = std::async(std::launch::async, [stop = runStop, sizes = &tuning(), &first] {
        const StopScope scope(stop);
        const TuningScope tuned(sizes);
        first();
      });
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
