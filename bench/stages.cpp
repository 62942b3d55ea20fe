// Where a long run's time goes: the stages of the cube root of 2 to N digits
// after the comma, timed one after the other, in wall time and in the CPU
// time of all threads, with the most GMP held in each. Usage:
// velmora_stages [digits ...] (10,000,000 and 100,000,000 when none are
// given); VELMORA_ONE_THREAD=1 keeps to one core, VELMORA_NO_EXACT=1 leaves
// out the integer way. velmora_stages --check-cost [digits ...] times whole
// runs with and without the check of their result.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/extraction.h"
#include "bignum/decimal_conversion.h"
#include "newton/fraction_digits.h"
#include "memory/memory_budget.h"
#include "newton/newton_root.h"
#include "bignum/products.h"
#include "run/tuning.h"

namespace engine = velmora::engine;

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

class Clock {
 public:
  void stage(const char* name) {
    const auto now = std::chrono::steady_clock::now();
    const double cpu = cpuSeconds();
    const engine::GmpUsage gmp = engine::gmpUsage();
    std::printf("  %-42s %8.3f s wall %8.3f s cpu   GMP's most %7.1f MB\n", name,
                std::chrono::duration<double>(now - wall_).count(), cpu - cpu_,
                static_cast<double>(gmp.peak) / 1e6);
    engine::resetGmpPeak();
    wall_ = now;
    cpu_ = cpu;
  }

 private:
  std::chrono::steady_clock::time_point wall_ = std::chrono::steady_clock::now();
  double cpu_ = cpuSeconds();
};

void fractionPath(std::uint64_t digits) {
  std::printf("cube root of 2 to %llu digits, through the fraction of cbrt(2):\n",
              static_cast<unsigned long long>(digits));
  Clock clock;
  const mpz_class m = 2;
  const long F = engine::fractionBitsFor(digits);
  const engine::BinaryRoot w = engine::newtonCubeRoot(m, 3 * F);
  clock.stage("root W = floor(cbrt(2) 2^F), Newton");
  mpz_class fraction;
  mpz_fdiv_r_2exp(fraction.get_mpz_t(), w.root.get_mpz_t(), static_cast<mp_bitcnt_t>(F));
  std::string text(digits, '0');
  engine::writeFractionDigits(text.data(), digits, fraction, F);
  clock.stage("its fraction's digits");
}

void exactPath(std::uint64_t digits) {
  std::printf("cube root of 2 to %llu digits, the integer way:\n", static_cast<unsigned long long>(digits));
  Clock clock;
  mpz_class n = 2;
  const mpz_class power = engine::powerOfTen(3 * digits);
  engine::multiply(n, n, power);
  clock.stage("N = 2 * 10^(3N)");
  const engine::BinaryRoot root = engine::newtonCubeRoot(n);
  clock.stage("root floor(cbrt N), Newton, floor decided");
  std::string text(digits + 1, '0');
  engine::writeDecimal(text.data(), text.size(), root.root);
  clock.stage("its digits, by division");
}

}  // namespace

// The check's own cost: whole runs with and without it, in pairs whose
// order alternates (the first run of a pair finds the heap as the last one
// left it), the median of the pairs' differences beside the medians of each.
void checkCost(std::int64_t digits) {
  constexpr int kPairs = 15;
  std::vector<double> with, without, differences;
  const engine::Tuning unchecked{.checkResults = false};
  const auto run = [&](bool check) {
    engine::RunControl control;
    if (!check) control.tuning = &unchecked;
    const auto start = std::chrono::steady_clock::now();
    const engine::RunResult result = engine::extract("2", digits, control);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.done()) std::abort();
    return seconds;
  };
  for (int i = 0; i < kPairs; ++i) {
    double a = 0, b = 0;
    if (i % 2 == 0) {
      a = run(true);
      b = run(false);
    } else {
      b = run(false);
      a = run(true);
    }
    with.push_back(a);
    without.push_back(b);
    differences.push_back(a - b);
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double a = median(with), b = median(without), d = median(differences);
  std::printf("cube root of 2 to %lld digits, %d pairs: checked %.3f s, unchecked %.3f s (medians); "
              "the check costs %.1f ms a run, %.1f %% (median of the pairs' differences)\n",
              static_cast<long long>(digits), kPairs, a, b, 1000 * d, 100 * d / b);
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--check-cost") {
    for (int i = 2; i < argc; ++i) checkCost(std::strtoll(argv[i], nullptr, 10));
    if (argc == 2) checkCost(10000000);
    return 0;
  }
  // The stages are called outside a run: the table is this thread's.
  const engine::Tuning oneThread{.twoThreads = false};
  const char* one = std::getenv("VELMORA_ONE_THREAD");
  const engine::TuningScope table(one != nullptr && *one == '1' ? &oneThread : nullptr);
  std::vector<std::uint64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {10000000, 100000000};
  for (const std::uint64_t digits : sizes) {
    fractionPath(digits);
    if (!std::getenv("VELMORA_NO_EXACT")) exactPath(digits);
  }
}
