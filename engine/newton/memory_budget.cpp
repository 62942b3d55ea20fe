#include "newton/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>

namespace velmora::engine {
namespace {

constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

// Address space the process holds now.
std::uint64_t addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  if (!(statm >> pages)) return 0;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

std::uint64_t systemAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  return kUnknown;
}

std::uint64_t headroomUnder(int resource, std::uint64_t inUse) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnknown;
  const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
  return cap > inUse ? cap - inUse : 0;
}

}  // namespace

std::uint64_t newtonPeakBytes(std::int64_t rootDigits, std::uint64_t typedDigits) {
  // The smallest address-space limit (ulimit -v) under which velmora-cli
  // finished, measured on x86-64 with glibc: 90 MB for 1,000,000 and
  // 3,000,000 root digits (most of it a second thread's stack and malloc
  // arena), 130 to 180 MB for 10,000,000 (the heap's layout varies from run
  // to run), 280 MB for 20,000,000, 390 MB for 30,000,000, 160 MB for a
  // radicand of 20,000,000 typed digits. The estimate stays well above all.
  const auto digits = static_cast<std::uint64_t>(std::max<std::int64_t>(rootDigits, 0));
  return (std::uint64_t{96} << 20) + 16 * digits + 6 * typedDigits;
}

bool memoryAvailable(std::uint64_t bytes) {
  const std::uint64_t inUse = addressSpaceInUse();
  const std::uint64_t room = std::min(
      {headroomUnder(RLIMIT_AS, inUse), headroomUnder(RLIMIT_DATA, inUse), systemAvailable()});
  return room == kUnknown || bytes <= room;
}

FreedMemoryKept::FreedMemoryKept() {
#if defined(__GLIBC__)
  static std::once_flag tuned;
  std::call_once(tuned, [] {
    // Blocks up to 32 MB come from the heap, freed ones stay there, and the
    // heap grows 64 MB at a time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
  });
#endif
}

FreedMemoryKept::~FreedMemoryKept() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace velmora::engine
