#include "bignum/check.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "bignum/words.h"

namespace velmora::engine {
CheckModulus::CheckModulus(std::uint64_t p)
    : p_(p),
      shift_(__builtin_clzll(p)),
      d_(p << shift_),
      v_(static_cast<std::uint64_t>(~static_cast<Word2>(0) / d_)),  // the 2^64 drops out
      tenTo19_(10000000000000000000ULL % p) {}

namespace {

// The value of 8 decimal digits, read as one little-endian word: pairs, then
// quadruples, then all eight combined by multiplications (the usual SWAR
// reading of digits).
std::uint64_t eightDigits(const char* text) {
  std::uint64_t v = 0;
  std::memcpy(&v, text, 8);
  v -= 0x3030303030303030ULL;
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
       (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >> 32;
  return v;
}

// The value of 19 decimal digits.
std::uint64_t nineteenDigits(const char* text) {
  const std::uint64_t head = static_cast<std::uint64_t>(text[0] - '0') * 100 +
                             static_cast<std::uint64_t>(text[1] - '0') * 10 +
                             static_cast<std::uint64_t>(text[2] - '0');
  return (head * 100000000 + eightDigits(text + 3)) * 100000000 + eightDigits(text + 11);
}

}  // namespace

std::uint64_t CheckModulus::pow(std::uint64_t b, std::uint64_t e) const {
  std::uint64_t r = 1 % p_;
  b %= p_;
  for (; e != 0; e >>= 1) {
    if (e & 1) r = mul(r, b);
    b = mul(b, b);
  }
  return r;
}

std::uint64_t CheckModulus::of(const mpz_class& v) const {
  const std::size_t n = mpz_size(v.get_mpz_t());
  if (n == 0) return 0;
  const std::uint64_t r = mpn_mod_1(mpz_limbs_read(v.get_mpz_t()), static_cast<mp_size_t>(n), p_);
  return mpz_sgn(v.get_mpz_t()) < 0 && r != 0 ? p_ - r : r;
}

namespace {

// The value of text[0..n) under each modulus: Horner's rule in base 10^19,
// nineteen digits a word. One word's step waits for the last (a product and
// its reduction, some 30 cycles), so a long text is read as four stretches
// at once, each on its own residues, joined at the end: r 10^(19 words) +
// the next stretch's. 20,000,000 digits under two primes took 19 ms in one
// stretch on a Zen 5 core, 13 ms in four.
constexpr std::size_t kStretches = 4;
constexpr std::size_t kStretchedWords = 64;

template <std::size_t kCount>
std::array<std::uint64_t, kCount> residuesOfDigits(const std::array<const CheckModulus*, kCount>& moduli,
                                                   const char* text, std::size_t n) {
  std::array<std::uint64_t, kCount> r{};
  const std::size_t head = n % 19;
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < head; ++i) word = word * 10 + static_cast<std::uint64_t>(text[i] - '0');
  for (std::size_t k = 0; k < kCount; ++k) r[k] = word % moduli[k]->prime();
  const char* const words = text + head;
  const std::size_t count = n / 19;
  std::size_t done = 0;
  if (count >= kStretchedWords) {
    const std::size_t each = count / kStretches;
    std::uint64_t s[kStretches][kCount] = {};
    for (std::size_t k = 0; k < kCount; ++k) s[0][k] = r[k];
    for (std::size_t j = 0; j < each; ++j) {
      for (std::size_t l = 0; l < kStretches; ++l) {
        const std::uint64_t w = nineteenDigits(words + 19 * (l * each + j));
        for (std::size_t k = 0; k < kCount; ++k) s[l][k] = moduli[k]->shiftWord(s[l][k], w);
      }
    }
    for (std::size_t k = 0; k < kCount; ++k) {
      const CheckModulus& p = *moduli[k];
      const std::uint64_t jump = p.powerOfTen(19 * each);
      r[k] = s[0][k];
      for (std::size_t l = 1; l < kStretches; ++l) r[k] = p.add(p.mul(r[k], jump), s[l][k]);
    }
    done = kStretches * each;
  }
  for (std::size_t at = done; at < count; ++at) {
    const std::uint64_t w = nineteenDigits(words + 19 * at);
    for (std::size_t k = 0; k < kCount; ++k) r[k] = moduli[k]->shiftWord(r[k], w);
  }
  return r;
}

}  // namespace

std::uint64_t CheckModulus::ofDigits(const char* text, std::size_t n) const {
  return residuesOfDigits<1>({this}, text, n)[0];
}

std::array<std::uint64_t, CheckPrimes::kCount> CheckPrimes::ofDigits(const char* text, std::size_t n) const {
  std::array<const CheckModulus*, kCount> each{};
  for (std::size_t k = 0; k < kCount; ++k) each[k] = &moduli[k];
  return residuesOfDigits(each, text, n);
}

CheckPrimes CheckPrimes::draw() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const auto one = [] {
    for (;;) {
      mpz_class p;
      setWord(p, (random() >> (64 - CheckModulus::kBits)) | (std::uint64_t{1} << (CheckModulus::kBits - 1)));
      mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
      if (mpz_sizeinbase(p.get_mpz_t(), 2) == CheckModulus::kBits) return CheckModulus(lowWord(p));
    }
  };
  return CheckPrimes{{one(), one()}};
}

