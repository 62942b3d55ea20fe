#include "runs/run_task.h"

#include <exception>
#include <limits>

#include <QtConcurrent/QtConcurrentRun>

#include "engine/extraction.h"
#include "runs/long_run.h"

namespace velmora::ui {

// Measured with velmora_window_bench --worker under Xvfb (the cube root of 2,
// start press to result painted, medians of 5 interleaved; 2 cores, load
// average about 1):
//   digits after the comma   10,000   100,000   1,000,000   10,000,000
//   in the window's process  5.2 ms   32.8 ms   350 ms      3.05 s
//   in the worker            8.7 ms   38.8 ms   331 ms      3.10 s
// Rounds under a load of 3 to 6 gave the worker 4-7 ms more up to 100,000
// digits, and at 10,000,000 anything from 1.8 s less to 1.3 s more.
// A worker's start costs about 5 ms. From 100,000 root digits on that is a
// fifth of the run or less and below what shows; below, a run ends long
// before its dialog would show, and the state a worker would hold takes a
// megabyte or less.

namespace {

// The thread sanitizer cannot follow the clone with which Qt starts a
// process (its runtime fails a check in the child): a build with it keeps
// every run in the window's process, on the threads it is there to watch.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMORA_THREADS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define VELMORA_THREADS_SANITIZED 1
#endif
#ifdef VELMORA_THREADS_SANITIZED
constexpr std::int64_t kStartThreshold = std::numeric_limits<std::int64_t>::max();
#else
constexpr std::int64_t kStartThreshold = kWorkerRootDigits;
#endif

}  // namespace

std::int64_t& workerRootDigits() {
  static std::int64_t threshold = kStartThreshold;
  return threshold;
}

RunWork RunWork::extraction(std::string radicand, std::int64_t precision) {
  RunWork work([radicand, precision](const engine::RunControl& control) {
    return engine::extract(radicand, precision, control);
  });
  if (engine::extractionRootDigits(radicand, precision) >= workerRootDigits())
    work.worker = WorkerRequest{std::move(radicand), precision, nullptr};
  return work;
}

RunWork RunWork::continuation(std::shared_ptr<const engine::RootState> state, std::string radicand,
                              std::int64_t precision) {
  RunWork work([state, precision](const engine::RunControl& control) {
    return engine::continueRoot(*state, precision, control);
  });
  if (engine::continuationRootDigits(*state, precision) >= workerRootDigits())
    work.worker = WorkerRequest{std::move(radicand), precision, std::move(state)};
  return work;
}

RunTask::RunTask(const RunWork& work, const engine::RunControl& control, HeldWorker* held)
    : work_(work), control_(control) {
  if (work_.worker) {
    worker_ = std::make_unique<WorkerRun>(*work_.worker, control_, held);
    connect(worker_.get(), &WorkerRun::finished, this, &RunTask::finished);
  } else {
    connect(&watcher_, &QFutureWatcherBase::finished, this, &RunTask::finished);
  }
}

RunTask::~RunTask() = default;

void RunTask::start() {
  if (worker_) {
    worker_->start();
    return;
  }
  watcher_.setFuture(QtConcurrent::run([this] {
    // Nothing may escape the pool thread.
    try {
      return work_.inProcess(control_);
    } catch (const std::exception&) {
      return failedRun(std::current_exception());
    }
  }));
}

bool RunTask::isFinished() const { return worker_ ? worker_->isFinished() : watcher_.isFinished(); }

void RunTask::stop() {
  if (worker_) worker_->kill();
}

void RunTask::waitForFinished() {
  if (worker_) {
    worker_->kill();
  } else {
    watcher_.waitForFinished();
  }
}

engine::RunResult RunTask::result() {
  return worker_ ? worker_->takeResult() : watcher_.result();
}

}  // namespace velmora::ui
