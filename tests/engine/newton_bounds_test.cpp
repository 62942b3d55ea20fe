// The bounds the long-run path's estimates promise, held to by counting: a
// regression in an estimate fails here instead of only running slower.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/extraction.h"
#include "engine/radicand.h"
#include "newton/newton_root.h"
#include "support/random_digits.h"

namespace {

namespace engine = velmora::engine;
using velmora::testing::Big;
using velmora::testing::RandomDigits;

class NewtonBounds : public ::testing::Test {
 protected:
  void SetUp() override { random_ = std::make_unique<RandomDigits>(velmora::testing::testSeed("bounds")); }
  std::unique_ptr<RandomDigits> random_;
};

// A root of 1 to 60 bits (the short roots), random, a power of two, or a run
// of ones.
mpz_class shortRoot(RandomDigits& random) {
  const auto bits = static_cast<unsigned long>(1 + random.below(60));
  mpz_class r;
  switch (random.below(4)) {
    case 0: mpz_setbit(r.get_mpz_t(), bits - 1); break;
    case 1: mpz_setbit(r.get_mpz_t(), bits); r -= 1; break;
    default:
      for (unsigned long b = 0; b + 1 < bits; ++b)
        if (random.chance(50)) mpz_setbit(r.get_mpz_t(), b);
      mpz_setbit(r.get_mpz_t(), bits - 1);
  }
  return r;
}

// Every number below 2^180 has its root and remainder exactly, with no unit
// left for settle() to correct: the first, the last and a random remainder
// under each root.
TEST_F(NewtonBounds, ShortRootsAreExact) {
  engine::resetSettleCorrections();
  const int rounds = velmora::testing::longTier() ? 2000000 : 70000;
  for (int i = 0; i < rounds; ++i) {
    const mpz_class r = shortRoot(*random_);
    const mpz_class span = 3 * r * (r + 1);  // the largest remainder under r
    mpz_class rem;
    switch (i % 3) {
      case 0: rem = 0; break;
      case 1: rem = span; break;
      default: rem = span * static_cast<unsigned long>(random_->below(1000)) / 1000;
    }
    const mpz_class n = r * r * r + rem;
    if (n == 0) continue;
    const engine::BinaryRoot got = engine::newtonCubeRoot(n);
    ASSERT_EQ(got.root, r) << "n = " << n.get_str();
    ASSERT_EQ(got.remainder(), rem) << "n = " << n.get_str();
  }
  // Every number up to 30,000, where the estimate's slack is largest.
  for (unsigned long n = 1; n <= 30000; ++n) {
    const engine::BinaryRoot got = engine::newtonCubeRoot(mpz_class(n));
    const mpz_class& r = got.root;
    ASSERT_TRUE(r * r * r <= n && (r + 1) * (r + 1) * (r + 1) > n) << "n = " << n;
  }
  EXPECT_EQ(engine::mostSettleCorrections(), 0);
}

// Fresh roots land within a unit of the floor, continuations within two,
// over random and binary-textured radicands, exact cubes among them.
TEST_F(NewtonBounds, CorrectionsStayWithinTheirBounds) {
  engine::RunControl newton;
  newton.method = engine::Method::Newton;
  int most = 0;
  for (int i = 0; i < 400; ++i) {
    std::string digits = random_->binaryTexture(random_->chance(50) ? 300 : 3000);
    if (random_->chance(30)) {
      Big cube(digits);
      mpz_pow_ui(cube.get(), cube.get(), 3);
      digits = cube.text();
    }
    const auto precision = static_cast<std::int32_t>(random_->below(200));
    engine::resetSettleCorrections();
    const engine::RunResult fresh = engine::extract(digits, precision, newton);
    ASSERT_TRUE(fresh.done());
    EXPECT_LE(engine::mostSettleCorrections(), 1) << digits << " at " << precision;
    engine::resetSettleCorrections();
    const engine::RunResult more =
        engine::continueRoot(fresh.state, fresh.state.fractionDigits + 1 + random_->below(300), newton);
    ASSERT_TRUE(more.done());
    EXPECT_LE(engine::mostSettleCorrections(), 2) << digits << " continued";
    most = std::max(most, engine::mostSettleCorrections());
    if (HasFailure()) return;
  }
}

// A remainder between 3d^2 and 3d^2 + 3d still belongs to the floor d: a
// continuation tells it from the estimate, without working out the remainder
// exactly. Small roots, where that band is widest, continued by a digit or
// two; the band cases are found with GMP.
TEST_F(NewtonBounds, RemainderAbove3dSquaredIsStillTheFloor) {
  engine::RunControl newton;
  newton.method = engine::Method::Newton;
  int band = 0;
  for (int i = 0; i < 20000 && band < 40; ++i) {
    const std::string radicand = random_->digits(1 + random_->below(6));
    const engine::RunResult start = engine::extract(radicand, 0, newton);
    ASSERT_TRUE(start.done());
    const std::int64_t k = 1 + static_cast<std::int64_t>(random_->below(2));
    if (static_cast<std::int64_t>(start.state.rootDigits.text().size()) < k) continue;  // a fresh start, not a step
    const long exactBefore = engine::exactRemaindersWorkedOut();
    const engine::RunResult more = engine::continueRoot(start.state, k, newton);
    ASSERT_TRUE(more.done());
    const mpz_class d(more.state.rootDigits.text()), rem(more.state.remainder.text());
    if (rem > 3 * d * d && rem <= 3 * d * d + 3 * d) {
      ++band;
      EXPECT_EQ(engine::exactRemaindersWorkedOut(), exactBefore) << radicand << " continued by " << k;
    }
  }
  EXPECT_GT(band, 0) << "no remainder fell in the band: the test proves nothing";
}

}  // namespace

