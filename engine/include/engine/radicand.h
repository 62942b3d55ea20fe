// The typed radicand as a scaled integer, and the root digits as result text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine/errors.h"

namespace velmora::engine {

// The radicand times 1000^r, as digits: `digits` followed by `zeroTriples`
// triples of zeros. The padding for the precision is never written out, so a
// huge precision costs nothing until its digits are computed.
struct ScaledRadicand {
  std::string digits;              // no leading zero, not empty
  std::uint64_t zeroTriples = 0;   // "000" groups that follow `digits`
  std::int64_t integerDigits = 0;  // q: may be 0 or negative below 1
  std::int64_t fractionDigits = 0; // r: root digits after the comma

  std::uint64_t size() const { return digits.size() + 3 * zeroTriples; }  // p
  char at(std::uint64_t i) const { return i < digits.size() ? digits[i] : '0'; }
};

// The radicand has no significant digit: its root is 0, whatever the precision.
struct ZeroRadicand {};

// The radicand text cannot be extracted from: NegativeRadicand or NotANumber.
struct RefusedRadicand {
  Error error = Error::NotANumber;
};

using Normalised = std::variant<ScaledRadicand, ZeroRadicand, RefusedRadicand>;

// Accepted: blanks around the number, an optional '+', digits with at most one
// separator (',', '.' or the letter "ю" in UTF-8) anywhere, "-" before a number
// that is zero. Empty or blank text is the zero radicand. "-" before a non-zero
// number is refused with Error::NegativeRadicand, anything else with
// Error::NotANumber. A precision of 0 or less asks for no padding.
Normalised normalise(std::string_view radicandText, std::int64_t precision);

// The root digits D with a comma before their last r digits: "0" for a missing
// integer part, zeros in front of the fraction when D has fewer than r digits,
// no comma when r is 0.
std::string resultText(std::string_view rootDigits, std::int64_t fractionDigits);

}  // namespace velmora::engine
