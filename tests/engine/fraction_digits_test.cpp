// The digits of a binary fraction against GMP's exact floor(f 10^n / 2^F),
// and the leftover it returns against the exact one. Fractions just above and
// just below a short decimal put a run of zeros or nines across the places
// where the conversion splits, which is where its cut fractions must be
// mended.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "newton/fraction_digits.h"
#include "run/tuning.h"
#include "support/random_digits.h"
#include "split_places.h"

namespace {

namespace engine = velmora::engine;
using velmora::testing::Big;
using velmora::testing::RandomDigits;

// The exact digits and the exact leftover's top word.
struct Exact {
  std::string digits;
  std::uint64_t leftover = 0;
};

Exact exact(const mpz_class& f, long F, std::size_t n) {
  mpz_class power, product, high, low;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, n);
  product = f * power;
  mpz_fdiv_q_2exp(high.get_mpz_t(), product.get_mpz_t(), static_cast<mp_bitcnt_t>(F));
  mpz_fdiv_r_2exp(low.get_mpz_t(), product.get_mpz_t(), static_cast<mp_bitcnt_t>(F));
  // floor(low 2^64 / 2^F)
  low <<= 64;
  mpz_fdiv_q_2exp(low.get_mpz_t(), low.get_mpz_t(), static_cast<mp_bitcnt_t>(F));
  Exact e;
  e.digits = high.get_str();
  if (high == 0) e.digits.clear();
  e.digits.insert(0, n - e.digits.size(), '0');
  e.leftover = mpz_getlimbn(low.get_mpz_t(), 0);  // 64 bits, as get_ui has on Linux alone
  return e;
}


class FractionDigits : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    random_ = std::make_unique<RandomDigits>(velmora::testing::testSeed("fraction digits"));
    sizes_ = engine::Tuning{.conversionParallelDigits = 40, .fractionLeafDigits = GetParam()};
    tuning_ = std::make_unique<engine::TuningScope>(&sizes_);
  }

  void check(const mpz_class& f, long F, std::size_t n, const std::string& what) {
    std::string got(n, '#');
    const std::uint64_t leftover = engine::writeFractionDigits(got.data(), n, f, F).leftover;
    const Exact want = exact(f, F, n);
    ASSERT_EQ(got, want.digits) << what;
    ASSERT_LE(leftover, want.leftover) << what;
    ASSERT_LT(want.leftover - leftover, std::uint64_t{1} << 7) << what;
  }

  std::unique_ptr<RandomDigits> random_;
  engine::Tuning sizes_;
  std::unique_ptr<engine::TuningScope> tuning_;
};

TEST_P(FractionDigits, RandomFractions) {
  for (int i = 0; i < 300; ++i) {
    const std::size_t n = random_->below(600);
    const long F = static_cast<long>(random_->chance(50) ? engine::fractionBitsFor(n)
                                                          : 1 + random_->below(2500));
    mpz_class f(random_->binaryTexture(static_cast<unsigned long>(F)));
    mpz_fdiv_r_2exp(f.get_mpz_t(), f.get_mpz_t(), static_cast<mp_bitcnt_t>(F));
    check(f, F, n, "random fraction of " + std::to_string(F) + " bits, " + std::to_string(n) + " digits");
    if (HasFailure()) return;
  }
  check(mpz_class(0), 64, 100, "zero");
  mpz_class all(1);
  all = (all << 640) - 1;
  check(all, 640, 150, "all ones");
}

// k / 10^j nudged by a unit of 2^-F either way, with j at each place where
// the conversion splits: all zeros or all nines follow the j-th digit.
TEST_P(FractionDigits, ShortDecimalsNudged) {
  for (int i = 0; i < 25; ++i) {
    const std::size_t n = 40 + random_->below(500);
    const long F = engine::fractionBitsFor(n) + 64 * static_cast<long>(random_->below(3));
    std::vector<std::size_t> places{1, n};
    splitPlaces(0, n, GetParam(), places);
    for (int p = 0; p < 24; ++p) {
      const std::size_t j = places[random_->below(places.size())];
      const Big k(random_->digits(j));
      mpz_class scaled(mpz_class(k.text()) << F), power, f;
      mpz_ui_pow_ui(power.get_mpz_t(), 10, j);
      mpz_cdiv_q(f.get_mpz_t(), scaled.get_mpz_t(), power.get_mpz_t());  // just above k / 10^j
      for (const long nudge : {-2L, -1L, 0L, 1L}) {
        mpz_class g = f + nudge;
        if (g < 0 || g >= (mpz_class(1) << F)) continue;
        check(g, F, n, "k/10^" + std::to_string(j) + " nudged by " + std::to_string(nudge) + ", " +
                           std::to_string(n) + " digits");
        if (HasFailure()) return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Leaves, FractionDigits, ::testing::Values(1, 7, 19, 40));

}  // namespace
