// velmora-worker: one long extraction or continuation of the window, in a
// process of its own. The window ends it at once on Cancel, however long the
// multiplication it is in, and its memory goes with it; should the run fail
// in a way no caller survives (GMP aborts when an allocation fails), only
// this process ends. The request and the reply are worker/protocol.h's.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

constexpr int kExitLost = 1;       // the reply could not be written
constexpr int kExitMalformed = 2;  // the request is not one

// How often the run's progress is passed on: the window's dialog shows it
// ten times a second.
constexpr auto kProgressInterval = std::chrono::milliseconds(40);

struct Request {
  std::string radicand;
  std::optional<std::string> root;
  std::optional<std::int64_t> fractionDigits;
  std::optional<std::string> numbers;
  std::optional<std::int64_t> precision;
};

// The next frame of standard input; nothing at its end or when it is not a
// frame. Payloads are read straight into the frame's string.
std::optional<worker::Frame> readFrame(worker::FrameReader& reader) {
  while (!reader.hasFrame()) {
    const std::span<char> space = reader.space();
    const std::size_t got = std::fread(space.data(), 1, space.size(), stdin);
    if (got == 0 || !reader.advance(got)) return std::nullopt;
  }
  return reader.take();
}

// The request up to its "run" frame; nothing, with `why` set, when it is not
// a whole request.
std::optional<Request> readRequest(std::string& why) {
  worker::FrameReader reader;
  Request request;
  bool radicand = false;
  for (;;) {
    std::optional<worker::Frame> f = readFrame(reader);
    if (!f) {
      why = "the request ends before its run frame";
      return std::nullopt;
    }
    if (f->name == frame::kRun) break;
    if (f->name == frame::kRadicand) {
      request.radicand = std::move(f->payload);
      radicand = true;
    } else if (f->name == frame::kRoot) {
      request.root = std::move(f->payload);
    } else if (f->name == frame::kFractionDigits) {
      request.fractionDigits = worker::readNumber(f->payload);
      if (!request.fractionDigits) why = "fraction-digits is not a number";
    } else if (f->name == frame::kNumbers) {
      request.numbers = std::move(f->payload);
    } else if (f->name == frame::kPrecision) {
      request.precision = worker::readNumber(f->payload);
      if (!request.precision) why = "precision is not a number";
    } else {
      why = "unknown frame " + f->name;
    }
    if (!why.empty()) return std::nullopt;
  }
  if (!radicand || !request.precision) {
    why = "the request lacks its radicand or precision";
  } else if (request.root.has_value() != request.fractionDigits.has_value()) {
    why = "a continuation needs both its root and fraction-digits";
  } else if (request.numbers && !request.root) {
    why = "numbers belong to a continuation";
  }
  if (!why.empty()) return std::nullopt;
  return request;
}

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

// Runs the request; a refusal or exhausted memory is a failed run, as the
// engine reports its own.
engine::RunResult run(Request& request, const engine::RunControl& control) {
  engine::RunResult failed;
  failed.status = engine::RunResult::Status::Failed;
  try {
    if (request.root) {
      // A continuation never reads the display copy: its memory is the run's.
      const engine::RootState state = engine::restoredState(request.radicand, std::move(*request.root),
                                                            *request.fractionDigits, false);
      // Numbers that are not the state's own are left: the digits are.
      if (request.numbers && !engine::takeNumbers(state, request.radicand, *request.numbers))
        std::fprintf(stderr, "velmora-worker: the numbers sent are not the state's; continuing from its digits\n");
      request.numbers.reset();
      return engine::continueRoot(state, *request.precision, control);
    }
    return engine::extract(request.radicand, *request.precision, control);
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

}  // namespace

int main() {
#ifdef _WIN32
  // Frames are bytes: no line ends rewritten.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::string why;
  std::optional<Request> request = readRequest(why);
  if (!request) {
    std::fprintf(stderr, "velmora-worker: malformed request: %s\n", why.c_str());
    return kExitMalformed;
  }

  // The end of standard input is the window gone: nobody waits for the
  // result any more. Without room for the thread (its stack counts against
  // the address-space limit) the window's end still ends the worker, at its
  // next progress frame (SIGPIPE).
  try {
    std::thread([] {
      while (std::fgetc(stdin) != EOF) {
      }
      std::_Exit(kExitLost);
    }).detach();
  } catch (const std::system_error&) {
  }

  const std::string_view name = worker::errorName(engine::Error::OutOfMemory);
  outOfMemoryReply = worker::frameHeader(frame::kFailed, name.size()) + std::string(name);
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  engine::setOutOfMemoryHandler(outOfMemory);
  engine::RunControl control;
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

  const engine::RunResult result = run(*request, control);
  bool written = !lost;
  if (written && result.done()) {
    written = writeFrame(frame::kFractionDigits, std::to_string(result.state.fractionDigits)) &&
              writeFrame(frame::kRoot, result.state.rootDigits.text()) &&
              writeFrame(frame::kDone, {});
    // The result is out; the numbers a continuation starts from follow. A
    // state whose numbers cannot be had goes without them: the next
    // continuation rebuilds them from the digits.
    const bool zeroRoot = result.state.rootDigits.text().find_first_not_of('0') == std::string::npos;
    if (written && !zeroRoot) {
#ifndef _WIN32
      // Below the window, which is showing the result meanwhile.
      (void)nice(10);
#endif
      try {
        written = writeFrame(frame::kNumbers, engine::stateNumbers(result.state));
      } catch (const std::bad_alloc&) {
      } catch (const engine::ResultCheckFailed&) {
      }
    }
  } else if (written) {
    // A run nobody can stop from here is never cancelled.
    written = writeFrame(frame::kFailed, worker::errorName(result.error));
  }
  // Without the exit handlers: the reader thread may still hold the input.
  std::fflush(stdout);
  std::_Exit(written ? 0 : kExitLost);
}
