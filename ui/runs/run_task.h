// What a run of the window computes, and where it runs: short runs on a pool
// thread of the window's process, long ones in the worker program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include <QFutureWatcher>
#include <QObject>

#include "engine/extraction.h"
#include "engine/root_state.h"
#include "runs/worker_run.h"

namespace velmora::ui {

// Root digits from which a run goes to the worker program. Below, starting a
// worker and passing its result would cost a share of the run that shows,
// and the run ends within a fraction of a second anyway (the figures are in
// ui/runs/run_task.cpp).
inline constexpr std::int64_t kWorkerRootDigits = 100000;

// The threshold in force: kWorkerRootDigits, set otherwise by benchmarks that
// time both ways at one size.
std::int64_t& workerRootDigits();

// What a run computes: the engine's function, called on a pool thread, and
// for a long extraction or continuation the same as a request for the worker.
struct RunWork {
  std::function<engine::RunResult(const engine::RunControl&)> inProcess;
  std::optional<WorkerRequest> worker;  // set: the run goes to the worker

  // Any function of the run's control, run on a pool thread.
  template <class F, std::enable_if_t<std::is_invocable_r_v<engine::RunResult, F&,
                                                             const engine::RunControl&>,
                                      int> = 0>
  RunWork(F f) : inProcess(std::move(f)) {}  // NOLINT(google-explicit-constructor)

  // The start press: engine::extract(radicand, precision).
  static RunWork extraction(std::string radicand, std::int64_t precision);
  // A precision change: engine::continueRoot(state, precision); `radicand`
  // is the text of the start press that left the state. The state is read
  // where it lies, not copied: its display copy alone is as long as the root.
  static RunWork continuation(std::shared_ptr<const engine::RootState> state, std::string radicand,
                              std::int64_t precision);
};

// One run as the window waits for it. `finished` is emitted once it is over,
// on the GUI thread.
class RunTask : public QObject {
  Q_OBJECT
 public:
  // Both are read until the task is destroyed. A worker that replies its
  // state goes on holding it in `held`, and a continuation of that state
  // runs there.
  RunTask(const RunWork& work, const engine::RunControl& control, HeldWorker* held = nullptr);
  ~RunTask() override;

  void start();
  bool isFinished() const;
  // A worker is killed at once and the run is over; a run on a pool thread
  // stops at its next check of control.cancel, which the caller sets.
  void stop();
  // Waits until the run is over (a quitting application).
  void waitForFinished();
  engine::RunResult result();

 signals:
  void finished();

 private:
  const RunWork& work_;
  const engine::RunControl& control_;
  QFutureWatcher<engine::RunResult> watcher_;
  std::unique_ptr<WorkerRun> worker_;
};

}  // namespace velmora::ui
