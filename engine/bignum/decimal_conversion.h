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
#include <thread>

#include "run/run_meter.h"

namespace velmora::engine {

// Told the share of the digits converted, on the thread that asked for the
// conversion, as pieces are done.
using ConversionReport = std::function<void(double share)>;

// What every piece of one conversion, on either thread, reports to: the
// stop, seen between pieces, and the share of the work done, told by the
// thread that started the conversion as pieces end (in any units that add up
// to `total`).
class ConversionProgress {
 public:
  ConversionProgress(std::size_t total, const std::atomic<bool>* stop, const ConversionReport& report);

  // Throws RunCancelled once the stop reads true.
  void checkStop() const { throwIfStopped(stop_); }
  // `work` more units are done.
  void pieceDone(std::size_t work);

 private:
  std::size_t total_;
  const std::atomic<bool>* stop_;
  const ConversionReport& report_;
  std::thread::id owner_;
  std::atomic<std::size_t> done_{0};
};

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
