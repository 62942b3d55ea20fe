// A long run of the window in the worker program, velmora-worker: a process
// of its own, which the window ends at once on Cancel, and whose failure
// (GMP aborts when an allocation fails) never takes the window along.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include "engine/extraction.h"
#include "engine/root_state.h"
#include "worker/protocol.h"

namespace velmora::ui {

// What the worker is asked: a fresh extraction, or the continuation of a
// state to more digits after the comma.
struct WorkerRequest {
  std::string radicand;  // the radicand text of the start press
  std::int64_t precision = 0;
  std::shared_ptr<const engine::RootState> from;  // a continuation's state
};

// The state a worker replied, told by its root digits and its count of
// digits after the comma.
struct RepliedState {
  engine::Natural rootDigits;
  std::int64_t fractionDigits;

  explicit RepliedState(const engine::RootState& state)
      : rootDigits(state.rootDigits), fractionDigits(state.fractionDigits) {}

  bool of(const engine::RootState& state) const {
    return fractionDigits == state.fractionDigits && rootDigits == state.rootDigits;
  }
};

// The worker that replied the window's last long state and holds it, its
// root and remainder in binary: a continuation of that state runs there from
// a request of two frames, sends no digits and rebuilds nothing. One for the
// window's life (LongRun's); a run of any other state ends it. A continuation
// cancelled in it stops at its next check, and the worker holds the earlier
// state again: ready once it says so, ended when it has not within
// kCancelWaitMs.
class HeldWorker : public QObject {
  Q_OBJECT
 public:
  static constexpr int kCancelWaitMs = 2000;

  HeldWorker();
  ~HeldWorker() override;

  // Whether the worker holds `state`, ready or on its way back from a cancel.
  bool holds(const engine::RootState& state) const;
  // Neither on its way back from a cancel nor still ending.
  bool ready() const { return !cancelling_ && dying_ == nullptr; }
  // Takes over `process`, which holds `state` and replies through `reader`;
  // `cancelling`: it was told to cancel the continuation it runs, and holds
  // `state` again once it says so. Any worker held before is ended.
  void hold(QProcess* process, worker::FrameReader reader, RepliedState state, bool cancelling);
  // The worker, handed over to the run that continues its state.
  QProcess* take(worker::FrameReader& reader);
  // Ends the worker, if there is one: settled once it has ended.
  void end();

 signals:
  // The worker is ready after a cancel, or has ended.
  void settled();

 private:
  void read();

  QProcess* process_ = nullptr;
  QProcess* dying_ = nullptr;  // killed, not yet ended
  worker::FrameReader reader_;
  std::optional<RepliedState> state_;
  bool cancelling_ = false;
  bool replaced_ = false;  // the run replied its state before it read the cancel
  QTimer wait_;
};

// The worker program: the file that $VELMORA_WORKER names when it is set;
// else velmora-worker beside the program (the build tree), else in the
// program's libexec folder as installed (../libexec/velmora from bin/ under
// the usual prefix). Empty when there is none: a long run then fails as a
// worker that cannot start does (Error::Unexpected, with a warning that says
// where the window looked), rather than run where Cancel cannot end it at
// once.
QString workerProgram();

// One run of the worker. Progress reaches control.progress on the GUI thread
// as the worker reports it; `finished` is emitted once, when the reply is in,
// the worker is gone or it was killed. A worker that ends without a reply is
// a failed run: Error::OutOfMemory when its last words say so or the kernel's
// OOM killer ended it, else Error::Unexpected.
//
// A worker that has replied a state goes on holding it, in `held`, also once
// this object is gone; a continuation of that state runs there, and its
// Cancel leaves the worker holding the state. The owner of `held` ends a
// worker that holds another state before the run (LongRun::run); the run
// starts its own once that one has ended.
class WorkerRun : public QObject {
  Q_OBJECT
 public:
  WorkerRun(WorkerRequest request, const engine::RunControl& control, HeldWorker* held = nullptr);
  ~WorkerRun() override;

  // Starts the worker and sends the request; failing to start ends the run.
  void start();
  bool isFinished() const { return finished_; }
  // The run is over, cancelled: the worker is ended at once, whatever it is
  // doing, or, when it holds the state the run continues, told to stop.
  void kill();
  // The run's outcome, once finished.
  engine::RunResult takeResult() { return std::move(result_); }

 signals:
  void finished();

 private:
  // Starts a worker for the request.
  void launch();
  // Continues in the held worker.
  void adopt();
  void listen();
  void add(std::string_view name, std::string_view payload);
  void writeRequest();
  void readReply();
  void readErrors();
  void take(worker::Frame frame);
  // The reply's state, built and handed over.
  void complete();
  void exited(int exitCode, QProcess::ExitStatus status);
  // Kills the worker and ends the run with `result`.
  void end(engine::RunResult result);
  void finish(engine::RunResult result);
  void fail(engine::Error error);
  // The process left to end on its own: its object goes once it has.
  void letGo();

  WorkerRequest request_;
  const engine::RunControl& control_;
  HeldWorker* held_;
  // The state of the reply, once done, which the worker holds.
  std::optional<RepliedState> replied_;
  QProcess* process_ = nullptr;
  bool adopted_ = false;  // the worker held the state before this run
  // The request as pieces written in turn, so that a gigabyte of root digits
  // goes out in pieces from the state's own text and is never copied whole.
  std::deque<std::string> headers_;  // a deque: the pieces point into its strings
  std::vector<std::string_view> pieces_;
  std::size_t piece_ = 0, offset_ = 0;
  worker::FrameReader reader_;
  std::optional<std::int64_t> fractionDigits_;
  std::optional<std::string> rootDigits_;
  std::optional<engine::Error> failure_;
  bool done_ = false;
  bool broken_ = false;
  std::string errors_;  // the end of the worker's standard error
  std::optional<long long> oomKillsBefore_;
  engine::RunResult result_;
  bool finished_ = false;
};

}  // namespace velmora::ui
