// Extraction runs: a fresh root from a typed radicand, and the continuation of
// a stored root to more digits after the comma. Both report progress, can be
// stopped between units of work, and return a whole new state or none at all.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/errors.h"
#include "engine/root_state.h"

namespace velmora::engine {

// Where a run stands.
struct Progress {
  std::int64_t digits = 0;     // digits after the comma of the result established
  std::int64_t precision = 0;  // digits after the comma the result will have
  double work = 0;             // share of the run's work done, 0 to 1
};

// The two exact paths to the same root state: the digit method, one root
// digit per triple, and Newton's iteration on big integers for long runs.
enum class Method { Automatic, Digits, Newton };

// The sizes at which a run changes its way of working (the engine's table of
// measured sizes, engine/run/tuning.h).
struct Tuning;

// How a caller watches and steers a run. Every member may be left as it is.
struct RunControl {
  // Called as the run goes on, on the thread of the run.
  std::function<void(const Progress&)> progress;
  // Checked between units of work (a digit, a step of the iteration, a piece
  // of a conversion); once it reads true the run stops and returns
  // RunResult::Status::Cancelled.
  const std::atomic<bool>* cancel = nullptr;
  // Automatic takes the digit method below the tuning's newtonRootDigits
  // root digits and the iteration from there; the others force a path (tests, benchmarks).
  Method method = Method::Automatic;
  // When set, the result text (what RootState::display holds) is handed over
  // in order, a piece at a time, as its digits are settled and have passed
  // their checks, instead of being kept: the state the run returns has an
  // empty display. A script's billion digits then go out as they are made,
  // with no second copy of them held. Called on the thread of the run or one
  // of its helpers, one call at a time. A run that fails or is cancelled
  // after some pieces went out hands over no more.
  std::function<void(std::string_view piece)> resultOut;
  // False: the state the run returns has an empty display, for a caller
  // that passes on the root digits alone (the worker, whose window makes the
  // text it shows): a long run then never makes a second copy of all the
  // digits. Without effect when resultOut is set.
  bool display = true;
  // The sizes this run works with; null: the measured ones. Tests lower them
  // to reach every branch at small sizes. Must outlive the run.
  const Tuning* tuning = nullptr;
};

// Root digits (integer and fraction) from which a run takes Newton's
// iteration with the measured sizes: where it overtakes the digit method.
extern const std::int64_t kNewtonRootDigits;

struct RunResult {
  enum class Status { Done, Failed, Cancelled };
  Status status = Status::Done;
  RootState state;    // the new root state when Done
  Error error = Error::None;  // why, when Failed (errorText gives its text)

  bool done() const { return status == Status::Done; }
};

// The start press: the cube root of the radicand text with `precision` digits
// after the comma (more when the radicand has more fraction triples; a
// precision of 0 or less asks for none).
RunResult extract(std::string_view radicandText, std::int64_t precision,
                  const RunControl& control = {});

// The stored root brought to `precision` digits after the comma, computing
// only the digits it lacks; for any radicand but zero the result equals a
// fresh extraction at that precision. The zero radicand's root stays zero,
// a digit 0 for each root digit (0 and a zero for each one after the comma). At
// or below the digits held, the state itself, once its remainder has passed
// its check (a restored state whose root is not the floor fails with
// Error::CheckFailed).
RunResult continueRoot(const RootState& state, std::int64_t precision,
                       const RunControl& control = {});

// The root digits, integer and fraction, that extract() works out for the
// radicand text at that precision, told without a digit computed: 0 for a
// radicand that is zero or refused. Saturates at the largest std::int64_t.
std::int64_t extractionRootDigits(std::string_view radicandText, std::int64_t precision);

// Those that continueRoot() works through, held and new: 0 when it computes
// none (the precision is not above the state's, or the root is the zero
// radicand's, which only grows its count after the comma).
std::int64_t continuationRootDigits(const RootState& state, std::int64_t precision);

}  // namespace velmora::engine
