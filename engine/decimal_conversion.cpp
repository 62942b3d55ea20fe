#include "engine/decimal_conversion.h"

#include "engine/two_threads.h"

#include <cassert>
#include <cstring>
#include <vector>

namespace velmora::engine {
namespace {

// Numbers of more digits are split in two, and the halves converted on two
// threads where the machine has them.
constexpr std::size_t kParallelDigits = std::size_t{1} << 17;
// Pieces of more digits are split further: GMP converts up to 2^23 digits by
// itself in well under a second, so a stop is seen within that time.
constexpr std::size_t kLeafDigits = std::size_t{1} << 23;

void checkStop(const std::atomic<bool>* stop) {
  if (stop != nullptr && stop->load(std::memory_order_relaxed)) throw RunCancelled{};
}


// Whether a piece of `digits` digits is split, and whether on two threads.
bool splits(std::size_t digits, bool top) {
  return digits > kLeafDigits || (top && twoCores() && digits >= kParallelDigits);
}

mpz_class powerOfTen(std::size_t exponent) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, exponent);
  return p;
}

mpz_class parse(std::string_view digits, bool top, const std::atomic<bool>* stop) {
  checkStop(stop);
  if (!splits(digits.size(), top)) {
    mpz_class v;
    if (!digits.empty()) {
      const std::string piece(digits);
      mpz_set_str(v.get_mpz_t(), piece.c_str(), 10);
    }
    return v;
  }
  // digits = high * 10^span + low, with `span` digits in low.
  const std::size_t span = digits.size() / 2;
  mpz_class high, low;
  runBoth(
      top && twoCores(),
      [&] { high = parse(digits.substr(0, digits.size() - span), false, stop); },
      [&] { low = parse(digits.substr(digits.size() - span), false, stop); });
  checkStop(stop);
  high *= powerOfTen(span);
  high += low;
  return high;
}

void write(char* out, std::size_t width, const mpz_class& v, bool top,
           const std::atomic<bool>* stop) {
  checkStop(stop);
  if (!splits(width, top)) {
    // GMP writes the canonical digits; they go to the right end of the field.
    std::string piece(mpz_sizeinbase(v.get_mpz_t(), 10) + 2, '\0');
    mpz_get_str(piece.data(), 10, v.get_mpz_t());
    std::size_t length = std::strlen(piece.data());
    if (mpz_sgn(v.get_mpz_t()) == 0) length = 0;
    assert(length <= width);
    std::memset(out, '0', width - length);
    std::memcpy(out + (width - length), piece.data(), length);
    return;
  }
  const std::size_t span = width / 2;
  mpz_class high, low;
  mpz_tdiv_qr(high.get_mpz_t(), low.get_mpz_t(), v.get_mpz_t(), powerOfTen(span).get_mpz_t());
  runBoth(
      top && twoCores(), [&] { write(out, width - span, high, false, stop); },
      [&] { write(out + (width - span), span, low, false, stop); });
}

}  // namespace

mpz_class fromDecimal(std::string_view digits, const std::atomic<bool>* stop) {
  return parse(digits, true, stop);
}

void writeDecimal(char* out, std::size_t width, const mpz_class& v,
                  const std::atomic<bool>* stop) {
  write(out, width, v, true, stop);
}

std::string toDecimal(const mpz_class& v, const std::atomic<bool>* stop) {
  assert(mpz_sgn(v.get_mpz_t()) >= 0);
  if (mpz_sgn(v.get_mpz_t()) == 0) return "0";
  // GMP's digit count is exact or one too many.
  std::string text(mpz_sizeinbase(v.get_mpz_t(), 10), '0');
  writeDecimal(text.data(), text.size(), v, stop);
  if (text.size() > 1 && text.front() == '0') text.erase(0, 1);
  return text;
}

}  // namespace velmora::engine
