// Extraction runs: a fresh root from a typed radicand, and the continuation of
// a stored root to more digits after the comma. Both report progress, can be
// stopped between digits, and return a whole new state or none at all.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/root_state.h"

namespace velmora::engine {

// How a caller watches and stops a run. Both members may be left empty.
struct RunControl {
  // Called between digits with the digits computed so far and the digits the
  // run will compute in all. Runs on the thread of the run.
  std::function<void(std::uint64_t done, std::uint64_t total)> progress;
  // Checked between digits; once it reads true the run stops and returns
  // RunResult::Status::Cancelled.
  const std::atomic<bool>* cancel = nullptr;
};

struct RunResult {
  enum class Status { Done, Failed, Cancelled };
  Status status = Status::Done;
  RootState state;    // the new root state when Done
  std::string error;  // the error text when Failed, full stop included

  bool done() const { return status == Status::Done; }
};

// The start press: the cube root of the radicand text with `precision` digits
// after the comma (more when the radicand has more fraction triples; a
// precision of 0 or less asks for none).
RunResult extract(std::string_view radicandText, std::int32_t precision,
                  const RunControl& control = {});

// The stored root brought to `precision` digits after the comma, computing
// only the digits it lacks. Requires precision > state.fractionDigits. For any
// radicand but zero the result equals a fresh extraction at that precision.
RunResult continueRoot(const RootState& state, std::int64_t precision,
                       const RunControl& control = {});

}  // namespace velmora::engine