namespace {

// A radicand given as m 2^shift: the root and the remainder of the number it
// stands for, against GMP, with shifts far beyond m's own length (the zeros
// a binary scaling adds) and short of it.
TEST_F(NewtonBounds, RadicandsScaledByPowersOfTwo) {
  for (int i = 0; i < 3000; ++i) {
    const mpz_class m(random_->binaryTexture(random_->chance(50) ? 100 : 3000));
    if (m == 0) continue;
    const long shift = static_cast<long>(random_->below(random_->chance(50) ? 200 : 12000));
    const mpz_class n = m << shift;
    mpz_class root, rem;
    mpz_rootrem(root.get_mpz_t(), rem.get_mpz_t(), n.get_mpz_t(), 3);
    const engine::BinaryRoot got = engine::newtonCubeRoot(m, shift);
    ASSERT_EQ(got.root, root) << m.get_str() << " * 2^" << shift;
    ASSERT_EQ(got.remainder(), rem) << m.get_str() << " * 2^" << shift;
  }
}

}  // namespace

namespace {

// The division by Newton's iteration lands within a few units of the true
// quotient, from the sizes GMP divides directly to those split many times,
// for divisors with long runs of ones or zeros as well as random ones.
TEST(Reciprocal, WithinAFewUnitsOfTheQuotient) {
  RandomDigits random(velmora::testing::testSeed("reciprocal"));
  for (const long bits : {1L, 63L, 4096L, 4097L, 9000L, 70001L, 300000L}) {
    for (int i = 0; i < 6; ++i) {
      mpz_class d(random.binaryTexture(static_cast<std::size_t>(bits / 3.32) + 1));
      if (d == 0) d = 1;
      const long p = static_cast<long>(mpz_sizeinbase(d.get_mpz_t(), 2));
      mpz_class exact, one;
      mpz_setbit(one.get_mpz_t(), static_cast<mp_bitcnt_t>(2 * p));
      mpz_fdiv_q(exact.get_mpz_t(), one.get_mpz_t(), d.get_mpz_t());
      const mpz_class got = engine::reciprocal(d, p);
      const mpz_class off = got - exact;
      EXPECT_LE(mpz_cmpabs_ui(off.get_mpz_t(), 4), 0) << p << " bits, off by " << off.get_str();
    }
  }
}

// A quotient from the reciprocal of the divisor's upper half and the exact
// residual lands within two units of the floor, from a dividend of a few
// bits to one of the divisor's length, shifted up to a quotient of nearly
// the divisor's length, and where the divisor is too short to split.
TEST(Reciprocal, QuotientWithinTwoUnitsOfTheFloor) {
  RandomDigits random(velmora::testing::testSeed("quotient"));
  for (const long bits : {63L, 4097L, 9000L, 70001L, 300000L}) {
    for (int i = 0; i < 8; ++i) {
      mpz_class d(random.binaryTexture(static_cast<std::size_t>(bits / 3.32) + 1));
      if (d == 0) d = 1;
      const long p = static_cast<long>(mpz_sizeinbase(d.get_mpz_t(), 2));
      mpz_class a;
      switch (i % 4) {
        case 0: a = mpz_class(random.binaryTexture(static_cast<std::size_t>(bits / 3.32) + 1)); break;
        case 1: a = i < 4 ? 0 : 1; break;
        case 2: a = d - 1; break;
        default: mpz_setbit(a.get_mpz_t(), static_cast<mp_bitcnt_t>(p)); a -= 1; break;
      }
      mpz_tdiv_r_2exp(a.get_mpz_t(), a.get_mpz_t(), static_cast<mp_bitcnt_t>(p));  // below 2^p
      const long most = 2 * p - 9 - static_cast<long>(mpz_sizeinbase(a.get_mpz_t(), 2));
      for (const long s : {-p, most / 2, most - 200, most - 24, most}) {
        mpz_class exact;
        if (s >= 0) {
          exact = a << s;
          mpz_fdiv_q(exact.get_mpz_t(), exact.get_mpz_t(), d.get_mpz_t());
        } else {
          mpz_fdiv_q_2exp(exact.get_mpz_t(), a.get_mpz_t(), static_cast<mp_bitcnt_t>(-s));
          mpz_fdiv_q(exact.get_mpz_t(), exact.get_mpz_t(), d.get_mpz_t());
        }
        const mpz_class off = engine::quotient(a, d, p, s) - exact;
        EXPECT_LE(mpz_cmpabs_ui(off.get_mpz_t(), 2), 0) << p << " bits, shift " << s << ", off by " << off.get_str();
      }
    }
  }
}

}  // namespace
