// The floating-point peer: the cube root of a whole number with N digits
// after the comma, truncated, from MPFR's correctly rounded mpfr_cbrt.
//
//   mpfr-cube-root N [RADICAND]     RADICAND: decimal digits, default 2
//
// Prints the root as velmora-cli writes it: a comma before the last N digits,
// no comma when N is 0.
//
// The root y is taken toward zero at p bits, p being the bits of the root's
// integer part, plus ceil(N log2 10), plus kGuardBits. Written y = m 2^-s with
// m a whole number, the true root x lies in [y, y + 2^-s), so x 10^N lies in
// [m 10^N / 2^s, (m + 1) 10^N / 2^s), an interval narrower than 2^-kGuardBits.
// The digits are floor(m 10^N / 2^s) whenever that interval holds no whole
// number, which the program checks exactly (r + 10^N < 2^s, r the remainder
// of m 10^N by 2^s); where it does, the root is taken again with twice the
// guard bits. An exact root (a perfect cube) needs no check.
#include <gmp.h>
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// One word: the chance that the truncation is left unsettled is about
// 2^-64 a run, and the extra word costs nothing beside the billions of bits
// of the long roots.
constexpr mpfr_prec_t kGuardBits = 64;

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// digits := floor(cbrt(radicand) 10^n) when guard bits settle it; false when
// they do not. radicand > 0.
bool truncatedRoot(mpz_t digits, const mpz_t radicand, unsigned long n, mpfr_prec_t guard) {
  const auto integerBits = static_cast<mpfr_prec_t>(mpz_sizeinbase(radicand, 2) / 3 + 1);
  const auto fractionBits = static_cast<mpfr_prec_t>(std::ceil(static_cast<double>(n) * std::log2(10.0)));
  mpfr_t x, y;
  mpfr_init2(x, static_cast<mpfr_prec_t>(mpz_sizeinbase(radicand, 2)) + 1);
  mpfr_init2(y, integerBits + fractionBits + guard);
  mpfr_set_z(x, radicand, MPFR_RNDN);  // exact: x has the radicand's bits
  const bool exact = mpfr_cbrt(y, x, MPFR_RNDZ) == 0;
  mpfr_clear(x);

  mpz_t scaled, powerOfTen;
  mpz_inits(scaled, powerOfTen, nullptr);
  const mpfr_exp_t exponent = mpfr_get_z_2exp(scaled, y);  // y = scaled 2^exponent
  mpfr_clear(y);
  mpz_ui_pow_ui(powerOfTen, 10, n);
  mpz_mul(scaled, scaled, powerOfTen);  // m 10^N
  bool settled = true;
  if (exponent >= 0) {
    mpz_mul_2exp(digits, scaled, static_cast<mp_bitcnt_t>(exponent));
  } else {
    const auto s = static_cast<mp_bitcnt_t>(-exponent);
    mpz_fdiv_q_2exp(digits, scaled, s);
    if (!exact) {
      mpz_fdiv_r_2exp(scaled, scaled, s);  // r
      mpz_add(scaled, scaled, powerOfTen);
      settled = mpz_sizeinbase(scaled, 2) <= s;  // r + 10^N < 2^s
    }
  }
  mpz_clears(scaled, powerOfTen, nullptr);
  return settled;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || !allDigits(argv[1]) || (argc == 3 && !allDigits(argv[2]))) {
    std::fprintf(stderr, "usage: mpfr-cube-root N [RADICAND]   (whole numbers)\n");
    return 2;
  }
  const unsigned long n = std::strtoul(argv[1], nullptr, 10);

  mpz_t radicand, digits;
  mpz_init_set_str(radicand, argc == 3 ? argv[2] : "2", 10);
  mpz_init(digits);
  if (mpz_sgn(radicand) > 0)
    for (mpfr_prec_t guard = kGuardBits; !truncatedRoot(digits, radicand, n, guard); guard *= 2) {
    }
  mpz_clear(radicand);

  // The digits straight into one buffer, written in two pieces around the
  // comma: no second copy of a text that may be a billion digits long.
  std::string text(mpz_sizeinbase(digits, 10) + 2, '\0');
  mpz_get_str(text.data(), 10, digits);
  mpz_clear(digits);
  text.resize(text.find('\0'));
  if (text.size() <= n) text.insert(0, n + 1 - text.size(), '0');  // a root below 1: zero only
  const std::size_t integerDigits = text.size() - n;
  std::fwrite(text.data(), 1, integerDigits, stdout);
  if (n > 0) {
    std::fputc(',', stdout);
    std::fwrite(text.data() + integerDigits, 1, n, stdout);
  }
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
