// A non-negative integer that the root state holds in whichever form the run
// that made it had at hand: decimal text, binary, or both.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

namespace velmora::engine {

// The missing form is made on first use and kept: a long run's remainder is
// written out as text only when somebody reads it. Copies share one value,
// which never changes, so a copy can be read on any thread.
class Natural {
 public:
  Natural();  // zero
  // Decimal digits, no sign, kept as given: a run writes them canonical (no
  // leading zero, "0" for zero) but for the zero radicand's root continued,
  // a zero for each digit. Texts with and without leading zeros compare as
  // the one value they name ("0000" == "0").
  Natural(std::string digits);  // NOLINT(google-explicit-constructor)
  Natural(const char* digits);  // NOLINT(google-explicit-constructor)

  // The decimal digits. The first call on a value held in binary
  // converts it, in time quasi-linear in its length; one worked out on demand
  // is checked first, and throws ResultCheckFailed (engine/errors.h) when it
  // fails, std::bad_alloc when its memory is not there.
  const std::string& text() const;

  bool operator==(const Natural& other) const;

  struct Value;  // defined by the engine's binary side

 private:
  friend struct NaturalAccess;
  explicit Natural(std::shared_ptr<Value> value) : value_(std::move(value)) {}
  std::shared_ptr<Value> value_;
};

std::ostream& operator<<(std::ostream& out, const Natural& n);

}  // namespace velmora::engine
