/*
 * Builds the work for an extraction or a continuation and runs it either on Qt's thread pool or
 * through a WorkerRun when the root will be long. A RunWork always carries the in-process
 * function, and gets a worker request only when its estimate of root digits reaches
 * workerRootDigits(). RunTask picks its path once, in the constructor, from that request, and
 * passes on the finished signal of whichever runner it uses. start() follows construction, and
 * result() is read once finished has come.
 */
#include "ui/run_task.h"

#include <exception>
#include <variant>

#include <QtConcurrent/QtConcurrentRun>

#include "engine/radicand.h"
#include "ui/long_run.h"

namespace velmora::ui {

// Measured with velmora_window_bench --worker: FIXME

std::int64_t& workerRootDigits() {
  // One threshold for the whole process, read on each call; the returned reference lets callers
  // change it.
  static std::int64_t threshold = kWorkerRootDigits;
  return threshold;
}

RunWork RunWork::extraction(std::string radicand, std::int32_t precision) {
  RunWork work([radicand, precision](const engine::RunControl& control) {
    return engine::extract(radicand, precision, control);
  });
  // The root's digits, told from the scaled radicand without a digit computed.
  const engine::Normalised n = engine::normalise(radicand, precision);
  // Each root digit takes three radicand digits, rounded up: a scaled radicand of 7 digits gives
  // (7 + 2) / 3 = 3 root digits. Any other outcome of normalise keeps the work in process.
  if (const auto* s = std::get_if<engine::ScaledRadicand>(&n);
      s != nullptr && static_cast<std::int64_t>((s->size() + 2) / 3) 
          >= workerRootDigits()) {
    work.worker = WorkerRequest{std::move(radicand), precision, std::nullopt};
  }
  return work;
}

RunWork RunWork::continuation(engine::RootState state, std::string radicand,
                              std::int64_t precision) {
  RunWork work([state, precision](const engine::RunControl& control) {
    return engine::continueRoot(state, precision, control);
  });
  // The zero root goes on digit by digit, as the engine continues it.
  const std::string& root = state.rootDigits.text();
  // The estimate is the root's digits so far plus the fraction digits still asked for; a precision
  // no higher than the state's stays in process.
  if (precision > state.fractionDigits && root != "0" &&
      static_cast<std::int64_t>(root.size()) + (precision - state.fractionDigits) 
          >= workerRootDigits()) {
    work.worker = WorkerRequest{std::move(radicand), precision, std::move(state)};
  }
  return work;
}

RunTask::RunTask(const RunWork& work, const engine::RunControl& control, WorkerTexts texts)
    : work_(work), control_(control) {
  if (work_.worker) {
    worker_ = std::make_unique<WorkerRun>(*work_.worker, control_, std::move(texts));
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
  // The pool thread reads work_ and control_ through this, so the task outlives its future.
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

// With no worker this does nothing.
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
