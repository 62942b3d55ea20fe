// The transform multiplication (ntt/fast_multiply.h) beside GMP's, on
// random operands of n limbs each:
//
//   BM_FastMultiply/n/threads   fastMultiply, its scratch kept from one
//                               product to the next (MultiplyScratch)
//   BM_FastSquare/n/threads     the same with a == b
//   BM_FastMultiplyFresh/n      fresh scratch at every product, pages and all
//   BM_GmpMultiply/n            mpn_mul_n
//   BM_GmpSquare/n              mpn_sqr
//   BM_MpzProduct/n/way         a product of mpz_t values the way a Newton
//                               step has them: way 0 mpz_mul, way 1
//                               fastMultiply into the result's limbs
//   BM_Crossover/n/way          way 0 mpn_mul_n, way 1 fastMultiply, one
//                               thread, around the size where they cross
//
//   velmora_multiply_bench [--benchmark_filter=REGEX]
//
// Wall times (two threads share the machine with whatever else runs): run
// it on an idle machine and read the threads' columns side by side.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ntt/fast_multiply.h"

namespace {

namespace engine = velmora::engine;
using Limbs = std::vector<mp_limb_t>;

Limbs randomLimbs(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  Limbs v(n);
  for (mp_limb_t& x : v) x = static_cast<mp_limb_t>(random());
  return v;
}

void countLimbs(benchmark::State& state, std::size_t n) {
  state.counters["limbs"] = static_cast<double>(n);
}

void BM_FastMultiply(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Limbs a = randomLimbs(n, 1);
  const Limbs b = randomLimbs(n, 2);
  Limbs r(2 * n);
  engine::MultiplyScratch scratch;
  engine::MultiplyControl control;
  control.threads = static_cast<int>(state.range(1));
  control.scratch = &scratch;
  // The scratch's pages faulted in before the clock starts, as the products
  // of a long run find them: a single timed product (from 10,000,000 limbs)
  // would count gigabytes of first touches.
  engine::fastMultiply(r.data(), a.data(), n, b.data(), n, control);
  for (auto _ : state) {
    engine::fastMultiply(r.data(), a.data(), n, b.data(), n, control);
    benchmark::DoNotOptimize(r.data());
  }
  countLimbs(state, n);
}

void BM_FastSquare(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Limbs a = randomLimbs(n, 1);
  Limbs r(2 * n);
  engine::MultiplyScratch scratch;
  engine::MultiplyControl control;
  control.threads = static_cast<int>(state.range(1));
  control.scratch = &scratch;
  engine::fastMultiply(r.data(), a.data(), n, a.data(), n, control);
  for (auto _ : state) {
    engine::fastMultiply(r.data(), a.data(), n, a.data(), n, control);
    benchmark::DoNotOptimize(r.data());
  }
  countLimbs(state, n);
}

void BM_FastMultiplyFresh(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Limbs a = randomLimbs(n, 1);
  const Limbs b = randomLimbs(n, 2);
  Limbs r(2 * n);
  for (auto _ : state) {
    engine::fastMultiply(r.data(), a.data(), n, b.data(), n);
    benchmark::DoNotOptimize(r.data());
  }
  countLimbs(state, n);
}

void BM_GmpMultiply(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Limbs a = randomLimbs(n, 1);
  const Limbs b = randomLimbs(n, 2);
  Limbs r(2 * n);
  for (auto _ : state) {
    mpn_mul_n(r.data(), a.data(), b.data(), static_cast<mp_size_t>(n));
    benchmark::DoNotOptimize(r.data());
  }
  countLimbs(state, n);
}

void BM_GmpSquare(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Limbs a = randomLimbs(n, 1);
  Limbs r(2 * n);
  for (auto _ : state) {
    mpn_sqr(r.data(), a.data(), static_cast<mp_size_t>(n));
    benchmark::DoNotOptimize(r.data());
  }
  countLimbs(state, n);
}

// r := a·b for mpz_t values through fastMultiply: the result's limbs written
// in place, its size set by mpz_limbs_finish. r is neither a nor b.
void fastMpzMul(mpz_t r, const mpz_t a, const mpz_t b, const engine::MultiplyControl& control) {
  const mpz_srcptr longer = mpz_size(a) >= mpz_size(b) ? a : b;
  const mpz_srcptr shorter = longer == a ? b : a;
  const std::size_t an = mpz_size(longer);
  const std::size_t bn = mpz_size(shorter);
  mp_limb_t* out = mpz_limbs_write(r, static_cast<mp_size_t>(an + bn));
  engine::fastMultiply(out, mpz_limbs_read(longer), an, mpz_limbs_read(shorter), bn, control);
  mpz_limbs_finish(r, static_cast<mp_size_t>(an + bn));
}

void BM_MpzProduct(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Limbs a = randomLimbs(n, 1);
  const Limbs b = randomLimbs(n, 2);
  mpz_t x, y, z;
  mpz_inits(x, y, z, nullptr);
  mpz_import(x, n, -1, sizeof(mp_limb_t), 0, 0, a.data());
  mpz_import(y, n, -1, sizeof(mp_limb_t), 0, 0, b.data());
  engine::MultiplyScratch scratch;
  engine::MultiplyControl control;
  control.scratch = &scratch;
  for (auto _ : state) {
    if (state.range(1) == 0) {
      mpz_mul(z, x, y);
    } else {
      fastMpzMul(z, x, y, control);
    }
    benchmark::DoNotOptimize(mpz_limbs_read(z));
  }
  mpz_clears(x, y, z, nullptr);
  countLimbs(state, n);
}

void BM_Crossover(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Limbs a = randomLimbs(n, 1);
  const Limbs b = randomLimbs(n, 2);
  Limbs r(2 * n);
  engine::MultiplyScratch scratch;
  engine::MultiplyControl control;
  control.scratch = &scratch;
  for (auto _ : state) {
    if (state.range(1) == 0) {
      mpn_mul_n(r.data(), a.data(), b.data(), static_cast<mp_size_t>(n));
    } else {
      engine::fastMultiply(r.data(), a.data(), n, b.data(), n, control);
    }
    benchmark::DoNotOptimize(r.data());
  }
  countLimbs(state, n);
}

const std::vector<std::int64_t> kSizes = {1000,   3000,   10000,   30000,   100000,
                                          300000, 520000, 1000000, 2000000, 5000000};

// Past GMP's sizes, the transforms alone: how the time per limb grows up to
// the products of a billion-digit root, on one thread and on two.
const std::vector<std::int64_t> kLongSizes = {10000000, 20000000, 50000000};

void sizesAndThreads(benchmark::internal::Benchmark* b) {
  for (const auto* list : {&kSizes, &kLongSizes}) {
    for (std::int64_t n : *list) {
      for (std::int64_t threads : {1, 2}) b->Args({n, threads});
    }
  }
}

void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : kSizes) b->Arg(n);
}

void crossoverSizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {250, 500, 750, 1000, 1500, 2000, 3000, 4000, 6000, 8000}) {
    for (std::int64_t way : {0, 1}) b->Args({n, way});
  }
}

BENCHMARK(BM_FastMultiply)->Apply(sizesAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastSquare)->Apply(sizesAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GmpMultiply)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GmpSquare)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastMultiplyFresh)->Arg(520000)->Arg(2000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MpzProduct)
    ->ArgsProduct({{100000, 520000, 2000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Crossover)->Apply(crossoverSizes)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
