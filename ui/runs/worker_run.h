// A long run of the window in the worker program, velmora-worker: a process
// of its own, which the window ends at once on Cancel, and whose failure
// (GMP aborts when an allocation fails) never takes the window along.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QProcess>
#include <QString>

#include "engine/extraction.h"
#include "engine/root_state.h"
#include "worker/protocol.h"

namespace velmora::ui {

// What the worker is asked: a fresh extraction, or the continuation of a
// state to more digits after the comma.
struct WorkerRequest {
  std::string radicand;  // the radicand text of the start press
  std::int64_t precision = 0;
  std::optional<engine::RootState> from;  // a continuation's state
};

// The numbers (root and remainder in binary) that the last worker sent
// after its result, and the state they belong to: a continuation of that
// state hands them to its worker, which then need not rebuild them from the
// digits. Opaque bytes to the window; the worker that takes them checks
// them. One for the window's life, shared with a worker still sending them.
// The state a worker replied, told by its root digits and its count of
// digits after the comma.
struct RepliedState {
  engine::Natural rootDigits;
  std::int64_t fractionDigits = -1;

  bool of(const engine::RootState& state) const {
    return fractionDigits == state.fractionDigits && rootDigits == state.rootDigits;
  }
};

struct WorkerNumbers {
  RepliedState state;
  std::shared_ptr<const std::string> bytes;

  bool belongTo(const engine::RootState& s) const { return bytes && state.of(s); }
  void hold(const RepliedState& of, std::string payload) {
    state = of;
    bytes = std::make_shared<const std::string>(std::move(payload));
  }
  void clear() { *this = WorkerNumbers(); }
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
// A worker that has replied a state goes on to send its numbers; they land
// in `numbers`, also once this object is gone. The next run ends such a
// worker, unless it continues that very state: it then waits for them.
class WorkerRun : public QObject {
  Q_OBJECT
 public:
  WorkerRun(WorkerRequest request, const engine::RunControl& control,
            std::shared_ptr<WorkerNumbers> numbers = nullptr);
  ~WorkerRun() override;

  // Starts the worker and sends the request; failing to start ends the run.
  void start();
  bool isFinished() const { return finished_; }
  // Ends the worker at once, whatever it is doing: the run is over, cancelled.
  void kill();
  // The run's outcome, once finished.
  engine::RunResult takeResult() { return std::move(result_); }

 signals:
  void finished();

 private:
  // Starts the worker once no earlier one is still sending numbers.
  void launch();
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
  std::shared_ptr<WorkerNumbers> numbers_;
  std::shared_ptr<const std::string> numbersSent_;
  // The state of the reply, once done, whose numbers follow.
  std::optional<RepliedState> replied_;
  QProcess* process_;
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
