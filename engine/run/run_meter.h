// Progress and stop requests inside a run, as the engine's paths see them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>

#include "engine/extraction.h"

namespace velmora::engine {

// Thrown out of a run, from wherever it stands, once a stop has been asked
// for; extract() and continueRoot() turn it into RunResult::Status::Cancelled.
struct RunCancelled : std::exception {
  const char* what() const noexcept override { return "the run was stopped"; }
};

// Throws RunCancelled once `stop` (none: never) reads true.
inline void throwIfStopped(const std::atomic<bool>* stop) {
  if (stop != nullptr && stop->load(std::memory_order_relaxed)) throw RunCancelled{};
}

class RunMeter {
 public:
  // `precision`: the digits after the comma the result will have; `held`:
  // those it starts with. Reports the start.
  RunMeter(const RunControl& control, std::int64_t precision, std::int64_t held = 0)
      : control_(control), precision_(precision), digits_(held) {
    report(held, 0);
  }

  const std::atomic<bool>* stop() const { return control_.cancel; }
  const RunControl& control() const { return control_; }

  // Throws RunCancelled once a stop has been asked for.
  void check() const { throwIfStopped(control_.cancel); }

  // Digits after the comma established and share of the work done; neither
  // goes back.
  void report(std::int64_t digits, double work) {
    digits_ = std::clamp(digits, digits_, precision_);
    work_ = std::clamp(work, work_, 1.0);
    if (control_.progress) control_.progress(Progress{digits_, precision_, work_});
    check();
  }

 private:
  const RunControl& control_;
  std::int64_t precision_;
  std::int64_t digits_;
  double work_ = 0;
};

}  // namespace velmora::engine
