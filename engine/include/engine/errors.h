// The ways a run can fail, each with the text the programs show for it.
#pragma once

#include <exception>
#include <string_view>

namespace velmora::engine {

enum class Error {
  None,
  NegativeRadicand,  // a minus sign before a number that is not zero
  NotANumber,        // any other text that is not a non-negative decimal number
  OutOfMemory,       // the run's memory could not be had
  CheckFailed,       // a long result did not pass its check: a fault, never shown as digits
  Unexpected,        // the run ended without a result and without saying why
};

// The text of an error, full stop included; empty for None.
constexpr std::string_view errorText(Error error) {
  switch (error) {
    case Error::None: return {};
    case Error::NegativeRadicand: return "Invalid floating point operation.";
    case Error::NotANumber: return "The radicand must be a non-negative decimal number.";
    case Error::OutOfMemory: return "Out of memory.";
    case Error::CheckFailed: return "Internal error: the result failed its check.";
    case Error::Unexpected: return "The run ended unexpectedly.";
  }
  return {};
}

// Thrown out of a run, or out of the reading of a value worked out on demand
// (a long run's remainder, in Natural::text()), when the result failed its
// check: a fault, which is never shown as digits. what() names the identity
// or bound that did not hold.
class ResultCheckFailed : public std::exception {
 public:
  // `identity`: a string that lives as long as the program (a literal).
  explicit ResultCheckFailed(const char* identity) noexcept : identity_(identity) {}
  const char* what() const noexcept override { return identity_; }

 private:
  const char* identity_;
};

}  // namespace velmora::engine
