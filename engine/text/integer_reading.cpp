#include "engine/integer_reading.h"

#include <cstddef>

namespace velmora::engine {
namespace {

int decimalValue(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int32_t readInteger(std::string_view text) noexcept {
  // A NUL ends the text just as its end does.
  const auto at = [text](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  std::size_t i = 0;
  while (at(i) == ' ') ++i;
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') negative = at(i++) == '-';
  bool hex = false;
  if (at(i) == '$' || at(i) == 'x' || at(i) == 'X') {
    hex = true;
    i += 1;
  } else if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
    hex = true;
    i += 2;
  }
  const std::uint32_t base = hex ? 16 : 10;
  const std::uint32_t lastSafe = hex ? 268435455u : 214748364u;
  // Unsigned arithmetic wraps as a 32-bit register does.
  std::uint32_t value = 0;
  for (;; ++i) {
    const char c = at(i);
    if (c == '\0') return static_cast<std::int32_t>(negative ? 0u - value : value);
    const int digit = hex ? hexValue(c) : decimalValue(c);
    if (digit < 0 || value > lastSafe) break;
    value = value * base + static_cast<std::uint32_t>(digit);
  }
  // Stopped before the end: the digits read so far, without their sign.
  return static_cast<std::int32_t>(value);
}

}  // namespace velmora::engine