bool remainderWithinBounds(const mpz_class& root, const mpz_class& rem) {
  if (mpz_sgn(rem.get_mpz_t()) < 0) return false;
  if (mpz_sgn(rem.get_mpz_t()) == 0) return true;
  // rem = r 2^er, root = d 2^ed with r, d in [1/2, 1) to 53 bits: each within
  // 2^-52 relative, 3 root^2 + 3 root within 2^-50 of 3 d^2 2^(2 ed).
  long er = 0, ed = 0;
  const double r = mpz_get_d_2exp(&er, rem.get_mpz_t());
  const double d = mpz_get_d_2exp(&ed, root.get_mpz_t());
  const double bound = 3 * d * d;  // times 2^(2 ed)
  const double ratio = std::ldexp(r / bound, static_cast<int>(std::clamp(er - 2 * ed, -1000L, 1000L)));
  // Below 3 root^2 surely within; above it by more than the 3 root term
  // (under 2^-60 of it for roots past 64 bits) surely not.
  if (ratio < 1 - 1e-12) return true;
  if (ratio > 1 + 1e-12 && mpz_sizeinbase(root.get_mpz_t(), 2) > 64) return false;
  const mpz_class limit = 3 * root * (root + 1);
  return rem <= limit;
}

void verifyRootAndRemainder(const CheckPrimes& check, const std::array<std::uint64_t, 2>& radicand,
                            const mpz_class& root, const mpz_class& rem, const char* text, std::size_t digits) {
  const auto shown = check.ofDigits(text, digits);
  for (std::size_t i = 0; i < check.moduli.size(); ++i) {
    const CheckModulus& p = check.moduli[i];
    const std::uint64_t d = p.of(root);
    if (shown[i] != d) checkFailed("the root's digits");
    if (p.add(p.mul(p.mul(d, d), d), p.of(rem)) != radicand[i]) checkFailed("root and remainder");
  }
  if (!remainderWithinBounds(root, rem)) checkFailed("the remainder's bounds");
}

std::atomic<Fault>& injectedFault() {
  static std::atomic<Fault> fault{Fault::None};
  return fault;
}

namespace {

// Whether `fault` is the one injected, clearing the seam if so.
bool strikes(Fault fault) {
  if (injectedFault().load(std::memory_order_relaxed) != fault) return false;
  return injectedFault().compare_exchange_strong(fault, Fault::None);
}

}  // namespace

void strike(Fault fault, mpz_class& v, unsigned long bit) {
  if (strikes(fault)) mpz_combit(v.get_mpz_t(), bit);
}

void strike(Fault fault, char* digit) {
  if (strikes(fault)) *digit = *digit == '9' ? '0' : static_cast<char>(*digit + 1);
}

}  // namespace velmora::engine
