#include "engine/radicand.h"

#include <algorithm>
#include <cstddef>

#include "memory/platform.h"

namespace velmora::engine {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The separators: ',', '.' and the letter "ю" (two bytes in UTF-8). Returns the
// separator's length at `pos`, 0 when there is none.
std::size_t separatorAt(std::string_view text, std::size_t pos) {
  if (text[pos] == ',' || text[pos] == '.') return 1;
  if (text.substr(pos, 2) == "\xD1\x8E") return 2;
  return 0;
}

// The number's own text split at its separator, signs and blanks already gone.
struct Parts {
  std::string_view integer;
  std::string_view fraction;
};

// Digits with at most one separator anywhere, and at least one digit.
bool splitNumber(std::string_view body, Parts& parts) {
  std::size_t separator = body.size();
  std::size_t separatorLength = 0;
  bool anyDigit = false;
  for (std::size_t i = 0; i < body.size();) {
    if (isDigit(body[i])) {
      anyDigit = true;
      ++i;
    } else if (const std::size_t n = separatorAt(body, i); n != 0 && separatorLength == 0) {
      separator = i;
      separatorLength = n;
      i += n;
    } else {
      return false;
    }
  }
  parts.integer = body.substr(0, separator);
  parts.fraction = body.substr(std::min(body.size(), separator + separatorLength));
  return anyDigit;
}

}  // namespace

Normalised normalise(std::string_view radicandText, std::int64_t precision) {
  std::string_view text = radicandText;
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return ZeroRadicand{};

  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  Parts parts;
  if (!splitNumber(text, parts)) return RefusedRadicand{Error::NotANumber};

  // The digits without their separator and leading zeros; every zero dropped
  // lowers the integer digit count, below zero for radicands under 0,1.
  ScaledRadicand s;
  s.digits.reserve(parts.integer.size() + parts.fraction.size() + 2);
  s.digits.append(parts.integer).append(parts.fraction);
  std::int64_t q = static_cast<std::int64_t>(parts.integer.size());
  std::size_t zeros = 0;
  while (zeros < s.digits.size() && s.digits[zeros] == '0') ++zeros;
  if (zeros == s.digits.size()) return ZeroRadicand{};  // -0 and -0,000 too
  if (negative) return RefusedRadicand{Error::NegativeRadicand};
  s.digits.erase(0, zeros);
  q -= static_cast<std::int64_t>(zeros);

  // Fraction digits fill whole triples: one root digit after the comma each.
  const std::int64_t fractionDigits = static_cast<std::int64_t>(parts.fraction.size());
  s.fractionDigits = (fractionDigits + 2) / 3;
  s.digits.append(static_cast<std::size_t>(3 * s.fractionDigits - fractionDigits), '0');
  s.integerDigits = q;
  // The precision only ever adds zero triples, never drops typed digits.
  if (precision > s.fractionDigits) {
    s.zeroTriples = static_cast<std::uint64_t>(precision - s.fractionDigits);
    s.fractionDigits = precision;
  }
  return s;
}

std::string resultText(std::string_view rootDigits, std::int64_t fractionDigits) {
  const std::size_t n = rootDigits.size();
  const std::size_t r = fractionDigits > 0 ? static_cast<std::size_t>(fractionDigits) : 0;
  if (r == 0) return std::string(rootDigits);
  std::string text = platform::textWithRoom(std::max(n, r) + 2);
  if (n > r) {
    text.append(rootDigits.substr(0, n - r));
  } else {
    text += '0';
  }
  text += ',';
  if (n < r) text.append(r - n, '0');
  text.append(n > r ? rootDigits.substr(n - r) : rootDigits);
  return text;
}

}  // namespace velmora::engine
