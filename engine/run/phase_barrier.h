// The barrier at which a run's two workers meet between the phases of a
// product.
#pragma once

#include <barrier>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace velmora::engine {

// libstdc++ 12 builds std::barrier on atomic waits, which on a system
// without futexes (MinGW-w64) can miss a wake-up and leave a worker asleep
// for good: there the barrier is a mutex and a condition variable, with the
// members of std::barrier that the product uses.
template <class Completion>
class LockedBarrier {
 public:
  LockedBarrier(int count, Completion completion) : expected_(count), completion_(completion) {}

  void arrive_and_wait() {
    std::unique_lock lock(lock_);
    const std::uint64_t phase = phase_;
    if (++arrived_ == expected_) {
      finish();
      return;
    }
    done_.wait(lock, [&] { return phase_ != phase; });
  }

  void arrive_and_drop() {
    const std::lock_guard lock(lock_);
    if (--expected_ > 0 && arrived_ == expected_) finish();
  }

 private:
  void finish() {
    completion_();
    arrived_ = 0;
    ++phase_;
    done_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable done_;
  int expected_;
  int arrived_ = 0;
  std::uint64_t phase_ = 0;
  Completion completion_;
};

#if defined(__MINGW32__)
template <class Completion>
using PhaseBarrier = LockedBarrier<Completion>;
#else
template <class Completion>
using PhaseBarrier = std::barrier<Completion>;
#endif

}  // namespace velmora::engine
