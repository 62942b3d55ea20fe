#include "runs/worker_run.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "engine/radicand.h"
#include "engine/restored_state.h"

namespace velmora::ui {

namespace {

// Lets go of a worker's process object, no longer listened to by `listener`:
// at once when the process has ended, else when it ends (killed first when
// `kill`). A killed worker takes a moment to give its memory back to the
// system; the window does not wait for that.
void letProcessGo(QProcess* process, QObject* listener, bool kill) {
  process->disconnect(listener);
  if (process->state() == QProcess::NotRunning) {
    process->deleteLater();
    return;
  }
  if (kill) process->kill();
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

namespace frame = worker::frame;

// The request goes out in pieces of this size, each written once the last
// has left (bytesWritten).
constexpr std::size_t kWritePiece = std::size_t{1} << 20;
// What is kept of the worker's standard error: GMP's last word before it
// aborts.
constexpr std::size_t kErrorTail = 4096;

QString programFile() {
  QString name = QString::fromUtf8(worker::kProgramName.data(), qsizetype(worker::kProgramName.size()));
#ifdef Q_OS_WIN
  name += QStringLiteral(".exe");
#endif
  return name;
}

// The processes of this program's control group that any OOM killer ended
// so far (cgroup v2's memory.events); nothing where the system does not say.
// A worker inherits the window's group, so a count that rose while it ran
// tells a kernel's kill for memory from any other.
std::optional<long long> oomKills() {
#ifdef Q_OS_LINUX
  QFile cgroups(QStringLiteral("/proc/self/cgroup"));
  if (!cgroups.open(QIODevice::ReadOnly)) return std::nullopt;
  QString group;
  for (const QByteArray& line : cgroups.readAll().split('\n'))
    if (line.startsWith("0::")) group = QString::fromUtf8(line.mid(3));
  if (group.isEmpty()) return std::nullopt;
  QFile events(QStringLiteral("/sys/fs/cgroup") + group + QStringLiteral("/memory.events"));
  if (!events.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : events.readAll().split('\n')) {
    if (!line.startsWith("oom_kill ")) continue;
    bool ok = false;
    const long long count = line.mid(9).trimmed().toLongLong(&ok);
    if (ok) return count;
  }
#endif
  return std::nullopt;
}

// The last words of a process that found no memory: the engine's, when GMP
// cannot have any even outside the run's plan; GMP's own before it aborts;
// the C++ runtime's for an exhausted allocation nothing caught.
bool saysOutOfMemory(const std::string& errors) {
  for (const std::string_view words : {engine::errorText(engine::Error::OutOfMemory),
                                       std::string_view("Cannot allocate memory"),
                                       std::string_view("std::bad_alloc")}) {
    if (errors.find(words) != std::string::npos) return true;
  }
  return false;
}

// How a read of a worker's reply ended: all that was written is read, the
// reader of the frames was told to stop, or the reply is no frame stream.
enum class Reading { Waiting, Stopped, Broken };

// Reads what `process` wrote into `reader`, handing each whole frame to
// `onFrame`, which returns whether to read on.
template <class OnFrame>
Reading readFrames(QProcess* process, worker::FrameReader& reader, OnFrame onFrame) {
  for (;;) {
    const std::span<char> space = reader.space();
    const qint64 got = process->read(space.data(), qint64(space.size()));
    if (got <= 0) return Reading::Waiting;
    if (!reader.advance(std::size_t(got))) return Reading::Broken;
    if (reader.hasFrame() && !onFrame(reader.take())) return Reading::Stopped;
  }
}

engine::RunResult failedWith(engine::Error error) {
  engine::RunResult result;
  result.status = engine::RunResult::Status::Failed;
  result.error = error;
  return result;
}

}  // namespace

QString workerProgram() {
  const QString named = qEnvironmentVariable(worker::kProgramVariable.data());
  if (!named.isEmpty()) return named;
  const QString dir = QCoreApplication::applicationDirPath();
  for (const QString& path :
       {dir + u'/' + programFile(),
        dir + QStringLiteral("/" VELMORA_LIBEXEC_FROM_BIN "/velmora/") + programFile()}) {
    if (QFileInfo(path).isExecutable()) return path;
  }
  return {};
}

HeldWorker::HeldWorker() {
  wait_.setSingleShot(true);
  connect(&wait_, &QTimer::timeout, this, &HeldWorker::end);
}

HeldWorker::~HeldWorker() {
  for (QProcess* process : {std::exchange(process_, nullptr), std::exchange(dying_, nullptr)})
    if (process != nullptr) letProcessGo(process, this, true);
}

bool HeldWorker::holds(const engine::RootState& state) const {
  return process_ != nullptr && process_->state() == QProcess::Running && state_ && state_->of(state);
}

void HeldWorker::hold(QProcess* process, worker::FrameReader reader, RepliedState state, bool cancelling) {
  end();
  process_ = process;
  reader_ = std::move(reader);
  state_ = std::move(state);
  cancelling_ = cancelling;
  replaced_ = false;
  connect(process_, &QProcess::readyReadStandardOutput, this, &HeldWorker::read);
  connect(process_, &QProcess::finished, this, &HeldWorker::end);
  if (cancelling_) wait_.start(kCancelWaitMs);
  read();
}

QProcess* HeldWorker::take(worker::FrameReader& reader) {
  wait_.stop();
  state_.reset();
  cancelling_ = false;
  reader = std::exchange(reader_, worker::FrameReader());
  QProcess* process = std::exchange(process_, nullptr);
  if (process != nullptr) process->disconnect(this);
  return process;
}

void HeldWorker::end() {
  wait_.stop();
  state_.reset();
  cancelling_ = false;
  reader_ = worker::FrameReader();
  QProcess* process = std::exchange(process_, nullptr);
  if (process != nullptr && process->state() != QProcess::NotRunning && dying_ == nullptr) {
    // Settled once it has ended and its memory is back.
    process->disconnect(this);
    dying_ = process;
    connect(process, &QProcess::finished, this, [this, process] {
      dying_ = nullptr;
      process->deleteLater();
      emit settled();
    });
    process->kill();
    return;
  }
  if (process != nullptr) letProcessGo(process, this, true);
  emit settled();
}

// A held worker says nothing until it is asked; one that was told to cancel
// says "cancelled", after what is left of the run's own reply.
void HeldWorker::read() {
  if (process_ == nullptr) return;
  bool fault = false, answered = false;
  try {
    const Reading reading = readFrames(process_, reader_, [&](worker::Frame f) {
      if (!cancelling_) {
        fault = true;
      } else if (f.name == frame::kCancelled) {
        answered = true;
      } else if (f.name == frame::kFractionDigits || f.name == frame::kRoot || f.name == frame::kDone) {
        replaced_ = true;  // the run got done first: the worker holds its state now
      } else if (f.name != frame::kProgress && f.name != frame::kFailed) {
        fault = true;
      }
      return !fault && !answered;
    });
    fault = fault || reading == Reading::Broken;
  } catch (const std::bad_alloc&) {
    fault = true;
  } catch (const std::length_error&) {
    fault = true;
  }
  if (fault || (answered && replaced_)) {
    end();
  } else if (answered) {
    wait_.stop();
    cancelling_ = false;
    emit settled();
  }
}

WorkerRun::WorkerRun(WorkerRequest request, const engine::RunControl& control, HeldWorker* held)
    : request_(std::move(request)), control_(control), held_(held) {}

WorkerRun::~WorkerRun() {
  if (process_ != nullptr && process_->state() != QProcess::NotRunning && held_ != nullptr) {
    // A worker that replied its state holds it; one whose continuation of
    // the state it held failed holds that one still.
    std::optional<RepliedState> holding = replied_;
    if (!holding && adopted_ && failure_)
      holding = RepliedState(*request_.from);
    if (holding) {
      process_->disconnect(this);
      held_->hold(std::exchange(process_, nullptr), std::move(reader_), std::move(*holding), false);
      return;
    }
  }
  if (process_ != nullptr && process_->state() != QProcess::NotRunning) process_->kill();
  letGo();
}

void WorkerRun::listen() {
  connect(process_, &QProcess::bytesWritten, this, &WorkerRun::writeRequest);
  connect(process_, &QProcess::readyReadStandardOutput, this, &WorkerRun::readReply);
  connect(process_, &QProcess::readyReadStandardError, this, &WorkerRun::readErrors);
  connect(process_, &QProcess::finished, this, &WorkerRun::exited);
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    qWarning("velmora: the worker program %s cannot be started: %s",
             qPrintable(process_->program()), qPrintable(process_->errorString()));
    fail(engine::Error::Unexpected);
  });
}

