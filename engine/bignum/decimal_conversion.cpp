#include "bignum/products.h"
#include "bignum/decimal_conversion.h"

#include <cassert>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "bignum/two_threads.h"

namespace velmora::engine {

ConversionProgress::ConversionProgress(std::size_t total, const std::atomic<bool>* stop,
                                       const ConversionReport& report)
    : total_(total), stop_(stop), report_(report), owner_(std::this_thread::get_id()) {}

void ConversionProgress::pieceDone(std::size_t work) {
  const std::size_t done = done_.fetch_add(work) + work;
  if (report_ && std::this_thread::get_id() == owner_)
    report_(static_cast<double>(done) / static_cast<double>(total_ == 0 ? 1 : total_));
}

namespace {

// Numbers of at least the run's conversionParallelDigits digits are split
// in two, and the halves converted on two threads where the machine has
// them; pieces of more than its conversionLeafDigits are split further
// (run/tuning.h has both and why).

// What the pieces of one conversion share.
class Conversion : public ConversionProgress {
 public:
  Conversion(std::size_t digits, const std::atomic<bool>* stop, const ConversionReport& report)
      : ConversionProgress(digits, stop, report),
        leaf_(tuning().conversionLeafDigits),
        parallel_(tuning().conversionParallelDigits),
        twoThreads_(twoCores()) {}

  // Whether a piece of `digits` digits is split, and whether on two threads.
  bool splits(std::size_t digits, bool top) const {
    return digits > leaf_ || (top && parallel(digits));
  }
  bool parallel(std::size_t digits) const { return twoThreads_ && digits >= parallel_; }

  // 10^exponent, worked out once for all the pieces that split there.
  std::shared_ptr<const mpz_class> power(std::size_t exponent) { return powers_(exponent); }

 private:
  std::size_t leaf_, parallel_;
  bool twoThreads_;
  PowersOfTen powers_;
};

mpz_class parse(std::string_view digits, bool top, Conversion& c) {
  c.checkStop();
  if (!c.splits(digits.size(), top)) {
    mpz_class v;
    if (!digits.empty()) {
      const std::string piece(digits);
      mpz_set_str(v.get_mpz_t(), piece.c_str(), 10);
    }
    c.pieceDone(digits.size());
    return v;
  }
  // digits = high * 10^span + low, with `span` digits in low.
  const std::size_t span = digits.size() / 2;
  mpz_class high, low;
  runBoth(
      top && c.parallel(digits.size()), [&] { high = parse(digits.substr(0, digits.size() - span), false, c); },
      [&] { low = parse(digits.substr(digits.size() - span), false, c); });
  c.checkStop();
  high *= *c.power(span);
  high += low;
  return high;
}

void write(char* out, std::size_t width, const mpz_class& v, bool top, Conversion& c) {
  c.checkStop();
  if (!c.splits(width, top)) {
    // GMP writes the canonical digits; they go to the right end of the field.
    std::string piece(mpz_sizeinbase(v.get_mpz_t(), 10) + 2, '\0');
    mpz_get_str(piece.data(), 10, v.get_mpz_t());
    std::size_t length = std::strlen(piece.data());
    if (mpz_sgn(v.get_mpz_t()) == 0) length = 0;
    assert(length <= width);
    std::memset(out, '0', width - length);
    std::memcpy(out + (width - length), piece.data(), length);
    c.pieceDone(width);
    return;
  }
  const std::size_t span = width / 2;
  mpz_class high, low;
  mpz_tdiv_qr(high.get_mpz_t(), low.get_mpz_t(), v.get_mpz_t(), c.power(span)->get_mpz_t());
  runBoth(
      top && c.parallel(width), [&] { write(out, width - span, high, false, c); },
      [&] { write(out + (width - span), span, low, false, c); });
}

}  // namespace

mpz_class fromDecimal(std::string_view digits, const std::atomic<bool>* stop,
                      const ConversionReport& report) {
  Conversion c(digits.size(), stop, report);
  return parse(digits, true, c);
}

void writeDecimal(char* out, std::size_t width, const mpz_class& v, const std::atomic<bool>* stop,
                  const ConversionReport& report) {
  Conversion c(width, stop, report);
  write(out, width, v, true, c);
}

std::string toDecimal(const mpz_class& v, const std::atomic<bool>* stop,
                      const ConversionReport& report) {
  assert(mpz_sgn(v.get_mpz_t()) >= 0);
  if (mpz_sgn(v.get_mpz_t()) == 0) return "0";
  // GMP's digit count is exact or one too many.
  std::string text(mpz_sizeinbase(v.get_mpz_t(), 10), '0');
  writeDecimal(text.data(), text.size(), v, stop, report);
  if (text.size() > 1 && text.front() == '0') text.erase(0, 1);
  return text;
}

}  // namespace velmora::engine
