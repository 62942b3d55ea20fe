// The transform's passes on their own, for each kernel this processor runs:
// a subtree's forward transforms, pointwise product and inverse transform,
// against the identity they must keep and against a schoolbook convolution
// under one prime. A fault here names the pass, where the products' tests
// against GMP can only name a limb.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ntt/jobs.h"
#include "ntt/plan.h"
#include "ntt/primes.h"
#include "support/random_digits.h"

namespace {

namespace ntt = velmora::engine::ntt;

// Doubles on a cache line of their own, as the product's workspace gives them.
struct Free {
  void operator()(double* p) const { ::operator delete(p, std::align_val_t{64}); }
};
using Doubles = std::unique_ptr<double[], Free>;
Doubles doubles(std::size_t n) {
  return Doubles(static_cast<double*>(::operator new(n * sizeof(double), std::align_val_t{64})));
}

// x mod p in [0, p), for an integer-valued double x of either sign.
std::uint64_t residue(double x, std::uint64_t p) {
  const auto v = static_cast<std::int64_t>(x);
  const auto q = static_cast<std::int64_t>(p);
  return static_cast<std::uint64_t>(((v % q) + q) % q);
}

// A residue in [0, p) as the passes take one: centred, within p/2.
double centredOf(std::uint64_t r, std::uint64_t p) {
  return r > p / 2 ? static_cast<double>(r) - static_cast<double>(p) : static_cast<double>(r);
}

// One subtree that is the whole transform of S = 2^s residues: the product
// of polynomials modulo x^S - 1, times S, under prime `prime`, on the
// kernels of `lanes` doubles.
class Subtree {
 public:
  Subtree(int lanes, unsigned s, int prime) : kernels_(ntt::nttKernels(lanes)), prime_(prime) {
    shape_.branches = 1;
    shape_.log2Branch = s;
    shape_.log2Subtree = s;
    shape_.columnWidth = std::size_t{1} << s;
    const std::size_t n = shape_.subtreeLength();
    base_ = doubles(2 * n);
    roots_ = std::make_unique<std::uint64_t[]>(2);
    scratch_ = doubles(2 * n);
    tables_.baseForward = base_.get();
    tables_.baseInverse = base_.get() + n;
    tables_.y = roots_.get();
    tables_.yInverse = roots_.get() + 1;
    kernels_.buildTables(ntt::TableJob{prime, &shape_, &tables_, scratch_.get()});
  }

  std::uint64_t p() const { return tables_.modulus; }
  std::size_t length() const { return shape_.subtreeLength(); }

  // S·(x·y mod x^S - 1) mod p, from the coefficients of x and y in [0, p).
  std::vector<std::uint64_t> product(const std::vector<std::uint64_t>& x,
                                     const std::vector<std::uint64_t>& y) {
    Doubles first = doubles(shape_.bufferLength());
    Doubles second = doubles(shape_.bufferLength());
    for (std::size_t i = 0; i < length(); ++i) {
      first[shape_.offsetOf(i)] = centredOf(x[i], p());
      second[shape_.offsetOf(i)] = centredOf(y[i], p());
    }
    kernels_.subtree(ntt::SubtreeJob{&shape_, &tables_, first.get(), second.get()}, 0, scratch_.get());
    std::vector<std::uint64_t> out(length());
    for (std::size_t i = 0; i < length(); ++i) out[i] = residue(first[shape_.offsetOf(i)], p());
    return out;
  }

  std::string name() const {
    return std::string(kernels_.name) + ", 2^" + std::to_string(shape_.log2Subtree) + " residues, prime " +
           std::to_string(prime_);
  }

 private:
  const ntt::NttKernels& kernels_;
  int prime_;
  ntt::NttShape shape_;
  ntt::PrimeTables tables_;
  Doubles base_;
  std::unique_ptr<std::uint64_t[]> roots_;
  Doubles scratch_;
};

std::uint64_t mulMod(std::uint64_t a, std::uint64_t b, std::uint64_t p) {
  __extension__ typedef unsigned __int128 Wide;
  return static_cast<std::uint64_t>(static_cast<Wide>(a) * b % p);
}

// The kernels this processor runs, each on the subtree sizes from the least
// its lanes allow, under the first and the last prime.
template <class Check>
void forEverySubtree(Check&& check) {
  for (const int lanes : {1, 4, 8}) {
    if (ntt::nttKernels(lanes).lanes != lanes) continue;
    for (const unsigned s : {7u, 8u, 11u, 12u}) {
      for (const int prime : {0, ntt::kMaxPrimes - 1}) {
        Subtree subtree(lanes, s, prime);
        SCOPED_TRACE(subtree.name());
        check(subtree);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

// Forward then inverse gives S times what went in: the product with the
// polynomial 1, whose transform is all ones.
TEST(Transform, ForwardThenInverseIsSTimesTheIdentity) {
  velmora::testing::RandomDigits random(velmora::testing::testSeed("transform"));
  forEverySubtree([&](Subtree& subtree) {
    const std::uint64_t p = subtree.p();
    for (const bool extremes : {false, true}) {
      std::vector<std::uint64_t> x(subtree.length()), one(subtree.length(), 0);
      one[0] = 1;
      // Random residues, or the largest in magnitude on either side.
      for (std::uint64_t& c : x) c = extremes ? (random.chance(50) ? p / 2 : p / 2 + 1) : random.below(p);
      const std::vector<std::uint64_t> got = subtree.product(x, one);
      for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(got[i], mulMod(x[i], subtree.length() % p, p)) << "residue " << i;
    }
  });
}

// Operands short enough that the product does not wrap around x^S - 1: S
// times their schoolbook convolution modulo p.
TEST(Transform, ProductIsSTimesTheSchoolbookConvolution) {
  velmora::testing::RandomDigits random(velmora::testing::testSeed("transform"));
  forEverySubtree([&](Subtree& subtree) {
    const std::uint64_t p = subtree.p();
    const std::size_t n = subtree.length();
    std::vector<std::uint64_t> x(n, 0), y(n, 0);
    for (std::size_t i = 0; i < n / 2; ++i) {
      x[i] = random.below(p);
      y[i] = random.below(p);
    }
    std::vector<std::uint64_t> want(n, 0);
    for (std::size_t i = 0; i < n / 2; ++i)
      for (std::size_t j = 0; j < n / 2; ++j) want[i + j] = (want[i + j] + mulMod(x[i], y[j], p)) % p;
    for (std::uint64_t& w : want) w = mulMod(w, n % p, p);
    const std::vector<std::uint64_t> got = subtree.product(x, y);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(got[i], want[i]) << "coefficient " << i;
  });
}

}  // namespace