void WorkerRun::start() {
  if (finished_) return;
  if (held_ != nullptr) {
    // Back from a cancel, or ended with its memory given back, in a moment:
    // a run that needs that memory would otherwise find it still taken.
    if (!held_->ready()) {
      connect(held_, &HeldWorker::settled, this, &WorkerRun::start, Qt::SingleShotConnection);
      return;
    }
    if (request_.from && held_->holds(*request_.from)) {
      adopt();
      return;
    }
  }
  launch();
}

// The request's frames, the payloads read where they lie.
void WorkerRun::add(std::string_view name, std::string_view payload) {
  headers_.push_back(worker::frameHeader(name, payload.size()));
  pieces_.push_back(headers_.back());
  pieces_.push_back(payload);
}

void WorkerRun::adopt() {
  adopted_ = true;
  process_ = held_->take(reader_);
  listen();
  headers_.push_back(std::to_string(request_.precision));
  add(frame::kPrecision, headers_.back());
  add(frame::kRun, {});
  oomKillsBefore_ = oomKills();
  writeRequest();
}

void WorkerRun::launch() {
  const QString program = workerProgram();
  if (program.isEmpty()) {
    qWarning("velmora: no worker program: %s names none, and there is none in %s or %s",
             worker::kProgramVariable.data(), qPrintable(QCoreApplication::applicationDirPath()),
             qPrintable(QCoreApplication::applicationDirPath() +
                        QStringLiteral("/" VELMORA_LIBEXEC_FROM_BIN "/velmora")));
    fail(engine::Error::Unexpected);
    return;
  }
  add(frame::kRadicand, request_.radicand);
  if (request_.from) {
    add(frame::kRoot, request_.from->rootDigits.text());
    headers_.push_back(std::to_string(request_.from->fractionDigits));
    add(frame::kFractionDigits, headers_.back());
  }
  headers_.push_back(std::to_string(request_.precision));
  add(frame::kPrecision, headers_.back());
  add(frame::kRun, {});

  oomKillsBefore_ = oomKills();
  process_ = new QProcess;
  listen();
  process_->start(program, {});
  if (!finished_ && process_ != nullptr && process_->state() != QProcess::NotRunning) writeRequest();
}

