// The limit peer: the cube root of a whole number with N digits after the
// comma, truncated, as the exact integer root of radicand * 1000^N by GMP.
//
//   gmp-cube-root N [RADICAND]      RADICAND: decimal digits, default 2
//
// Prints the root as velmora-cli writes it: a comma before the last N digits,
// "0" for a missing integer part, no comma when N is 0.
#include <gmp.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The root digits D with a comma before their last n.
std::string withComma(const std::string& digits, std::size_t n) {
  if (n == 0) return digits;
  if (digits.size() > n) return digits.substr(0, digits.size() - n) + "," + digits.substr(digits.size() - n);
  return "0," + std::string(n - digits.size(), '0') + digits;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || !allDigits(argv[1]) || (argc == 3 && !allDigits(argv[2]))) {
    std::fprintf(stderr, "usage: gmp-cube-root N [RADICAND]   (whole numbers)\n");
    return 2;
  }
  const unsigned long n = std::strtoul(argv[1], nullptr, 10);

  mpz_t x, root, remainder, scale;
  mpz_init_set_str(x, argc == 3 ? argv[2] : "2", 10);
  mpz_inits(root, remainder, scale, nullptr);
  mpz_ui_pow_ui(scale, 10, 3 * n);
  mpz_mul(x, x, scale);
  mpz_rootrem(root, remainder, x, 3);  // the same root and remainder velmora keeps

  std::string digits(mpz_sizeinbase(root, 10) + 2, '\0');
  mpz_get_str(digits.data(), 10, root);
  digits.resize(digits.find('\0'));
  const std::string text = withComma(digits, n);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);

  mpz_clears(x, root, remainder, scale, nullptr);
  return 0;
}
