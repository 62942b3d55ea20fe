// The transform multiplication against GMP's mpn_mul and mpn_sqr: random
// operands with a logged seed, all-ones limbs (the largest coefficient sums,
// the case the coefficient bound is about), powers of two, sparse bits and
// unbalanced sizes, at the sizes where the plan changes its transform length
// and through tunings that make small products take every branch (many rows
// and top levels, both lengths, every count of primes, many pieces of the
// recombination), on every kernel this processor runs and on one and two
// threads; products modulo 2^N - 1 the same way. Then the stop and a refused
// allocation.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <malloc.h>
#endif
#include <gmp.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ntt/fast_multiply.h"
#include "ntt/jobs.h"
#include "ntt/plan.h"
#include "run/run_meter.h"
#include "support/random_digits.h"

namespace {

namespace engine = velmora::engine;
using engine::MultiplyControl;
using engine::MultiplyTuning;
using Limbs = std::vector<mp_limb_t>;

enum class Pattern { Random, Ones, PowerOfTwo, Sparse, HighHalf };

const char* nameOf(Pattern p) {
  switch (p) {
    case Pattern::Random: return "random";
    case Pattern::Ones: return "ones";
    case Pattern::PowerOfTwo: return "power of two";
    case Pattern::Sparse: return "sparse";
    case Pattern::HighHalf: return "high half";
  }
  return "?";
}

std::string describe(const MultiplyTuning& t) {
  return "lanes " + std::to_string(t.lanes) + " primes " + std::to_string(t.primes) + " bits " +
         std::to_string(t.bits) + " branches " + std::to_string(t.branches) + " subtree 2^" +
         std::to_string(t.log2Subtree) + " columns " + std::to_string(t.columnWidth) +
         " piece " + std::to_string(t.crtChunk);
}

// The kernels this processor runs: plain always, AVX2 and AVX-512 where it
// has them.
std::vector<int> kernelLanes() {
  std::vector<int> lanes;
  for (int l : {1, 4, 8}) {
    if (velmora::engine::ntt::nttKernels(l).lanes == l) lanes.push_back(l);
  }
  return lanes;
}

}  // namespace

// The product's scratch comes from the aligned operator new: the tests make
// the next one fail, as it would where the system has no memory left, on the
// thread that sets this. ThreadSanitizer brings its own operator new, which
// cannot be replaced beside it: there the failure is not injected.
#if defined(__SANITIZE_THREAD__)
#define VELMORA_OWN_OPERATOR_NEW 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMORA_OWN_OPERATOR_NEW 0
#endif
#endif
#ifndef VELMORA_OWN_OPERATOR_NEW
#define VELMORA_OWN_OPERATOR_NEW 1
#endif

namespace {
thread_local bool failAlignedNew = false;
}  // namespace

#if VELMORA_OWN_OPERATOR_NEW
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (failAlignedNew) {
    failAlignedNew = false;
    throw std::bad_alloc();
  }
  const auto align = static_cast<std::size_t>(alignment);
#ifdef _WIN32
  void* p = _aligned_malloc(size, align);
#else
  void* p = std::aligned_alloc(align, (size + align - 1) / align * align);
