#include "run/tuning.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <thread>

namespace velmora::engine {
namespace {

const Tuning kMeasured{};

// Set by TuningScope: a run's own table, seen by the run's threads only.
thread_local const Tuning* current = nullptr;

// The cores this process may run on: those of its affinity mask (taskset,
// a container's cpuset), not all that the machine has.
unsigned usableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

}  // namespace

const Tuning& tuning() { return current != nullptr ? *current : kMeasured; }

bool twoCores() {
  static const bool several = usableCores() > 1;
  return several && tuning().twoThreads;
}

TuningScope::TuningScope(const Tuning* values) : saved_(current) {
  if (values != nullptr) current = values;
}

TuningScope::~TuningScope() { current = saved_; }

}  // namespace velmora::engine
