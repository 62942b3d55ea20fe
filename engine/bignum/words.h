// 64-bit words into and out of GMP's integers. GMP's _ui functions take an
// unsigned long: 64 bits on Linux, 32 on Windows. A limb is 64 bits on
// both, so these go through the limbs where an unsigned long falls short.
#pragma once

#include <gmpxx.h>

#include <cstdint>

namespace velmora::engine {

inline void setWord(mpz_class& v, std::uint64_t word) {
  if constexpr (sizeof(unsigned long) >= sizeof word) {
    mpz_set_ui(v.get_mpz_t(), static_cast<unsigned long>(word));
  } else {
    mpz_import(v.get_mpz_t(), 1, -1, sizeof word, 0, 0, &word);
  }
}

inline mpz_class wordValue(std::uint64_t word) {
  mpz_class v;
  setWord(v, word);
  return v;
}

// v, which is below 2^64.
inline std::uint64_t lowWord(const mpz_class& v) {
  static_assert(sizeof(mp_limb_t) == sizeof(std::uint64_t));
  return mpz_getlimbn(v.get_mpz_t(), 0);
}

}  // namespace velmora::engine
