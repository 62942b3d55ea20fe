// GMP's memory, through the engine: counted, and never failing in GMP's
// hands.
#include <gmp.h>
#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "memory/memory_budget.h"

namespace velmora::engine {
namespace {

// Runs that take at most this much lean on one standing reservation instead
// of mapping their own: a mapping costs more than such a run.
constexpr std::uint64_t kSmallRunBytes = std::uint64_t{256} << 10;
constexpr std::uint64_t kStandingBytes = std::uint64_t{4} << 20;
// From this much on, a run also asks the system and the container whether
// the memory is there: below it, reading their figures costs more than the
// run, and the reservation alone answers for the address space.
constexpr std::uint64_t kAskedBytes = std::uint64_t{32} << 20;

std::atomic<std::uint64_t> liveBytes{0};
std::atomic<std::uint64_t> peakBytes{0};

void defaultOutOfMemory() {
  static const char text[] = "Out of memory.\n";
  [[maybe_unused]] const auto written = ::write(2, text, sizeof text - 1);
  ::_exit(1);
}
std::atomic<OutOfMemoryHandler> outOfMemory{defaultOutOfMemory};

}  // namespace

struct RunMemory::Reservation {
  void* at = nullptr;
  std::uint64_t bytes = 0;
};

namespace {

using Reservation = RunMemory::Reservation;

// What the allocator keeps between calls, under its lock. Never destroyed:
// GMP may free a number after static destructors have run.
struct Pool {
  std::mutex lock;
  int runs = 0;                                    // large runs going on
  std::vector<Reservation*> reservations;          // those still held
  Reservation standing;                            // the small runs' reservation
};

Pool& pool() {
  static Pool* const p = new Pool;
  return *p;
}

void count(std::uint64_t added, std::uint64_t removed) {
  const std::uint64_t now =
      added >= removed ? liveBytes.fetch_add(added - removed, std::memory_order_relaxed) + (added - removed)
                       : liveBytes.fetch_sub(removed - added, std::memory_order_relaxed) - (removed - added);
  std::uint64_t peak = peakBytes.load(std::memory_order_relaxed);
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void unmap(Reservation& r) {
  if (r.at != nullptr) ::munmap(r.at, r.bytes);
  r.at = nullptr;
}

// Gives the system every reservation, for an allocation that failed; the
// caller tries once more.
void giveBackAll() {
  Pool& p = pool();
  const std::lock_guard guard(p.lock);
  for (Reservation* r : p.reservations) unmap(*r);
  unmap(p.standing);
}

[[noreturn]] void exhausted() {
  outOfMemory.load()();
  ::_exit(1);  // a handler that returns leaves no way on
}

void* allocate(std::size_t bytes) {
  void* block = std::malloc(bytes);
  if (block == nullptr) {
    giveBackAll();
    block = std::malloc(bytes);
    if (block == nullptr) exhausted();
  }
  count(bytes, 0);
  return block;
}

void release(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  count(0, bytes);
  std::free(block);
}

void* reallocate(void* block, std::size_t oldBytes, std::size_t newBytes) {
  void* moved = std::realloc(block, newBytes);
  if (moved == nullptr) {
    giveBackAll();
    moved = std::realloc(block, newBytes);
    if (moved == nullptr) exhausted();
  }
  count(newBytes, oldBytes);
  return moved;
}

void* reserve(std::uint64_t bytes) {
  void* at = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
}

[[maybe_unused]] const bool installedAtStart = (useEngineAllocator(), true);

}  // namespace


void useEngineAllocator() {
  static std::once_flag installed;
  std::call_once(installed, [] { mp_set_memory_functions(allocate, reallocate, release); });
}

void setOutOfMemoryHandler(OutOfMemoryHandler handler) {
  outOfMemory.store(handler != nullptr ? handler : defaultOutOfMemory);
}

RunMemory::RunMemory(std::uint64_t peakBytes) {
  useEngineAllocator();
  Pool& p = pool();
  if (peakBytes <= kSmallRunBytes) {
    // The standing reservation answers for small runs; it is made again
    // after a failure gave it back.
    const std::lock_guard guard(p.lock);
    if (p.standing.at == nullptr) {
      p.standing.at = reserve(kStandingBytes);
      if (p.standing.at == nullptr) throw std::bad_alloc();
      p.standing.bytes = kStandingBytes;
    }
    return;
  }
  if (peakBytes >= kAskedBytes && !memoryAvailable(peakBytes)) throw std::bad_alloc();
  void* at = reserve(peakBytes);
  if (at == nullptr) throw std::bad_alloc();
  reservation_ = new Reservation{at, peakBytes};
  const std::lock_guard guard(p.lock);
  ++p.runs;
  p.reservations.push_back(reservation_);
}

RunMemory::~RunMemory() {
  if (reservation_ == nullptr) return;
  Pool& p = pool();
  bool last = false;
  {
    const std::lock_guard guard(p.lock);
    unmap(*reservation_);
    p.reservations.erase(std::find(p.reservations.begin(), p.reservations.end(), reservation_));
    delete reservation_;
    last = --p.runs == 0;
  }
#if defined(__GLIBC__)
  if (last) malloc_trim(0);
#endif
}

GmpUsage gmpUsage() {
  return GmpUsage{liveBytes.load(std::memory_order_relaxed), peakBytes.load(std::memory_order_relaxed)};
}

void resetGmpPeak() { peakBytes.store(liveBytes.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace velmora::engine
