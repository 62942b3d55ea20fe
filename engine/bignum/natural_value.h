// The binary side of Natural, for the engine's long-run path only: it brings
// in GMP, which nothing outside the engine sees.
#pragma once

#include <gmpxx.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "engine/natural.h"

namespace velmora::engine {

// A form is valid once its flag reads true; the other is made under the lock,
// the binary one by `make` when there is no text to convert.
struct Natural::Value {
  mutable std::mutex converting;
  mutable std::atomic<bool> hasText{false}, hasBinary{false};
  mutable std::string text;
  mutable mpz_class binary;
  mutable std::function<mpz_class()> make;
  std::uint64_t makeBytes = 0;  // the memory `make` needs at most
};

struct NaturalAccess {
  // A value known in binary, with its decimal text when that is known too
  // (an empty `digits` leaves the text to be made on first use).
  static Natural fromBinary(mpz_class binary, std::string digits = {});
  // A value worked out by `make`, which needs at most `bytes` of memory,
  // when first read in either form; with its decimal text when that is known
  // already.
  static Natural deferred(std::function<mpz_class()> make, std::uint64_t bytes,
                          std::string digits = {});
  // The binary form, converted from the text on first use.
  static const mpz_class& binary(const Natural& n);
  // Whether the text is at hand without converting.
  static bool hasText(const Natural& n);
};

}  // namespace velmora::engine
