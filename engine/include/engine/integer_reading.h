// The one rule by which texts become signed 32-bit integers: the precision text,
// the leading root group, the month pair of the date text.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmora::engine {

// Blanks in front are skipped; one '+' or '-' may follow; then decimal digits,
// or hexadecimal digits after "$", "x", "X", "0x" or "0X". Reading stops at the
// end, at a NUL or at the first other character.
// - Read to the end: the value with its sign, wrapped to 32 bits as a register
//   would wrap it.
// - Stopped early: the value of the digits before the stop, without the sign
//   (0 when there were none).
// Before each further digit a value above 214748364 (hexadecimal: 268435455)
// stops the reading, so a long run yields its first nine or ten digits.
// An empty text is 0.
std::int32_t readInteger(std::string_view text) noexcept;

}  // namespace velmora::engine
