// Decimal text to binary and back, for numbers of millions of digits.
//
// Both directions split the number in two at a power of ten, convert the
// halves on two threads where the machine has them, and split further until
// the pieces are short enough for GMP's own quasi-linear conversion to end
// within a fraction of a second: a stop is checked between pieces.
#pragma once

#include <gmpxx.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "run/run_meter.h"

namespace velmora::engine {

// Told the share of the digits converted, on the thread that asked for the
// conversion, as pieces are done.
using ConversionReport = std::function<void(double share)>;

// The value of a string of decimal digits (no sign, leading zeros allowed;
// empty is 0). Throws RunCancelled when `stop` reads true between pieces.
mpz_class fromDecimal(std::string_view digits, const std::atomic<bool>* stop = nullptr,
                      const ConversionReport& report = {});

// The canonical decimal digits of v >= 0 ("0" for zero).
std::string toDecimal(const mpz_class& v, const std::atomic<bool>* stop = nullptr,
                      const ConversionReport& report = {});

// Writes 0 <= v < 10^width as exactly `width` digits, zeros in front, to out.
void writeDecimal(char* out, std::size_t width, const mpz_class& v,
                  const std::atomic<bool>* stop = nullptr, const ConversionReport& report = {});

}  // namespace velmora::engine
