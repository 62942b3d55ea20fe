// velmora-worker as the window drives it: a request on standard input, the
// progress and the state or the failure on standard output. The state it
// replies is the engine's own, rebuilt as the window rebuilds it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <system_error>
#include <string>
#include <vector>

#include "engine/extraction.h"
#include "engine/errors.h"
#include "engine/restored_state.h"
#include "worker/protocol.h"

namespace {

namespace engine = velmora::engine;
namespace worker = velmora::worker;
namespace frame = velmora::worker::frame;

std::string frameOf(std::string_view name, std::string_view payload) {
  return worker::frameHeader(name, payload.size()) + std::string(payload);
}

std::string extraction(std::string_view radicand, std::int64_t precision) {
  return frameOf(frame::kRadicand, radicand) + frameOf(frame::kPrecision, std::to_string(precision)) +
         frameOf(frame::kRun, "");
}

std::string continuation(std::string_view radicand, const engine::RootState& state,
                         std::int64_t precision) {
  return frameOf(frame::kRadicand, radicand) + frameOf(frame::kRoot, state.rootDigits.text()) +
         frameOf(frame::kFractionDigits, std::to_string(state.fractionDigits)) +
         frameOf(frame::kPrecision, std::to_string(precision)) + frameOf(frame::kRun, "");
}

// The continuation of the state a worker holds.
std::string heldContinuation(std::int64_t precision) {
  return frameOf(frame::kPrecision, std::to_string(precision)) + frameOf(frame::kRun, "");
}

struct Reply {
  std::vector<worker::Frame> frames;
  bool whole = true;  // the output ended between frames, none malformed
  int exitStatus = -1;  // -1: ended by a signal
};

// The worker program on pipes, its address space limited when asked.
class Worker {
 public:
  explicit Worker(std::optional<rlim_t> addressSpace = std::nullopt) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::system_error(errno, std::generic_category());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      if (addressSpace) {
        const rlimit limit{*addressSpace, *addressSpace};
        setrlimit(RLIMIT_AS, &limit);
      }
      const char* program = VELMORA_WORKER_PROGRAM;
      execl(program, program, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~Worker() {
    closeInput();
    if (output_ >= 0) close(output_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(input_, bytes.data(), bytes.size());
      ASSERT_GT(n, 0);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void closeInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  // The next frame into `reply`; false at the output's end or a malformed
  // frame (then not whole).
  bool readFrame(Reply& reply) {
    for (;;) {
      const std::span<char> space = reader_.space();
      const ssize_t n = read(output_, space.data(), space.size());
      if (n <= 0) return false;
      if (!reader_.advance(static_cast<std::size_t>(n))) {
        reply.whole = false;
        return false;
      }
      if (reader_.hasFrame()) {
        reply.frames.push_back(reader_.take());
        return true;
      }
    }
  }

  // The frames up to the end of the next reply (done, failed or cancelled),
  // the worker left as it is; not whole when the output ends first.
  Reply next() {
    Reply reply;
    while (readFrame(reply)) {
      const std::string& name = reply.frames.back().name;
      if (name == frame::kDone || name == frame::kFailed || name == frame::kCancelled) return reply;
    }
    reply.whole = false;
    return reply;
  }

  // Reads the output to its end, ending the input once a reply is whole (a
  // worker that holds a state waits for more), and waits for the worker.
  Reply finish() {
    Reply reply;
    while (readFrame(reply)) {
      const std::string& name = reply.frames.back().name;
      if (name == frame::kDone || name == frame::kFailed) closeInput();
    }
    reply.whole = reply.whole && reader_.atBoundary();
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    reply.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return reply;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
  worker::FrameReader reader_;
};

Reply ask(const std::string& request, std::optional<rlim_t> addressSpace = std::nullopt) {
  Worker w(addressSpace);
  w.send(request);
  return w.finish();
}

// A whole reply of progress frames and then the state, rebuilt from the
// radicand as the window rebuilds it; `exitStatus` as finish() or next()
// leaves it.
engine::RootState stateOf(const Reply& reply, std::string_view radicand, std::int64_t precision,
                          int exitStatus = 0) {
  EXPECT_TRUE(reply.whole);
  EXPECT_EQ(reply.exitStatus, exitStatus);
  std::optional<std::int64_t> fractionDigits;
  std::string root;
  bool done = false;
  std::int64_t digits = 0;
  for (const worker::Frame& f : reply.frames) {
    EXPECT_FALSE(done) << "a frame after done: " << f.name;
    if (f.name == frame::kProgress) {
      const auto p = worker::readProgress(f.payload);
      EXPECT_TRUE(p) << f.payload;
      if (!p) continue;
      EXPECT_EQ(p->precision, precision);
      EXPECT_GE(p->digits, digits);
      digits = p->digits;
    } else if (f.name == frame::kFractionDigits) {
      fractionDigits = worker::readNumber(f.payload);
    } else if (f.name == frame::kRoot) {
      root = f.payload;
    } else if (f.name == frame::kDone) {
      done = true;
    } else {
      ADD_FAILURE() << "unexpected frame " << f.name << ": " << f.payload;
    }
  }
  EXPECT_TRUE(done);
  if (!fractionDigits) {
    ADD_FAILURE() << "no fraction-digits frame";
    return {};
  }
  return engine::restoredState(radicand, root, *fractionDigits);
}

// The error named by a whole reply that is a failure.
std::string failureOf(const Reply& reply) {
  EXPECT_TRUE(reply.whole);
  EXPECT_EQ(reply.exitStatus, 0);
  if (reply.frames.empty() || reply.frames.back().name != frame::kFailed) {
    ADD_FAILURE() << "no failed frame last";
    return {};
  }
  return reply.frames.back().payload;
}

TEST(Worker, ExtractionRepliesTheEnginesState) {
  const struct {
    const char* radicand;
    std::int32_t precision;
  } cases[] = {
      {"2", 10},            // the digit method
      {"2", 3000},          // Newton's iteration
      {"1,23456789", 2},    // more typed fraction digits than asked for
      {" 0,0005 ", 150000}, // a run the window sends to the worker
      {"", 10},             // the zero radicand
      {"27", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.radicand << "\" at " << c.precision);
    const engine::RunResult fresh = engine::extract(c.radicand, c.precision);
    ASSERT_TRUE(fresh.done());
    const engine::RootState replied = stateOf(ask(extraction(c.radicand, c.precision)), c.radicand,
                                              fresh.state.fractionDigits);
    EXPECT_EQ(replied, fresh.state);
  }
}

// The worker rebuilds the state from the root digits it is sent and continues
// it: the same state as the engine's continuation of the state itself.
TEST(Worker, ContinuationRepliesTheEnginesState) {
  const std::string radicand = "31415926535,8979323846264338327950288";
  const engine::RunResult first = engine::extract(radicand, 20);
  ASSERT_TRUE(first.done());
  for (const std::int64_t precision : {21, 5000, 120000}) {
    SCOPED_TRACE(precision);
    const engine::RunResult continued = engine::continueRoot(first.state, precision);
    ASSERT_TRUE(continued.done());
    const engine::RootState replied =
        stateOf(ask(continuation(radicand, first.state, precision)), radicand, precision);
    EXPECT_EQ(replied, continued.state);
  }
}

// A worker that replied its state holds it and continues it, link after
// link: through continuations, a cancelled one, a cancel that comes after its
// run got done, a refused one and a cancel with no run at all, every state is
// the engine's fresh one; a request that is not a continuation ends it.
TEST(Worker, HeldStateContinuesThroughCancelsAndFailures) {
  const std::string radicand = "0,0005";
  const auto fresh = [&](std::int64_t precision) { return engine::extract(radicand, precision).state; };
  Worker w;
  w.send(extraction(radicand, 3000));
  EXPECT_EQ(stateOf(w.next(), radicand, 3000, -1), fresh(3000));
  for (const std::int64_t precision : {3001, 7000, 16000}) {
    SCOPED_TRACE(precision);
    w.send(heldContinuation(precision));
    const engine::RootState replied = stateOf(w.next(), radicand, precision, -1);
    EXPECT_EQ(replied, fresh(precision));
    EXPECT_EQ(replied.remainder.text(), fresh(precision).remainder.text());
  }

  // Cancelled in the middle, once its progress shows: the answer, and no
  // state. The next continuation is the held state's.
  w.send(heldContinuation(100000000));
  Reply cancelled;
  ASSERT_TRUE(w.readFrame(cancelled));
  EXPECT_EQ(cancelled.frames.back().name, frame::kProgress);
  w.send(frameOf(frame::kCancel, ""));
  cancelled = w.next();
  ASSERT_TRUE(cancelled.whole);
  for (const worker::Frame& f : cancelled.frames)
    EXPECT_TRUE(f.name == frame::kProgress || f.name == frame::kCancelled) << f.name;
  w.send(heldContinuation(16500));
  EXPECT_EQ(stateOf(w.next(), radicand, 16500, -1), fresh(16500));

  // A cancel that may come before or after the run got done, answered
  // either way; then one with no run at all, answered at once.
  w.send(heldContinuation(17000) + frameOf(frame::kCancel, ""));
  const Reply raced = w.next();
  ASSERT_TRUE(raced.whole);
  if (raced.frames.back().name == frame::kDone) {
    EXPECT_EQ(w.next().frames.back().name, frame::kCancelled);
  }
  w.send(frameOf(frame::kCancel, ""));
  const Reply idle = w.next();
  ASSERT_EQ(idle.frames.size(), 1U);
  EXPECT_EQ(idle.frames.back().name, frame::kCancelled);

  // Refused: the state stays held.
  w.send(heldContinuation(4611686018427387904));
  EXPECT_EQ(w.next().frames.back().payload, "out-of-memory");
  w.send(heldContinuation(20000));
  EXPECT_EQ(stateOf(w.next(), radicand, 20000, -1), fresh(20000));

  // A request that is not a continuation of the state held.
  w.send(extraction(radicand, 5));
  const Reply malformed = w.finish();
  EXPECT_EQ(malformed.exitStatus, 2);
  EXPECT_TRUE(malformed.frames.empty());
}

// A held state continued by more digits than it holds runs as the
// extraction it amounts to, but for the zero radicand's root, which only
// grows its zeros: each as the engine continues it.
TEST(Worker, HeldStatesContinuedFarAreTheEnginesContinuations) {
  for (const char* radicand : {"", "0,5", "2"}) {
    SCOPED_TRACE(::testing::Message() << '"' << radicand << '"');
    Worker w;
    w.send(extraction(radicand, 40));
    engine::RootState held = stateOf(w.next(), radicand, 40, -1);
    for (const std::int64_t precision : {80, 400, 401, 5000}) {
      const engine::RunResult continued = engine::continueRoot(held, precision);
      ASSERT_TRUE(continued.done());
      w.send(heldContinuation(precision));
      held = stateOf(w.next(), radicand, precision, -1);
      EXPECT_EQ(held, continued.state) << precision;
      EXPECT_EQ(held.display, continued.state.display) << precision;
    }
  }
}

TEST(Worker, RefusedRunIsAFailedReply) {
  EXPECT_EQ(failureOf(ask(extraction("-8", 10))), "negative-radicand");
  EXPECT_EQ(failureOf(ask(extraction("8a", 10))), "not-a-number");
  // Continuations from states that no extraction leaves: digits that are no
  // digits, and root digits that are not the floor of the cube root, which
  // the remainder's check finds when the continuation reads it.
  engine::RootState wrong;
  wrong.rootDigits = "12x";
  wrong.fractionDigits = 1;
  EXPECT_EQ(failureOf(ask(continuation("2", wrong, 5))), "unexpected");
  for (const char* root : {"13", "12599210499", "12599210497"}) {
    SCOPED_TRACE(root);
    wrong.rootDigits = root;
    wrong.fractionDigits = static_cast<std::int64_t>(std::string(root).size()) - 1;
    EXPECT_EQ(failureOf(ask(continuation("2", wrong, 200000))), "check-failed");
  }
}

// Requests no window sends, frame by frame as they come in: each is refused
// with a failed reply and status 0, never continued into a wrong state,
// never an abort.
TEST(Worker, StatesNoRunLeavesAreRefused) {
  const struct {
    const char* radicand;
    const char* root;  // null: an extraction
    const char* fractionDigits;
    const char* precision;
    const char* error;
  } requests[] = {
      {"0", "5", "0", "3", "unexpected"},                    // the zero radicand's root is zeros
      {"", "7", "2", "9", "unexpected"},
      {"8", "3", "0", "0", "check-failed"},                  // not the floor, precision kept...
      {"2", "1260", "3", "3", "check-failed"},
      {"2", "1260", "3", "1", "check-failed"},               // ... or lowered
      {"2", "1", "9223372036854775807", "10", "unexpected"}, // a count no root digits carry
      {"1000", "010", "0", "5", "unexpected"},               // a leading zero
      {"2", nullptr, nullptr, "4611686018427387904", "out-of-memory"},  // digits no machine holds
      {"2", nullptr, nullptr, "9223372036854775807", "out-of-memory"},
      {"2", "1", "0", "9223372036854775807", "out-of-memory"},
      {"", "0", "0", "9223372036854775807", "out-of-memory"},
  };
  for (const auto& r : requests) {
    SCOPED_TRACE(::testing::Message() << '"' << r.radicand << "\" " << (r.root ? r.root : "-") << ' '
                                      << (r.fractionDigits ? r.fractionDigits : "-") << " -> " << r.precision);
    std::string request = frameOf(frame::kRadicand, r.radicand);
    if (r.root != nullptr)
      request += frameOf(frame::kRoot, r.root) + frameOf(frame::kFractionDigits, r.fractionDigits);
    request += frameOf(frame::kPrecision, r.precision) + frameOf(frame::kRun, "");
    EXPECT_EQ(failureOf(ask(request)), r.error);
  }
}

// Every error has a name of its own, read back as itself.
TEST(Worker, ErrorNamesReadBack) {
  for (const engine::Error error :
       {engine::Error::NegativeRadicand, engine::Error::NotANumber, engine::Error::OutOfMemory,
        engine::Error::CheckFailed, engine::Error::Unexpected}) {
    EXPECT_EQ(worker::errorNamed(worker::errorName(error)), error) << worker::errorName(error);
  }
  EXPECT_FALSE(worker::errorNamed("none"));
  EXPECT_FALSE(worker::errorNamed("Out of memory."));
}

// A run that cannot have its memory says so, in a reply, whatever the path:
// refused by the engine's plan or met by an allocation that fails.
TEST(Worker, ExhaustedMemoryIsAFailedReply) {
  constexpr rlim_t kLimit = rlim_t{256} << 20;
  EXPECT_EQ(failureOf(ask(extraction("2", 100000000), kLimit)), "out-of-memory");
  const engine::RunResult first = engine::extract("2", 150000);
  ASSERT_TRUE(first.done());
  EXPECT_EQ(failureOf(ask(continuation("2", first.state, 30000000), kLimit)), "out-of-memory");
}

// Under any address-space limit in which the program loads at all, a run
// ends in a reply: the state, or exhausted memory. Never an abort, which the
// window could only report as a run that ended unexpectedly.
TEST(Worker, EveryAddressSpaceLimitEndsInAReply) {
  const engine::RunResult first = engine::extract("2", 50000);
  ASSERT_TRUE(first.done());
  const engine::RunResult fresh = engine::extract("2", 99997);
  const engine::RunResult continued = engine::continueRoot(first.state, 99997);
  ASSERT_TRUE(fresh.done() && continued.done());
  const struct {
    const char* what;
    std::string request;
    const engine::RootState& state;
  } runs[] = {{"extraction", extraction("2", 99997), fresh.state},
              {"continuation", continuation("2", first.state, 99997), continued.state}};
  for (const auto& run : runs) {
    int states = 0, refusals = 0;
    for (rlim_t kb = 7000; kb <= 40000; kb += 1000) {
      SCOPED_TRACE(::testing::Message() << run.what << " under " << kb << " KB");
      const Reply reply = ask(run.request, kb << 10);
      ASSERT_EQ(reply.exitStatus, 0);
      ASSERT_TRUE(reply.whole);
      ASSERT_FALSE(reply.frames.empty());
      if (reply.frames.back().name == frame::kFailed) {
        EXPECT_EQ(reply.frames.back().payload, "out-of-memory");
        ++refusals;
      } else {
        EXPECT_EQ(stateOf(reply, "2", 99997), run.state);
        ++states;
      }
    }
    // The limits reach from too little to enough.
    EXPECT_GT(refusals, 0) << run.what;
    EXPECT_GT(states, 0) << run.what;
  }
}

TEST(Worker, MalformedRequestEndsWithStatus2) {
  const std::string run = frameOf(frame::kRun, "");
  const std::string radicand = frameOf(frame::kRadicand, "2");
  const std::string precision = frameOf(frame::kPrecision, "10");
  for (const std::string& request : {
           std::string(),                                            // nothing at all
           radicand + precision,                                     // no run frame
           radicand + run,                                           // no precision
           precision + run,                                          // no radicand
           radicand + precision + frameOf("rot", "1") + run,         // an unknown frame
           radicand + frameOf(frame::kPrecision, "1O") + run,        // not a number
           radicand + precision + frameOf(frame::kRoot, "1") + run,  // half a continuation
           radicand + "precision 2 \n10" + run,                      // a header not one
           radicand + frameOf(frame::kPrecision, "10").substr(0, 13),  // cut short
       }) {
    SCOPED_TRACE(request);
    Worker w;
    w.send(request);
    w.closeInput();
    const Reply reply = w.finish();
    EXPECT_EQ(reply.exitStatus, 2);
    EXPECT_TRUE(reply.frames.empty());
  }
}

// The end of its input, the window gone, ends a run in the middle: with no
// reply, where the whole run would have replied its state.
TEST(Worker, EndOfInputEndsTheRun) {
  Worker w;
  w.send(extraction("2", 10000000));
  w.closeInput();
  const Reply reply = w.finish();
  EXPECT_EQ(reply.exitStatus, 1);
  for (const worker::Frame& f : reply.frames) EXPECT_EQ(f.name, frame::kProgress);
}

}  // namespace