void WorkerRun::writeRequest() {
  while (process_ != nullptr && piece_ < pieces_.size() &&
         process_->bytesToWrite() < qint64(kWritePiece)) {
    const std::string_view piece = pieces_[piece_];
    const std::size_t n = std::min(kWritePiece, piece.size() - offset_);
    if (n > 0 && process_->write(piece.data() + offset_, qint64(n)) < 0) return;
    offset_ += n;
    if (offset_ == piece.size()) {
      ++piece_;
      offset_ = 0;
    }
  }
}

void WorkerRun::readReply() {
  // Nothing may escape into the event loop: a reply too long for the
  // window's memory ends the run, the worker with it.
  if (process_ == nullptr || broken_) return;
  try {
    const Reading reading = readFrames(process_, reader_, [this](worker::Frame f) {
      take(std::move(f));
      return process_ != nullptr && !broken_;
    });
    if (reading == Reading::Broken) broken_ = true;
  } catch (const std::bad_alloc&) {
    end(failedWith(engine::Error::OutOfMemory));
  } catch (const std::length_error&) {
    end(failedWith(engine::Error::OutOfMemory));
  }
}

void WorkerRun::readErrors() {
  if (process_ == nullptr) return;
  errors_ += process_->readAllStandardError().toStdString();
  if (errors_.size() > kErrorTail) errors_.erase(0, errors_.size() - kErrorTail);
}

