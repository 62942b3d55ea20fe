// What raising the precision costs beside starting over: the cube root of 2
// to N digits after the comma continued to 2N, against a fresh run to 2N, in
// one process, interleaved. Usage:
//
//   velmora_continuation_bench [--repeat R] [--rest S] [N ...]
//     (default: 3 rounds of 1,000,000, 10,000,000 and 100,000,000; no rest)
//
// --rest S sleeps S seconds before each timed run: long enough (a few
// seconds) for a virtual machine that reports its free pages to the host to
// have given back what the run before freed, so that every run faults its
// pages in cold, as a person's next keystroke finds them.
//
// Each round makes the state of N digits untimed, then times, one after the
// other:
//   - the state's numbers: its root and remainder in binary, as the worker
//     works them out after it has replied the result (engine::workOutNumbers);
//   - the continuation N -> 2N from that state, its numbers held;
//   - a fresh run to 2N;
//   - the continuation N -> 2N from a fresh state of N whose numbers were
//     never made, which works out the remainder itself (cold);
//   - apart from the ratios, the numbers of the continued state and of the
//     fresh one, which the worker works out after its reply, before it is
//     idle.
// Wall time, and user and system time of all threads; the ratios of the
// continuation (held and cold) to the fresh run, each round.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/extraction.h"
#include "engine/state_numbers.h"

namespace engine = velmora::engine;

namespace {

struct Times {
  double wall = 0, user = 0, system = 0;
  long faults = 0;  // minor page faults
  double cpu() const { return user + system; }
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); }

template <class F>
Times timed(F&& f) {
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  f();
  const auto end = std::chrono::steady_clock::now();
  getrusage(RUSAGE_SELF, &after);
  return {std::chrono::duration<double>(end - start).count(), seconds(after.ru_utime) - seconds(before.ru_utime),
          seconds(after.ru_stime) - seconds(before.ru_stime), after.ru_minflt - before.ru_minflt};
}

void print(const char* what, const Times& t) {
  std::printf("  %-34s %8.3f s wall %8.3f s user %7.3f s sys %8ld faults\n", what, t.wall, t.user, t.system,
              t.faults);
}

// The runs make no display copy of their digits: the callers of long runs
// take the root digits (the worker) or the digits as they are settled (the
// command line), and the copy, some 80 ms of fresh pages at 20,000,000
// digits, would be the same in every run timed.
engine::RunControl noDisplay() {
  engine::RunControl control;
  control.display = false;
  return control;
}

engine::RootState extracted(std::int64_t precision) {
  engine::RunResult run = engine::extract("2", precision, noDisplay());
  if (!run.done()) {
    std::fprintf(stderr, "the extraction to %lld digits failed\n", static_cast<long long>(precision));
    std::exit(1);
  }
  return std::move(run.state);
}

engine::RootState continued(const engine::RootState& state, std::int64_t precision) {
  engine::RunResult run = engine::continueRoot(state, precision, noDisplay());
  if (!run.done()) {
    std::fprintf(stderr, "the continuation to %lld digits failed\n", static_cast<long long>(precision));
    std::exit(1);
  }
  return std::move(run.state);
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  double rest = 0;
  std::vector<std::int64_t> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
    } else if (arg == "--rest" && i + 1 < argc) {
      rest = std::atof(argv[++i]);
    } else {
      sizes.push_back(std::strtoll(argv[i], nullptr, 10));
    }
  }
  if (sizes.empty()) sizes = {1000000, 10000000, 100000000};
  const auto pause = [rest] {
    if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
  };
  for (const std::int64_t n : sizes) {
    std::printf("cube root of 2, %lld -> %lld digits after the comma:\n", static_cast<long long>(n),
                static_cast<long long>(2 * n));
    for (int round = 1; round <= repeat; ++round) {
      std::printf(" round %d\n", round);
      Times numbers, held, fresh, cold, heldNumbers, freshNumbers;
      std::string heldDigits, freshDigits, coldDigits;
      {
        const engine::RootState state = extracted(n);
        numbers = timed([&] { engine::workOutNumbers(state); });
        engine::RootState next;
        pause();
        held = timed([&] { next = continued(state, 2 * n); });
        heldDigits = next.rootDigits.text();
        heldNumbers = timed([&] { engine::workOutNumbers(next); });
      }
      {
        engine::RootState made;
        pause();
        fresh = timed([&] { made = extracted(2 * n); });
        freshDigits = made.rootDigits.text();
        freshNumbers = timed([&] { engine::workOutNumbers(made); });
      }
      {
        const engine::RootState state = extracted(n);
        engine::RootState next;
        pause();
        cold = timed([&] { next = continued(state, 2 * n); });
        coldDigits = next.rootDigits.text();
      }
      if (heldDigits != freshDigits || coldDigits != freshDigits) {
        std::fprintf(stderr, "the continuation's digits are not the fresh run's\n");
        return 1;
      }
      print("numbers of the state of N", numbers);
      print("continuation N -> 2N, numbers held", held);
      print("fresh 2N", fresh);
      print("continuation N -> 2N, cold", cold);
      print("numbers of the continued 2N", heldNumbers);
      print("numbers of the fresh 2N", freshNumbers);
      std::printf("  held / fresh: %.2f wall, %.2f cpu;  cold / fresh: %.2f wall, %.2f cpu\n",
                  held.wall / fresh.wall, held.cpu() / fresh.cpu(), cold.wall / fresh.wall,
                  cold.cpu() / fresh.cpu());
      std::fflush(stdout);
    }
  }
}
