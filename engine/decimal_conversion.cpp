#include "engine/decimal_conversion.h"

#include <cassert>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace velmora::engine {
namespace {

// Digits a leaf: GMP converts pieces of up to 2^19 digits itself, in tens of
// milliseconds at most, so a stop is seen within that time.
constexpr std::size_t kLeafDigits = std::size_t{1} << 19;

void checkStop(const std::atomic<bool>* stop) {
  if (stop != nullptr && stop->load(std::memory_order_relaxed)) throw RunCancelled{};
}

bool twoCores() {
  static const bool two = std::thread::hardware_concurrency() > 1;
  return two;
}

// 10^(kLeafDigits 2^j) for j = 0, 1, ...: the splitting points, each the
// square of the one before.
class LeafPowers {
 public:
  // Powers up to the split of a number of `digits` digits.
  explicit LeafPowers(std::size_t digits) {
    for (std::size_t span = kLeafDigits; span < digits; span *= 2) {
      mpz_class p;
      if (powers_.empty()) {
        mpz_ui_pow_ui(p.get_mpz_t(), 10, kLeafDigits);
      } else {
        p = powers_.back() * powers_.back();
      }
      powers_.push_back(std::move(p));
    }
  }
  // The largest split below `digits`: its level j, or -1 for a leaf.
  static int level(std::size_t digits) {
    int j = -1;
    for (std::size_t span = kLeafDigits; span < digits; span *= 2) ++j;
    return j;
  }
  static std::size_t span(int j) { return kLeafDigits << j; }
  const mpz_class& power(int j) const { return powers_[static_cast<std::size_t>(j)]; }

 private:
  std::vector<mpz_class> powers_;
};

// Runs `high` and `low`, on two threads when `parallel` is set.
template <class High, class Low>
void both(bool parallel, High&& high, Low&& low) {
  if (!parallel) {
    high();
    low();
    return;
  }
  auto other = std::async(std::launch::async, std::forward<High>(high));
  try {
    low();
  } catch (...) {
    other.wait();
    throw;
  }
  other.get();
}

mpz_class parse(std::string_view digits, const LeafPowers& powers, bool parallel,
                const std::atomic<bool>* stop) {
  checkStop(stop);
  const int j = LeafPowers::level(digits.size());
  if (j < 0) {
    mpz_class v;
    if (!digits.empty()) {
      const std::string piece(digits);
      mpz_set_str(v.get_mpz_t(), piece.c_str(), 10);
    }
    return v;
  }
  // digits = high * 10^span + low, with `span` digits in low.
  const std::size_t span = LeafPowers::span(j);
  mpz_class high, low;
  both(
      parallel, [&] { high = parse(digits.substr(0, digits.size() - span), powers, false, stop); },
      [&] { low = parse(digits.substr(digits.size() - span), powers, false, stop); });
  checkStop(stop);
  high *= powers.power(j);
  high += low;
  return high;
}

void write(char* out, std::size_t width, const mpz_class& v, const LeafPowers& powers,
           bool parallel, const std::atomic<bool>* stop) {
  checkStop(stop);
  const int j = LeafPowers::level(width);
  if (j < 0) {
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
  const std::size_t span = LeafPowers::span(j);
  mpz_class high, low;
  mpz_tdiv_qr(high.get_mpz_t(), low.get_mpz_t(), v.get_mpz_t(), powers.power(j).get_mpz_t());
  both(
      parallel, [&] { write(out, width - span, high, powers, false, stop); },
      [&] { write(out + (width - span), span, low, powers, false, stop); });
}

}  // namespace

mpz_class fromDecimal(std::string_view digits, const std::atomic<bool>* stop) {
  const LeafPowers powers(digits.size());
  return parse(digits, powers, twoCores(), stop);
}

void writeDecimal(char* out, std::size_t width, const mpz_class& v,
                  const std::atomic<bool>* stop) {
  const LeafPowers powers(width);
  write(out, width, v, powers, twoCores(), stop);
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