void WorkerRun::take(worker::Frame f) {
  if (f.name == frame::kProgress) {
    const std::optional<engine::Progress> progress = worker::readProgress(f.payload);
    if (!progress) broken_ = true;
    else if (control_.progress) control_.progress(*progress);
  } else if (f.name == frame::kFractionDigits) {
    fractionDigits_ = worker::readNumber(f.payload);
    broken_ = !fractionDigits_;
  } else if (f.name == frame::kRoot) {
    rootDigits_ = std::move(f.payload);
  } else if (f.name == frame::kDone) {
    done_ = true;
    // The result is whole: it is shown now, while the worker goes on to
    // work out its numbers.
    if (!broken_ && rootDigits_ && fractionDigits_) complete();
  } else if (f.name == frame::kFailed) {
    failure_ = worker::errorNamed(f.payload);
    broken_ = !failure_;
  } else {
    broken_ = true;
  }
}

void WorkerRun::exited(int exitCode, QProcess::ExitStatus status) {
  readReply();
  readErrors();
  if (finished_) return;
  const bool replied = status == QProcess::NormalExit && exitCode == 0 && !broken_ &&
                       reader_.atBoundary();
  if (replied && failure_) {
    finish(failedWith(*failure_));
    return;
  }
  if (replied && done_ && rootDigits_ && fractionDigits_) {
    complete();
    return;
  }
  const std::optional<long long> oomKillsAfter = oomKills();
  const bool outOfMemory = saysOutOfMemory(errors_) ||
                           (oomKillsBefore_ && oomKillsAfter && *oomKillsAfter > *oomKillsBefore_);
  fail(outOfMemory ? engine::Error::OutOfMemory : engine::Error::Unexpected);
}

void WorkerRun::complete() {
  try {
    // The remainder is the state's own to work out, should a continuation
    // in this process ever read it.
    engine::RunResult result;
    result.state = engine::restoredState(request_.radicand, std::move(*rootDigits_), *fractionDigits_);
    rootDigits_.reset();
    replied_ = RepliedState(result.state);
    finish(std::move(result));
  } catch (const std::bad_alloc&) {
    end(failedWith(engine::Error::OutOfMemory));
  } catch (const std::invalid_argument&) {
    end(failedWith(engine::Error::Unexpected));
  }
}

void WorkerRun::kill() {
  if (finished_) return;
  engine::RunResult cancelled;
  cancelled.status = engine::RunResult::Status::Cancelled;
  if (adopted_ && held_ != nullptr && process_ != nullptr && process_->state() == QProcess::Running) {
    // The worker stops at its next check and holds the state it held: the
    // run is over for the window now, and the state's next continuation
    // waits for that answer.
    const std::string header = worker::frameHeader(frame::kCancel, 0);
    if (process_->write(header.data(), qint64(header.size())) == qint64(header.size())) {
      process_->disconnect(this);
      held_->hold(std::exchange(process_, nullptr), std::move(reader_),
                  RepliedState(*request_.from), true);
      finish(std::move(cancelled));
      return;
    }
  }
  end(std::move(cancelled));
}

void WorkerRun::end(engine::RunResult result) {
  if (finished_) return;
  if (process_ != nullptr) process_->kill();
  letGo();
  finish(std::move(result));
}

void WorkerRun::finish(engine::RunResult result) {
  if (finished_) return;
  finished_ = true;
  result_ = std::move(result);
  emit finished();
}

void WorkerRun::fail(engine::Error error) { finish(failedWith(error)); }

// The process's object goes when the worker is over.
void WorkerRun::letGo() {
  if (process_ == nullptr) return;
  letProcessGo(std::exchange(process_, nullptr), this, false);
}

}  // namespace velmora::ui
