/*
 * Answers the memory plan's questions on POSIX systems from rlimits, /proc files and mmap.
 * processRoom takes the least of the room left under RLIMIT_AS, under RLIMIT_DATA, under the
 * process's cgroup and in the system's MemAvailable, each read afresh on every call. Reservations
 * and arenas are anonymous private mappings with MAP_NORESERVE; where MADV_HUGEPAGE is defined,
 * arenas and heap blocks are advised toward huge pages.
 */
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <fstream>
#include <string>

#include "memory/memory_budget.h"
#include "memory/platform.h"

namespace velmora::engine::platform {
namespace {

// The first field of /proc/self/statm is the whole virtual size in pages; an unreadable file gives
// 0, leaving the whole limit as room.
std::uint64_t addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  if (!(statm >> pages)) return 0;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Private writable memory, which RLIMIT_DATA counts: the data field of statm.
std::uint64_t dataInUse() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
  if (!(statm >> size >> resident >> shared >> text >> lib >> data)) return 0;
  return data * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

std::uint64_t systemAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key, unit;
  std::uint64_t kib = 0;
  while (meminfo >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  return kNoLimit;
}

// Room under one rlimit's soft limit: an unreadable or infinite limit gives kNoLimit, which
// std::min then passes over, and use past the cap gives 0, e.g. cap 512 MB, used 600 MB gives 0.
std::uint64_t roomUnder(int resource, std::uint64_t (*inUse)()) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNoLimit;
  const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
  const std::uint64_t used = inUse();
  return cap > used ? cap - used : 0;
}

}  // namespace

std::uint64_t processRoom() {
  return std::min({roomUnder(RLIMIT_AS, addressSpaceInUse), roomUnder(RLIMIT_DATA, dataInUse),
                   cgroupRoom(fileText("/proc/self/cgroup"), "/sys/fs/cgroup"), systemAvailable()});
}

void* reserveAddressSpace(std::uint64_t bytes) {
  // PROT_NONE holds addresses only, and MAP_FAILED is turned into nullptr.
  void* at = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
}

void releaseAddressSpace(void* at, std::uint64_t bytes) { ::munmap(at, bytes); }

void* mapArena(std::uint64_t bytes) {
  void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (at == MAP_FAILED) return nullptr;
#if defined(MADV_HUGEPAGE)
  ::madvise(at, bytes, MADV_HUGEPAGE);
#endif
  return at;
}

void releasePages(void* at, std::uint64_t bytes) { ::munmap(at, bytes); }

void askForHugePages(void* at, std::uint64_t bytes) {
#if defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(at);
  // Start rounds up and end rounds down to 2 MB: at 0x1F0000 with 5 MB gives 0x200000 to 0x600000,
  // two whole huge pages; fewer than one whole page advises nothing.
  const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)at;
  (void)bytes;
#endif
}

void returnFreeHeap() {
#if defined(__GLIBC__)
  // A pad of 0 keeps nothing spare at the heap's top.
  malloc_trim(0);
#endif
}

void sayAndExit(std::string_view text, int status) {
  [[maybe_unused]] const auto written = ::write(2, text.data(), text.size());
  ::_exit(status);
}

}  // namespace velmora::engine::platform
