// velmora-worker: the window's long extractions and continuations, in a
// process of its own. The window can end it at once, however long the
// multiplication it is in, and its memory goes with it; should a run fail in
// a way no caller survives (GMP aborts when an allocation fails), only this
// process ends.
//
// A worker whose run is done stays, holding the state it replied with its root
// and remainder in binary, until its input ends: the window continues that
// state here with a request of two frames, and a cancel of such a
// continuation stops the run at its next check and leaves the state held. The
// request and the reply are worker/protocol.h's.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "engine/errors.h"
#include "engine/extraction.h"
#include "engine/memory.h"
#include "engine/restored_state.h"
#include "engine/state_numbers.h"
#include "worker/protocol.h"

namespace {

namespace engine = velmora::engine;
namespace worker = velmora::worker;
namespace frame = velmora::worker::frame;

constexpr int kExitLost = 1;       // the reply could not be written, or the window is gone mid-run
constexpr int kExitMalformed = 2;  // the request is not one

// How often the run's progress is passed on: the window's dialog shows it
// ten times a second.
constexpr auto kProgressInterval = std::chrono::milliseconds(40);

struct Request {
  std::string radicand;
  std::optional<std::string> root;
  std::optional<std::int64_t> fractionDigits;
  std::optional<std::int64_t> precision;
};

bool writeAll(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

// Frames are written whole, one at a time: the engine's memory handler may
// write its own from another thread of the run.
std::mutex writing;

bool writeFrame(std::string_view name, std::string_view payload) {
  const std::lock_guard lock(writing);
  return writeAll(worker::frameHeader(name, payload.size())) && writeAll(payload) &&
         std::fflush(stdout) == 0;
}

// The reply when GMP finds no memory even outside the run's plan, made
// before the run, and the output's buffer: the handler below allocates
// nothing.
std::string outOfMemoryReply;
char outputBuffer[1 << 16];

// GMP cannot go on: the run's reply is that, and the process ends here.
[[noreturn]] void outOfMemory() {
  writing.lock();
  const bool written = writeAll(outOfMemoryReply) && std::fflush(stdout) == 0;
  std::_Exit(written ? 0 : kExitLost);
}

// Standard input as frames. A thread of its own reads them as they come, so
// that a cancel reaches the run going on, and the input's end while a run
// goes on (the window gone: nobody waits for the result any more) ends the
// worker where it stands. Without room for that thread (its stack counts
// against the address-space limit) the frames are read when asked for: the
// window's end then ends a run at its next progress frame (SIGPIPE), and a
// cancel is read once the run is over.
class Input {
 public:
  explicit Input(std::atomic<bool>& cancel) : cancel_(cancel) {
    try {
      std::thread([this] { readAll(); }).detach();
      threaded_ = true;
    } catch (const std::system_error&) {
    }
  }

  // The next frame; nothing at the input's end or once it is malformed.
  std::optional<worker::Frame> next() {
    if (!threaded_) return readOne();
    std::unique_lock lock(lock_);
    arrived_.wait(lock, [this] { return !frames_.empty(); });
    std::optional<worker::Frame> f = std::move(frames_.front());
    frames_.pop_front();
    return f;
  }

  bool malformed() const { return malformed_.load(); }
  // A cancel was answered: the next run goes on until the next one.
  void cancelAnswered() { cancel_.store(false); }
  // While the worker is busy, the input's end ends it with `status`: a run
  // with kExitLost, the numbers of a state replied with 0. Work begun after
  // the input ended is not begun either.
  void busy(int status) {
    endStatus_.store(status);
    if (ended_.load()) std::_Exit(status);
  }
  void idle() { endStatus_.store(kIdle); }

 private:
  std::optional<worker::Frame> readOne() {
    while (!reader_.hasFrame()) {
      const std::span<char> space = reader_.space();
      const std::size_t got = std::fread(space.data(), 1, space.size(), stdin);
      if (got == 0) return std::nullopt;
      if (!reader_.advance(got)) {
        malformed_.store(true);
        return std::nullopt;
      }
    }
    return reader_.take();
  }

  void readAll() {
    for (;;) {
      std::optional<worker::Frame> f;
      try {
        f = readOne();
      } catch (const std::bad_alloc&) {
        outOfMemory();  // a request longer than this process can hold
      } catch (const std::length_error&) {
        outOfMemory();
      }
      if (!f) ended_.store(true);
      if (const int status = endStatus_.load(); !f && status != kIdle)
        std::_Exit(malformed_.load() ? kExitMalformed : status);
      if (f && f->name == frame::kCancel) cancel_.store(true);
      const bool end = !f;
      const std::lock_guard lock(lock_);
      frames_.push_back(std::move(f));
      arrived_.notify_one();
      if (end) return;
    }
  }

  std::atomic<bool>& cancel_;
  worker::FrameReader reader_;
  bool threaded_ = false;
  std::atomic<bool> malformed_{false};
  static constexpr int kIdle = -1;
  std::atomic<int> endStatus_{kIdle};
  std::atomic<bool> ended_{false};
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<std::optional<worker::Frame>> frames_;
};

// The next request up to its "run" frame. A worker that holds a state takes
// a continuation of it ("precision" alone) and answers a cancel that comes
// after its run is over; one that holds none takes a whole request. Nothing,
// with `why` set, when the frames are not a request; nothing and `why` empty
// when the input ends between requests of a worker that holds a state.
std::optional<Request> readRequest(Input& input, bool holding, std::string& why) {
  Request request;
  bool radicand = false, any = false;
  for (;;) {
    std::optional<worker::Frame> f = input.next();
    if (!f) {
      if (input.malformed()) why = "a frame that is none";
      else if (any || !holding) why = "the request ends before its run frame";
      return std::nullopt;
    }
    if (f->name == frame::kCancel && holding && !any) {
      input.cancelAnswered();
      if (!writeFrame(frame::kCancelled, {})) std::_Exit(kExitLost);
      continue;
    }
    any = true;
    if (f->name == frame::kRun) break;
    if (f->name == frame::kPrecision) {
      request.precision = worker::readNumber(f->payload);
      if (!request.precision) why = "precision is not a number";
    } else if (holding) {
      why = "a worker that holds a state takes only its continuation, not " + f->name;
    } else if (f->name == frame::kRadicand) {
      request.radicand = std::move(f->payload);
      radicand = true;
    } else if (f->name == frame::kRoot) {
      request.root = std::move(f->payload);
    } else if (f->name == frame::kFractionDigits) {
      request.fractionDigits = worker::readNumber(f->payload);
      if (!request.fractionDigits) why = "fraction-digits is not a number";
    } else {
      why = "unknown frame " + f->name;
    }
    if (!why.empty()) return std::nullopt;
  }
  if (!request.precision || (!holding && !radicand)) {
    why = "the request lacks its radicand or precision";
  } else if (request.root.has_value() != request.fractionDigits.has_value()) {
    why = "a continuation needs both its root and fraction-digits";
  }
  if (!why.empty()) return std::nullopt;
  return request;
}

// Whether continuing root digits D, with `fractionDigits` after the comma,
// to `precision` adds at least as many digits as D has: the step from D then
// starts over from the radicand in binary anyway (10^k above D), and the
// extraction's own path, the fraction's way, is the faster start to the same
// state (bench/README.md). The zero radicand's root only grows its zeros. A
// state sent as digits is continued all the same: its remainder is its check.
bool startsOver(std::string_view rootDigits, std::int64_t fractionDigits, std::int64_t precision) {
  if (rootDigits.find_first_not_of('0') == std::string_view::npos) return false;
  return precision - fractionDigits >= static_cast<std::int64_t>(rootDigits.size());
}

// Runs the request, a continuation of `held` when there is one, the radicand
// that of the first request; a refusal or exhausted memory is a failed run,
// as the engine reports its own.
engine::RunResult run(Request& request, const std::string& radicand,
                      const std::optional<engine::RootState>& held, const engine::RunControl& control) {
  engine::RunResult failed;
  failed.status = engine::RunResult::Status::Failed;
  try {
    const std::int64_t precision = *request.precision;
    if (held) {
      if (startsOver(held->rootDigits.text(), held->fractionDigits, precision))
        return engine::extract(radicand, precision, control);
      return engine::continueRoot(*held, precision, control);
    }
    if (request.root) {
      // A continuation never reads the display copy: its memory is the run's.
      const engine::RootState state = engine::restoredState(radicand, std::move(*request.root),
                                                            *request.fractionDigits, false);
      request.root.reset();
      return engine::continueRoot(state, precision, control);
    }
    return engine::extract(radicand, precision, control);
  } catch (const std::bad_alloc&) {
    failed.error = engine::Error::OutOfMemory;
  } catch (const std::invalid_argument& refused) {
    // A state that no run leaves: the window's fault, never the user's.
    std::fprintf(stderr, "velmora-worker: no state to continue: %s\n", refused.what());
    failed.error = engine::Error::Unexpected;
  } catch (const std::exception& unforeseen) {
    // Whatever else: a reply, never an abort the window could not tell from
    // a crash.
    std::fprintf(stderr, "velmora-worker: %s\n", unforeseen.what());
    failed.error = engine::Error::Unexpected;
  }
  return failed;
}

// The numbers the next continuation of `state` starts from, worked out
// from what its run left while the reply goes out and the window shows the
// result: on a thread of its own at a lower priority, inherited by the
// product's helper thread, so that the window reads and paints first; the
// thread that runs requests keeps its own. A cancel of that continuation,
// come meanwhile, stops them too; whatever stops them here, the continuation
// works them out itself (exhausted memory or a failed check then ends it as
// a run's own).
class Numbers {
 public:
  Numbers(const engine::RootState& state, const std::atomic<bool>* stop) : state_(state), stop_(stop) {
    try {
      thread_ = std::thread([this] {
#ifdef _WIN32
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#else
        // Linux keeps the nice value for each thread.
        (void)nice(10);
#endif
        work();
      });
    } catch (const std::system_error&) {
    }
  }
  // Once they are worked out; without room for the thread, here and now, at
  // the run's priority.
  void wait() {
    if (thread_.joinable()) thread_.join();
    else work();
  }

 private:
  void work() {
    try {
      engine::workOutNumbers(state_, stop_);
    } catch (const std::exception&) {
    }
  }

  const engine::RootState& state_;
  const std::atomic<bool>* stop_;
  std::thread thread_;
};

}  // namespace

int main() {
#ifdef _WIN32
  // Frames are bytes: no line ends rewritten.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::string_view name = worker::errorName(engine::Error::OutOfMemory);
  outOfMemoryReply = worker::frameHeader(frame::kFailed, name.size()) + std::string(name);
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  engine::setOutOfMemoryHandler(outOfMemory);

  // Both live as long as the process: the reader thread, blocked on the
  // input, outlives main whenever the process ends.
  auto& cancel = *new std::atomic<bool>(false);
  Input& input = *new Input(cancel);
  std::string why;
  std::optional<Request> request = readRequest(input, false, why);
  if (!request) {
    std::fprintf(stderr, "velmora-worker: malformed request: %s\n", why.c_str());
    std::_Exit(kExitMalformed);
  }

  engine::RunControl control;
  control.cancel = &cancel;
  // The window makes the text it shows from the root digits sent.
  control.display = false;
  auto last = std::chrono::steady_clock::now() - kProgressInterval;
  bool lost = false;
  control.progress = [&](const engine::Progress& p) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last < kProgressInterval || lost) return;
    last = now;
    lost = !writeFrame(frame::kProgress, worker::progressText(p));
  };

  // The state replied last, which the next request continues, and the
  // radicand text it is the root of.
  std::optional<engine::RootState> held;
  const std::string radicand = std::move(request->radicand);
  for (;;) {
    input.busy(kExitLost);
    engine::RunResult result = run(*request, radicand, held, control);
    input.idle();
    bool written = !lost;
    if (written && result.done()) {
      held = std::move(result.state);
      input.busy(0);
      Numbers numbers(*held, &cancel);
      written = writeFrame(frame::kFractionDigits, std::to_string(held->fractionDigits)) &&
                writeFrame(frame::kRoot, held->rootDigits.text()) && writeFrame(frame::kDone, {});
      numbers.wait();
      input.idle();
    } else if (written && result.status == engine::RunResult::Status::Failed) {
      written = writeFrame(frame::kFailed, worker::errorName(result.error));
    }
    // A cancelled run replies nothing of its own: its cancel is answered
    // when it is read, after the run.
    std::fflush(stdout);
    // Without the exit handlers: the reader thread may still hold the input.
    if (!written) std::_Exit(kExitLost);
    if (!held) std::_Exit(0);
    request = readRequest(input, true, why);
    if (!request && why.empty()) std::_Exit(0);
    if (!request) {
      std::fprintf(stderr, "velmora-worker: malformed request: %s\n", why.c_str());
      std::fflush(stderr);
      std::_Exit(kExitMalformed);
    }
  }
}
