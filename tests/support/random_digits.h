// Seeded random digit strings for the differential tests, and GMP as the
// independent oracle for their values.
//
// The seed is printed with every run; VELMORA_SEED=<n> replays it, and
// VELMORA_TIER=long selects the long tier's larger workload.
#pragma once

#include <gmp.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

namespace velmora::testing {

inline std::uint64_t testSeed(const char* what) {
  std::uint64_t seed = 0;
  if (const char* text = std::getenv("VELMORA_SEED"); text && *text) {
    seed = std::strtoull(text, nullptr, 10);
  } else {
    seed = (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
  }
  std::cout << what << ": seed " << seed << " (replay with VELMORA_SEED=" << seed << ")\n";
  return seed;
}

inline bool longTier() {
  const char* tier = std::getenv("VELMORA_TIER");
  return tier && std::string(tier) == "long";
}

class RandomDigits {
 public:
  explicit RandomDigits(std::uint64_t seed) : engine_(seed) {}

  std::uint64_t below(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(engine_); }
  bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }

  // `length` random digits, the first one not zero unless `length` is 0.
  std::string digits(std::size_t length) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += static_cast<char>('0' + (i == 0 ? 1 + below(9) : below(10)));
    return s;
  }
  // Mostly plain digits, sometimes runs of nines or zeros, which carries and borrows walk through.
  std::string texture(std::size_t length) {
    std::string s = digits(length);
    if (length > 1 && chance(30)) {
      const char fill = chance(50) ? '9' : '0';
      const std::size_t from = 1 + below(length - 1);
      for (std::size_t i = from; i < length && i < from + 1 + below(length); ++i) s[i] = fill;
    }
    return s;
  }
  std::string zeros(std::size_t n) { return std::string(n, '0'); }
  // A length from 1 to max with short ones more likely than long ones.
  std::size_t length(std::size_t max) { return 1 + below(chance(50) ? std::min<std::size_t>(max, 8) : max); }

  // A number of 1 to maxBits bits whose binary digits come in long runs of
  // ones and zeros, as GMP's own tests make them (mpz_rrandomb), or a power of
  // two or a run of ones with a neighbour: where a binary iteration's words
  // carry all the way through. Written in decimal.
  std::string binaryTexture(unsigned long maxBits);

 private:
  std::mt19937_64 engine_;
};

// A GMP integer with the conversions the tests need.
class Big {
 public:
  Big() { mpz_init(v_); }
  explicit Big(const std::string& digits) {
    // Leading zeros and an empty text are both taken as written: by value.
    const std::size_t first = digits.find_first_not_of('0');
    mpz_init_set_str(v_, first == std::string::npos ? "0" : digits.c_str() + first, 10);
  }
  Big(const Big& other) { mpz_init_set(v_, other.v_); }
  Big& operator=(const Big& other) {
    mpz_set(v_, other.v_);
    return *this;
  }
  ~Big() { mpz_clear(v_); }

  mpz_t& get() { return v_; }
  const mpz_t& get() const { return v_; }
  // Canonical text: no leading zeros, "-" for a negative value.
  std::string text() const {
    std::string s(mpz_sizeinbase(v_, 10) + 2, '\0');
    mpz_get_str(s.data(), 10, v_);
    s.resize(std::char_traits<char>::length(s.c_str()));
    return s;
  }
  // The magnitude with at least `width` digits, leading zeros filling it up.
  std::string padded(std::size_t width) const {
    Big magnitude;
    mpz_abs(magnitude.v_, v_);
    std::string s = magnitude.text();
    return s.size() < width ? std::string(width - s.size(), '0') + s : s;
  }

 private:
  mpz_t v_;
};

}  // namespace velmora::testing

namespace velmora::testing {

inline std::string RandomDigits::binaryTexture(unsigned long maxBits) {
  const auto bits = static_cast<unsigned long>(1 + below(maxBits));
  Big v;
  switch (below(3)) {
    case 0: {
      gmp_randstate_t state;
      gmp_randinit_default(state);
      gmp_randseed_ui(state, static_cast<unsigned long>(below(~0UL)));
      mpz_rrandomb(v.get(), state, bits);
      gmp_randclear(state);
      break;
    }
    case 1:  // 2^bits
      mpz_setbit(v.get(), bits);
      break;
    default: {  // (2^bits - 1) 2^shift
      mpz_setbit(v.get(), bits);
      mpz_sub_ui(v.get(), v.get(), 1);
      mpz_mul_2exp(v.get(), v.get(), static_cast<mp_bitcnt_t>(below(maxBits)));
      break;
    }
  }
  switch (below(3)) {
    case 0: mpz_add_ui(v.get(), v.get(), 1); break;
    case 1: if (mpz_cmp_ui(v.get(), 1) > 0) mpz_sub_ui(v.get(), v.get(), 1); break;
    default: break;
  }
  return v.text();
}

}  // namespace velmora::testing