#endif
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
#ifdef _WIN32
void operator delete(void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { _aligned_free(p); }
#else
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#endif
#endif  // VELMORA_OWN_OPERATOR_NEW

namespace {

class FastMultiply : public ::testing::Test {
 protected:
  void SetUp() override {
    random_ = std::make_unique<velmora::testing::RandomDigits>(
        velmora::testing::testSeed("fast multiply"));
  }

  Limbs operand(std::size_t n, Pattern pattern) {
    Limbs v(n, 0);
    switch (pattern) {
      case Pattern::Random:
        for (mp_limb_t& x : v) x = limb();
        break;
      case Pattern::Ones:
        for (mp_limb_t& x : v) x = ~mp_limb_t{0};
        break;
      case Pattern::PowerOfTwo:
        v[random_->below(n)] = mp_limb_t{1} << random_->below(GMP_NUMB_BITS);
        break;
      case Pattern::Sparse:
        for (std::size_t k = 0; k < 1 + n / 16; ++k) {
          v[random_->below(n)] |= mp_limb_t{1} << random_->below(GMP_NUMB_BITS);
        }
        break;
      case Pattern::HighHalf:
        for (std::size_t i = n / 2; i < n; ++i) v[i] = random_->chance(50) ? ~mp_limb_t{0} : limb();
        break;
    }
    if (v.back() == 0) v.back() = 1;  // keep the stated size
    return v;
  }

  mp_limb_t limb() { return static_cast<mp_limb_t>(random_->below(~std::uint64_t{0})); }

  // A tuning that takes a random kernel of `lanes`, and often random primes,
  // shape, columns, pieces and bits; two threads share even small products.
  MultiplyTuning randomTuning(const std::vector<int>& lanes) {
    MultiplyTuning tuning;
    tuning.parallelResidues = 1;
    tuning.lanes = lanes[random_->below(lanes.size())];
    if (random_->chance(50)) tuning.primes = 2 + static_cast<int>(random_->below(7));
    if (random_->chance(50)) tuning.branches = random_->chance(50) ? 1 : 3;
    if (random_->chance(50)) tuning.log2Subtree = 1 + static_cast<unsigned>(random_->below(10));
    if (random_->chance(50)) tuning.columnWidth = std::size_t{1} << random_->below(8);
    if (random_->chance(50)) tuning.crtChunk = 1 + random_->below(300);
    if (random_->chance(20)) tuning.bits = 8 + static_cast<unsigned>(random_->below(60));
    return tuning;
  }

  // A random product: its tuning, operands a (an limbs) and b (bn <= an
  // limbs, often tiny; the plain kernel calls fma() in software, so they are
  // kept short there) of one pattern, sometimes a square, on one thread or
  // two.
  struct RandomProduct {
    MultiplyTuning tuning;
    Pattern pattern;
    Limbs a, b;
    bool square;
    int threads;
    std::string what() const {
      return std::string(nameOf(pattern)) + ", " + describe(tuning) + ", threads " + std::to_string(threads);
    }
  };
  RandomProduct randomProduct(const std::vector<int>& lanes) {
    RandomProduct p;
    p.tuning = randomTuning(lanes);
    const std::size_t cap = p.tuning.lanes == 1 ? 60 : 1500;
    const std::size_t first = 1 + random_->below(cap);
    const std::size_t second = 1 + random_->below(random_->chance(30) ? 8 : cap);
    const std::size_t an = std::max(first, second), bn = std::min(first, second);
    p.pattern = static_cast<Pattern>(random_->below(5));
    p.a = operand(an, p.pattern);
    p.square = an == bn && random_->chance(30);
    p.b = p.square ? p.a : operand(bn, p.pattern);
    p.threads = 1 + static_cast<int>(random_->below(2));
    return p;
  }

  // a·b (or a² when `square`) by fastMultiply against GMP.
  void check(const Limbs& a, const Limbs& b, bool square, const MultiplyControl& control,
             const std::string& what) {
    const std::size_t an = a.size();
    const std::size_t bn = square ? an : b.size();
    Limbs expected(an + bn);
    Limbs got(an + bn, 0x5a5a5a5a);
    if (square) {
      mpn_sqr(expected.data(), a.data(), static_cast<mp_size_t>(an));
      engine::fastMultiply(got.data(), a.data(), an, a.data(), an, control);
    } else {
      mpn_mul(expected.data(), a.data(), static_cast<mp_size_t>(an), b.data(),
              static_cast<mp_size_t>(bn));
      engine::fastMultiply(got.data(), a.data(), an, b.data(), bn, control);
    }
    if (got != expected) {
      std::size_t i = 0;
      while (got[i] == expected[i]) ++i;
      ADD_FAILURE() << what << ": " << an << " x " << bn << " limbs differ first at limb " << i;
    }
  }

  void checkPatterns(std::size_t an, std::size_t bn, const MultiplyControl& control,
                     const std::string& what) {
    for (Pattern pattern : {Pattern::Random, Pattern::Ones, Pattern::PowerOfTwo, Pattern::Sparse,
                            Pattern::HighHalf}) {
      const std::string where = what + ", " + nameOf(pattern);
      const Limbs a = operand(an, pattern);
      check(a, operand(bn, pattern), false, control, where);
      if (an == bn) check(a, a, true, control, where + ", square");
    }
  }

  std::unique_ptr<velmora::testing::RandomDigits> random_;
};

// Two threads share even the smallest products here, so that their
// meetings between passes are tested at every size.
const MultiplyTuning kTwoThreadsAlways = [] {
  MultiplyTuning t;
  t.parallelResidues = 1;
  return t;
}();

MultiplyControl controlOf(int threads, const MultiplyTuning* tuning) {
  MultiplyControl c;
  c.threads = threads;
  c.tuning = tuning != nullptr ? tuning : &kTwoThreadsAlways;
  return c;
}

// Every branch at small sizes: the smallest subtrees (so many rows and top
// levels, odd and even counts of them), blocks of one vector of columns,
// small pieces of the recombination, both lengths and every count of primes
// at its largest safe coefficient, and at coefficients of whole limbs.
TEST_F(FastMultiply, MatchesGmpThroughEveryBranch) {
  const std::vector<std::pair<std::size_t, std::size_t>> sizes = {
      {1, 1}, {2, 1}, {3, 3}, {17, 16}, {64, 63}, {100, 100}, {257, 31}, {300, 300}, {900, 7}};
  for (int lanes : kernelLanes()) {
    const unsigned smallest = lanes == 8 ? 6 : lanes == 4 ? 4 : 1;
    for (int primes = 2; primes <= 8; ++primes) {
      // Lengths 2^K, 3·2^K, and coefficients of whole limbs (three primes
      // and more hold 64 bits).
      for (int variant = 0; variant < 3; ++variant) {
        if (variant == 2 && primes < 3) continue;
        MultiplyTuning tuning;
        tuning.parallelResidues = 1;
        tuning.lanes = lanes;
        tuning.primes = primes;
        tuning.branches = variant == 0 ? 1 : variant == 1 ? 3 : 1 + 2 * (primes % 2);
        if (variant == 2) tuning.bits = 64;
        tuning.log2Subtree = smallest + static_cast<unsigned>(primes % 2);
        tuning.columnWidth = static_cast<std::size_t>(lanes);
        tuning.crtChunk = static_cast<std::size_t>(lanes) * (1 + primes % 3);
        const int threads = 1 + primes % 2;
        for (auto [an, bn] : sizes) {
          if (lanes == 1 && an > 100) continue;  // the plain kernel calls fma() in software here
          checkPatterns(an, bn, controlOf(threads, &tuning), describe(tuning));
        }
      }
    }
  }
}

// Around every size at which the automatic plan changes its transform length
// or its primes, on the best kernel, one thread and two.
TEST_F(FastMultiply, MatchesGmpAroundEachLengthChange) {
  const int lanes = velmora::engine::ntt::nttKernels().lanes;
  const std::size_t limit = velmora::testing::longTier() ? 200000 : 3000;
  std::set<std::size_t> sizes;
  velmora::engine::ntt::NttPlan previous;
  for (std::size_t n = 1; n <= limit; n += n < 64 ? 1 : n / 64) {
    const auto plan = velmora::engine::ntt::planProduct(n, n, false, lanes, MultiplyTuning{});
    if (plan.shape.length() != previous.shape.length() || plan.primes != previous.primes) {
      // The change lies between the last size tried and this one.
      for (std::size_t m = n > 64 ? n - n / 64 : n; m <= n; ++m) {
        const auto p = velmora::engine::ntt::planProduct(m, m, false, lanes, MultiplyTuning{});
        if (p.shape.length() != previous.shape.length() || p.primes != previous.primes) {
          sizes.insert({m - 1, m});
          break;
        }
      }
    }
    previous = plan;
  }
  sizes.erase(0);
  for (std::size_t n : sizes) {
    for (int threads : {1, 2}) {
      const std::string what = "length change, " + std::to_string(threads) + " threads";
      checkPatterns(n, n, controlOf(threads, nullptr), what);
      checkPatterns(n + n / 3, n, controlOf(threads, nullptr), what + ", unbalanced");
    }
  }
}

// The coefficient bound at its edge: all-ones operands (every coefficient
// 2^b - 1) with the shorter one's coefficient count at and just past a power
// of two, where the bits the bound allows change, for every count of primes.
// A bound one bit too generous fails here.
TEST_F(FastMultiply, AllOnesAtTheLargestSafeCoefficients) {
  namespace ntt = velmora::engine::ntt;
  const int lanes = ntt::nttKernels().lanes;
  for (int primes = 2; primes <= 8; ++primes) {
    MultiplyTuning tuning;
    tuning.parallelResidues = 1;
    tuning.primes = primes;
    tuning.lanes = lanes;
    const auto coefficients = [&](std::size_t limbs) {
      return ntt::planProduct(limbs, limbs, false, lanes, tuning).bCoefficients;
    };
    for (unsigned log2Count : {2u, 5u, 8u, 11u}) {
      // The most limbs whose coefficients are at most 2^k, and one more.
      std::size_t low = 1;
      std::size_t high = std::size_t{1} << (log2Count + 3);
      while (low + 1 < high) {
        const std::size_t middle = (low + high) / 2;
        (coefficients(middle) <= (std::size_t{1} << log2Count) ? low : high) = middle;
      }
      for (std::size_t n : {low, low + 1}) {
        const Limbs ones(n, ~mp_limb_t{0});
        const std::string what = "all ones, primes " + std::to_string(primes) + ", " +
                                 std::to_string(coefficients(n)) + " coefficients";
        check(ones, ones, false, controlOf(1, &tuning), what);
        check(ones, ones, true, controlOf(2, &tuning), what + ", squared");
      }
    }
  }
}

// Random sizes, random shapes, random tunings: what the tables above miss.
TEST_F(FastMultiply, MatchesGmpOnRandomProducts) {
  const int rounds = velmora::testing::longTier() ? 3000 : 150;
  const std::vector<int> lanes = kernelLanes();
  for (int round = 0; round < rounds; ++round) {
    const RandomProduct p = randomProduct(lanes);
    check(p.a, p.b, p.square, controlOf(p.threads, &p.tuning), "round " + std::to_string(round) + ", " + p.what());
  }
}

// Many small pieces of the recombination on two threads, all-ones operands
// among them: their carries run through long stretches of ones into the
// words of pieces another thread is writing.
TEST_F(FastMultiply, PiecesOfTheRecombinationMeetRight) {
  MultiplyTuning tuning;
  tuning.parallelResidues = 1;
  tuning.primes = 2;
  tuning.crtChunk = 1;  // the fewest coefficients a piece may have
  for (int round = 0; round < 20; ++round) {
    for (Pattern pattern : {Pattern::Ones, Pattern::Random, Pattern::HighHalf}) {
      const Limbs a = operand(1500, pattern);
      check(a, operand(1200, pattern), false, controlOf(2, &tuning), nameOf(pattern));
      check(a, a, true, controlOf(2, &tuning), std::string(nameOf(pattern)) + ", square");
    }
  }
}

// Products modulo 2^N - 1, their tops wrapped onto their bottoms, against
// GMP's whole product reduced: random sizes and tunings as above, N from
// just past the longer operand (most of the product wraps) to past the
// whole product (none does), operands up to 2^N - 1 itself (all ones).
TEST_F(FastMultiply, WrappedProductsMatchGmpModuloTwoToTheNMinusOne) {
  const int rounds = velmora::testing::longTier() ? 2000 : 200;
  const std::vector<int> lanes = kernelLanes();
  int wrapped = 0;
  for (int round = 0; round < rounds; ++round) {
    const RandomProduct p = randomProduct(lanes);
    const Limbs& a = p.a;
    const Limbs& b = p.b;
    const std::size_t an = a.size(), bn = b.size();
    const MultiplyControl control = controlOf(p.threads, &p.tuning);
    const std::uint64_t minBits = 64 * an + random_->below(64 * bn + 64);
    const std::uint64_t N = engine::fastWrappedBits(minBits, an, bn, p.square, control);
    const std::string what = "round " + std::to_string(round) + ", " + p.what() + ", " + std::to_string(an) +
                             " x " + std::to_string(bn) + " limbs, N " + std::to_string(N);
    if (N == 0) continue;
    ASSERT_GE(N, minBits) << what;
    Limbs got(engine::fastWrappedLimbs(N), 0x5a5a5a5a);
    ASSERT_TRUE(engine::fastMultiplyWrapped(got.data(), N, a.data(), an, b.data(), bn, control)) << what;
    ++wrapped;
    mpz_t x, y, modulus, expected, value;
    mpz_inits(x, y, modulus, expected, value, nullptr);
    mpz_import(x, an, -1, sizeof(mp_limb_t), 0, 0, a.data());
    mpz_import(y, bn, -1, sizeof(mp_limb_t), 0, 0, b.data());
    mpz_import(value, got.size(), -1, sizeof(mp_limb_t), 0, 0, got.data());
    mpz_setbit(modulus, N);
    mpz_sub_ui(modulus, modulus, 1);
    mpz_mul(expected, x, y);
    mpz_mod(expected, expected, modulus);
    mpz_mod(value, value, modulus);
    EXPECT_EQ(mpz_cmp(value, expected), 0) << what;
    mpz_clears(x, y, modulus, expected, value, nullptr);
  }
  EXPECT_GT(wrapped, rounds / 2);
}

// Long tier: products of the sizes of long runs, on the best kernel.
TEST_F(FastMultiply, MatchesGmpAtLongRunSizes) {
  if (!velmora::testing::longTier()) GTEST_SKIP() << "long tier (VELMORA_TIER=long)";
  for (std::size_t n : {100000u, 520000u, 1000000u, 3000000u, 10000000u}) {
    for (int threads : {1, 2}) {
      const Limbs a = operand(n, Pattern::Random);
      check(a, operand(n - n / 7, Pattern::Random), false, controlOf(threads, nullptr), "long random");
      check(a, a, true, controlOf(threads, nullptr), "long square");
      if (n <= 3000000) {
        const Limbs ones(n, ~mp_limb_t{0});
        check(ones, ones, false, controlOf(threads, nullptr), "long all ones");
      }
    }
  }
}

// A stop already asked for ends the product at its first piece of work, on
// one thread and two; a stop asked for during a long product ends it too.
// Either way RunCancelled comes out and a later product is right.
TEST_F(FastMultiply, StopsWithRunCancelled) {
  const Limbs a = operand(5000, Pattern::Random);
  const Limbs b = operand(4000, Pattern::Random);
  Limbs r(a.size() + b.size());
  for (int threads : {1, 2}) {
    std::atomic<bool> stop{true};
    MultiplyControl control = controlOf(threads, nullptr);
    control.stop = &stop;
    EXPECT_THROW(engine::fastMultiply(r.data(), a.data(), a.size(), b.data(), b.size(), control),
                 engine::RunCancelled);
    EXPECT_THROW(engine::fastMultiply(r.data(), a.data(), a.size(), a.data(), a.size(), control),
                 engine::RunCancelled);
    stop = false;
    check(a, b, false, control, "after a stop");
  }
  // A stop asked for after the k-th piece of work, the first, one in the
  // middle or the last but one, on products that two threads share.
  const Limbs big = operand(150000, Pattern::Random);
  Limbs product(2 * big.size());
  for (int threads : {1, 2}) {
    MultiplyControl control = controlOf(threads, nullptr);
    std::atomic<int> pieces{0};
    control.pieceDone = [&pieces] { ++pieces; };
    engine::fastMultiply(product.data(), big.data(), big.size(), big.data(), big.size(), control);
    const int total = pieces;
    ASSERT_GT(total, 3);
    for (const int k : {1, total / 2, total - 1}) {
      std::atomic<bool> stop{false};
      pieces = 0;
      control.stop = &stop;
      control.pieceDone = [&pieces, &stop, k] {
        if (++pieces == k) stop = true;
      };
      EXPECT_THROW(
          engine::fastMultiply(product.data(), big.data(), big.size(), big.data(), big.size(), control),
          engine::RunCancelled)
          << "stopped after piece " << k << " of " << total << " on " << threads << " threads";
      // Each thread finishes the piece it is in, and takes no more.
      EXPECT_LE(pieces, k + threads - 1) << k << " of " << total;
    }
  }
}

// A product whose scratch cannot be had throws std::bad_alloc before it
// writes a limb, whether its scratch is its own or kept; one beyond the
// longest transform is refused before it asks for any (its operands point at
// nothing).
TEST_F(FastMultiply, RefusesWhatMemoryCannotHold) {
  if (!VELMORA_OWN_OPERATOR_NEW) GTEST_SKIP() << "no failure can be injected under ThreadSanitizer";
  const Limbs a = operand(3000, Pattern::Random);
  const Limbs b = operand(2000, Pattern::Random);
  constexpr mp_limb_t kUntouched = 0x5a5a5a5a5a5a5a5a;
  for (const bool kept : {false, true}) {
    Limbs r(a.size() + b.size(), kUntouched);
    engine::MultiplyScratch scratch;
    MultiplyControl control;
    if (kept) control.scratch = &scratch;
    failAlignedNew = true;
    EXPECT_THROW(engine::fastMultiply(r.data(), a.data(), a.size(), b.data(), b.size(), control),
                 std::bad_alloc);
    EXPECT_FALSE(failAlignedNew) << "no scratch was asked for";
    failAlignedNew = false;
    EXPECT_EQ(std::count(r.begin(), r.end(), kUntouched), static_cast<long>(r.size()));
    check(a, b, false, control, "after a failed allocation");
  }
  // Addresses far enough apart for the sizes, never read.
  auto* nowhere = reinterpret_cast<mp_limb_t*>(std::uintptr_t{1} << 12);
  const auto* far = reinterpret_cast<const mp_limb_t*>(std::uintptr_t{1} << 46);
  const std::size_t huge = std::size_t{1} << 34;  // some 800 GB of scratch
  EXPECT_GT(engine::fastMultiplyBytes(huge, huge), std::uint64_t{1} << 39);
  const std::size_t beyond = std::size_t{1} << 40;
  EXPECT_EQ(engine::fastMultiplyBytes(beyond, beyond), ~std::uint64_t{0});
  EXPECT_THROW(engine::fastMultiply(nowhere, far, beyond, far, beyond), std::bad_alloc);
}

// The scratch reported grows with the product and is below what the
// residues alone could not be without (a buffer of 8 bytes per coefficient
// for each prime); a square needs less than a product. Under a memory limit
// the plan is the fastest that fits it, or the smallest there is, and its
// products are right.
TEST_F(FastMultiply, ReportsItsScratchAndKeepsWithinALimit) {
  std::uint64_t previous = 0;
  for (std::size_t n = 1000; n <= 1000000; n *= 10) {
    const std::uint64_t bytes = engine::fastMultiplyBytes(n, n);
    EXPECT_GT(bytes, previous);
    EXPECT_LT(engine::fastMultiplyBytes(n, n, true), bytes);
    // At least 2 primes of 2n·64/100 coefficients, at most 8 bytes per
    // product bit.
    EXPECT_GE(bytes, 2 * 8 * (2 * n * 64 / 100));
    EXPECT_LE(bytes, 8 * 2 * n * 64);
    previous = bytes;

    MultiplyControl fastest = controlOf(2, nullptr);
    MultiplyControl least = fastest;
    least.memoryLimit = 1;
    const std::uint64_t smallest = engine::fastMultiplyBytes(n, n, false, least);
    EXPECT_LE(smallest, engine::fastMultiplyBytes(n, n, false, fastest));
    MultiplyControl within = least;
    within.memoryLimit = (smallest + engine::fastMultiplyBytes(n, n, false, fastest)) / 2;
    EXPECT_LE(engine::fastMultiplyBytes(n, n, false, within), within.memoryLimit);
  }
  for (std::size_t n : {700u, 5000u}) {
    MultiplyControl least = controlOf(2, nullptr);
    least.memoryLimit = 1;
    checkPatterns(n, n - n / 5, least, "smallest plan");
  }
}

// A scratch kept from product to product serves smaller ones from its block,
// grows for a larger one, and gives its memory back.
TEST_F(FastMultiply, KeepsItsScratchBetweenProducts) {
  engine::MultiplyScratch scratch;
  MultiplyControl control = controlOf(2, nullptr);
  control.scratch = &scratch;
  for (std::size_t n : {3000u, 1000u, 20000u, 5000u}) {
    checkPatterns(n, n / 2 + 1, control, "kept scratch");
  }
  // The largest product's block, not more.
  EXPECT_LE(scratch.bytes(), engine::fastMultiplyBytes(20000, 10001, false, control));
  EXPECT_GT(scratch.bytes(), engine::fastMultiplyBytes(5000, 2501, false, control));
  scratch.release();
  EXPECT_EQ(scratch.bytes(), 0u);
}

}  // namespace
