// FLINT's Schönhage–Strassen product (flint_mpn_mul_fft_main) beside GMP's
// mpn_mul, on one thread and on two, at the sizes velmora_multiply_bench
// uses; median of three, products checked equal. Not part of the build: FLINT
// is not a dependency of velmora, and this program is kept to repeat the
// measurement that decided so (bench/README.md, "Multiplication"):
//
//   apt-get install libflint-dev
//   g++ -O2 bench/peers/flint_multiply.cpp -o flint-multiply -lflint -lgmp
//   ./flint-multiply; build-bench/bench/velmora_multiply_bench --benchmark_filter='BM_FastMultiply/'
#include <flint/fft.h>
#include <flint/flint.h>
#include <gmp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class Product>
double median(Product product) {
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    const double start = seconds();
    product();
    times.push_back(seconds() - start);
  }
  std::sort(times.begin(), times.end());
  return times[1];
}

}  // namespace

int main() {
  const long sizes[] = {1000, 3000, 10000, 30000, 100000, 300000, 520000, 1000000, 2000000, 5000000};
  std::printf("%10s %14s %14s %14s\n", "limbs", "GMP mpn_mul", "FLINT 1 thread", "FLINT 2 threads");
  for (const long n : sizes) {
    std::vector<mp_limb_t> a(n), b(n), expected(2 * n), got(2 * n);
    mpn_random(a.data(), n);
    mpn_random(b.data(), n);
    const double gmp = median([&] { mpn_mul(expected.data(), a.data(), n, b.data(), n); });
    double flint[2];
    for (int threads = 1; threads <= 2; ++threads) {
      flint_set_num_threads(threads);
      flint[threads - 1] = median([&] { flint_mpn_mul_fft_main(got.data(), a.data(), n, b.data(), n); });
      if (std::memcmp(expected.data(), got.data(), got.size() * sizeof(mp_limb_t)) != 0) {
        std::fprintf(stderr, "flint-multiply: FLINT's product differs from GMP's at %ld limbs\n", n);
        return 1;
      }
    }
    std::printf("%10ld %11.3f ms %11.3f ms %11.3f ms\n", n, gmp * 1e3, flint[0] * 1e3, flint[1] * 1e3);
  }
  return 0;
}
