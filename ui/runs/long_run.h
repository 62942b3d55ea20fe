// One engine run off the GUI thread, with the window waiting for it.
#pragma once

#include <atomic>
#include <exception>

#include "engine/extraction.h"
#include "window/captions.h"
#include "runs/run_task.h"

class QWidget;

namespace velmora::ui {

// Runs extractions and continuations on a pool thread, or long ones in the
// worker program (RunWork, ui/runs/run_task.h). The caller waits in a
// nested event loop, so the window keeps repainting and its timer keeps
// ticking, while the user's input is held back (InputHold): to the caller the
// run looks as if it had ended at once. A run that lasts longer than
// kDialogDelayMs brings up a progress dialog, modal through the input hold,
// whose Cancel stops it between two digits, or ends the worker at once.
// The caller waits rather than being called back because the handlers that
// start runs read as one straight line (a cancelled precision change puts
// the old text back right after its run), and what the user does meanwhile
// has to be held or dropped either way: a callback would add a state to each
// handler and keep the input hold all the same. The nested loop is the one a
// modal dialog's exec() runs; a press that comes back from the hold while a
// run goes on is refused by its handler (InputHold::replaying).
// The failed run that stands for `error`, the exception that ended a run or a
// handler: exhausted memory is Error::OutOfMemory, any other standard
// exception Error::Unexpected. The window's one place where an exception becomes an error.
engine::RunResult failedRun(const std::exception_ptr& error);

class LongRun {
 public:
  using Work = RunWork;

  static constexpr int kDialogDelayMs = 500;

  explicit LongRun(QWidget* window) : window_(window) {}

  // The result of `work`. Exhausted memory on the run's thread comes back as
  // a failed run with the text "Out of memory.".
  engine::RunResult run(const Work& work, const ProgressCaptions& captions);

  bool busy() const { return busy_; }
  // Asks the current run to stop, or ends its worker; run() then returns a
  // cancelled result.
  void cancel();

 private:
  QWidget* window_;
  // The worker that holds the last state a worker replied, for its
  // continuation.
  HeldWorker held_;
  std::atomic<bool> cancel_{false};
  RunTask* task_ = nullptr;  // the current run's
  bool busy_ = false;
};

}  // namespace velmora::ui
