// GMP's memory, through the engine: counted, and never failing in GMP's
// hands.
#include <gmp.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "memory/memory_budget.h"
#include "memory/platform.h"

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

// Blocks of at least this much come from the run's arena while one is open:
// the numbers of a long run, their products' working space, GMP's own
// temporaries for long products. Smaller ones stay with malloc, which keeps
// them in its heap anyway.
constexpr std::size_t kArenaBlockBytes = std::size_t{64} << 10;
constexpr std::uint64_t kPage = 4096;
// Runs planned at this much or more (some 65,000 root digits) cut their
// large blocks from an arena; below it their numbers are shorter than the
// arena's blocks. Arenas ask for transparent huge pages: the products'
// passes and GMP's own then miss the address cache far less
// (ntt/fast_multiply.cpp has the figures), and the kernel faults pages in
// 2 MB at a time. With arenas from 64 MB of plan (some 4,000,000 digits)
// only, `velmora-cli -p N 2` took 135 ms at 1,000,000 digits against 61-64
// ms with them, 33 ms against 25 at 200,000 and 19-20 against 17 at 100,000
// (20 runs each, a 2-core AMD EPYC virtual machine), and peaked at 16.5 MB
// against 14.3-15.5.
constexpr std::uint64_t kArenaFromBytes = std::uint64_t{1} << 20;

std::atomic<std::uint64_t> liveBytes{0};
std::atomic<std::uint64_t> peakBytes{0};
std::atomic<std::uint64_t> arenaBlocks{0};
std::atomic<std::uint64_t> arenaMappedBytes{0};
std::atomic<int> arenasMapped{0};

void defaultOutOfMemory() { platform::sayAndExit("Out of memory.\n", 1); }
std::atomic<OutOfMemoryHandler> outOfMemory{defaultOutOfMemory};

}  // namespace

// A run's reservation. Made readable and writable, it is the run's arena:
// the large blocks of the run are cut from it, and a block given back is
// cut again for the next one with its pages still in place, so that the
// kernel hands each page out once a run instead of once a block (fresh
// blocks, mapped and unmapped by malloc one by one, faulted in 690 MB of
// pages for a peak of 240 MB at 30,000,000 digits). Large arenas ask for
// transparent huge pages, which the kernel then faults in 2 MB at a time.
//
// GMP's numbers and the products' working space alike are cut from the
// smallest free range that fits, else from the bottom of the room never cut
// yet, so that a block lands on pages an earlier one touched wherever it
// fits there. (With the working space cut from the top down instead, its
// high water there and the numbers' gaps at the bottom added up: 647 MB of
// pages at 100,000,000 digits, against 528 MB.) Free ranges are merged as
// they are given back; a run holds a few dozen large blocks at a time, so
// that a list of them is short. When the run ends the arena closes: its
// free ranges and its room never cut go back to the system at once, and the
// blocks still held (the run's results) each as it is given back; the last
// takes the arena with it.
struct RunMemory::Reservation {
  void* at = nullptr;
  std::uint64_t bytes = 0;
  bool arena = false;   // readable and writable: blocks are cut from it
  bool closed = false;  // the run has ended: nothing more is cut from it
  // [low, high): never cut yet, or given back next to it.
  std::uint64_t low = 0, high = 0;
  std::map<std::uint64_t, std::uint64_t> free;  // outside [low, high): offset -> length
  std::map<std::uint64_t, std::uint64_t> held;  // offset -> length

  std::byte* base() const { return static_cast<std::byte*>(at); }
  bool holds(const void* block) const {
    const auto* b = static_cast<const std::byte*>(block);
    return arena && b >= base() && b < base() + bytes;
  }

  // A block of `length` bytes (a multiple of the page); null when there is
  // no room.
  void* cut(std::uint64_t length) {
    if (!arena || closed) return nullptr;
    auto chosen = free.end();
    for (auto range = free.begin(); range != free.end(); ++range) {
      if (range->second < length) continue;
      if (chosen == free.end() || range->second < chosen->second) chosen = range;
    }
    std::uint64_t offset = 0;
    if (chosen != free.end()) {
      const std::uint64_t start = chosen->first, rest = chosen->second - length;
      free.erase(chosen);
      offset = start;
      if (rest > 0) free.emplace(start + length, rest);
    } else if (high - low >= length) {
      offset = std::exchange(low, low + length);
    } else {
      return nullptr;
    }
    held.emplace(offset, length);
    return base() + offset;
  }

  // Takes back a block it holds; after the run, its pages go back to the
  // system at once.
  void takeBack(const void* block) {
    const auto offset = static_cast<std::uint64_t>(static_cast<const std::byte*>(block) - base());
    const auto at = held.find(offset);
    if (at == held.end()) return;
    std::uint64_t start = offset, length = at->second;
    held.erase(at);
    if (closed) {
      platform::releasePages(base() + start, length);
      arenaMappedBytes.fetch_sub(length, std::memory_order_relaxed);
      return;
    }
    const auto next = free.lower_bound(start);
    if (next != free.end() && next->first == start + length) {
      length += next->second;
      free.erase(next);
    }
    const auto after = free.lower_bound(start);
    if (after != free.begin()) {
      const auto before = std::prev(after);
      if (before->first + before->second == start) {
        start = before->first;
        length += before->second;
        free.erase(before);
      }
    }
    if (start + length == low) {
      low = start;
    } else if (start == high) {
      high += length;
    } else {
      free.emplace(start, length);
    }
  }

  // Nothing more is cut from [low, high): it goes back to the system.
  std::uint64_t giveBackRoom() {
    const std::uint64_t room = high - low;
    if (room > 0) platform::releasePages(base() + low, room);
    high = low;
    return room;
  }

  // The end of the run: all but the blocks held goes back to the system.
  void close() {
    closed = true;
    if (!arena) return;
    std::uint64_t returned = giveBackRoom();
    for (const auto& [offset, length] : free) {
      platform::releasePages(base() + offset, length);
      returned += length;
    }
    free.clear();
    arenaMappedBytes.fetch_sub(returned, std::memory_order_relaxed);
  }
  bool empty() const { return held.empty(); }
};

namespace {

using Reservation = RunMemory::Reservation;

// What the allocator keeps between calls, under its lock. Never destroyed:
// GMP may free a number after static destructors have run.
struct Pool {
  std::mutex lock;
  int runs = 0;                                    // large runs going on
  std::vector<Reservation*> reservations;          // those still held, the newest last
  std::vector<Reservation*> closed;                // arenas of ended runs with blocks still held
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
  if (r.arena) {
    // Only what lies between the blocks in use can go: the arena cuts
    // nothing more from there.
    arenaMappedBytes.fetch_sub(r.giveBackRoom(), std::memory_order_relaxed);
    return;
  }
  if (r.at != nullptr) platform::releaseAddressSpace(r.at, r.bytes);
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

std::uint64_t pages(std::size_t bytes) { return (static_cast<std::uint64_t>(bytes) + kPage - 1) / kPage * kPage; }

// A large block from the newest run's arena, or null.
void* fromArena(std::size_t bytes) {
  if (bytes < kArenaBlockBytes) return nullptr;
  Pool& p = pool();
  const std::lock_guard guard(p.lock);
  for (auto r = p.reservations.rbegin(); r != p.reservations.rend(); ++r) {
    if (!(*r)->arena) continue;
    void* block = (*r)->cut(pages(bytes));
    if (block != nullptr) arenaBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
  }
  return nullptr;
}

// The arena that holds `block`, under the pool's lock; null for malloc's.
Reservation* arenaOf(Pool& p, const void* block) {
  for (Reservation* r : p.reservations)
    if (r->holds(block)) return r;
  for (Reservation* r : p.closed)
    if (r->holds(block)) return r;
  return nullptr;
}

// Gives a block back to its arena; false when it is malloc's.
bool toArena(void* block) {
  Pool& p = pool();
  const std::lock_guard guard(p.lock);
  Reservation* r = arenaOf(p, block);
  if (r == nullptr) return false;
  r->takeBack(block);
  if (r->closed && r->empty()) {
    p.closed.erase(std::find(p.closed.begin(), p.closed.end(), r));
    arenasMapped.fetch_sub(1, std::memory_order_relaxed);
    delete r;
  }
  return true;
}

// The length of an arena's block, 0 for malloc's.
std::uint64_t arenaLength(const void* block) {
  Pool& p = pool();
  const std::lock_guard guard(p.lock);
  const Reservation* r = arenaOf(p, block);
  if (r == nullptr) return 0;
  const auto at = r->held.find(static_cast<std::uint64_t>(static_cast<const std::byte*>(block) - r->base()));
  return at == r->held.end() ? 0 : at->second;
}

[[noreturn]] void exhausted() {
  outOfMemory.load()();
  platform::sayAndExit({}, 1);  // a handler that returns leaves no way on
}

void* allocate(std::size_t bytes) {
  if (void* block = fromArena(bytes)) {
    count(bytes, 0);
    return block;
  }
  void* block = std::malloc(bytes);
  if (block == nullptr) {
    giveBackAll();
    block = std::malloc(bytes);
    if (block == nullptr) exhausted();
  }
  count(bytes, 0);
  return block;
}

// An arena's blocks are all large (one that shrinks below kArenaBlockBytes
// moves out), so that a small block is known to be malloc's without a look
// at the arenas.
void release(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  count(0, bytes);
  if (bytes < kArenaBlockBytes || !toArena(block)) std::free(block);
}

void* reallocate(void* block, std::size_t oldBytes, std::size_t newBytes) {
  // A block that grows large, or one of an arena's, moves by hand: malloc
  // would map a large one afresh, and knows nothing of an arena's.
  const std::uint64_t length = block != nullptr && oldBytes >= kArenaBlockBytes ? arenaLength(block) : 0;
  if (length >= newBytes && newBytes >= kArenaBlockBytes) {
    count(newBytes, oldBytes);
    return block;
  }
  if (length > 0 || newBytes >= kArenaBlockBytes) {
    void* moved = fromArena(newBytes);
    if (moved == nullptr && length == 0) {
      moved = std::realloc(block, newBytes);
      if (moved != nullptr) {
        count(newBytes, oldBytes);
        return moved;
      }
    }
    if (moved == nullptr) moved = std::malloc(newBytes);
    if (moved == nullptr) {
      giveBackAll();
      moved = std::malloc(newBytes);
      if (moved == nullptr) exhausted();
    }
    if (block != nullptr) {
      std::memcpy(moved, block, std::min(oldBytes, newBytes));
      if (length == 0 || !toArena(block)) std::free(block);
    }
    count(newBytes, oldBytes);
    return moved;
  }
  void* moved = std::realloc(block, newBytes);
  if (moved == nullptr) {
    giveBackAll();
    moved = std::realloc(block, newBytes);
    if (moved == nullptr) exhausted();
  }
  count(newBytes, oldBytes);
  return moved;
}

void* reserve(std::uint64_t bytes) { return platform::reserveAddressSpace(bytes); }

// Whether a run's arena is open: a run within another (the remainder a
// continuation reads first) then takes its blocks from the one open, whose
// pages the rest of the run reuses.
bool arenaOpen() {
  Pool& p = pool();
  const std::lock_guard guard(p.lock);
  return std::any_of(p.reservations.begin(), p.reservations.end(), [](const Reservation* r) { return r->arena; });
}

// The run's reservation, as its arena where the system lets it be written
// without charging it whole (strict overcommit does not), else untouchable.
// The arena is three quarters of the plan: the pages it touches are those of
// the most its blocks ever spanned, more than they held at once, and the
// run's other memory (its text, malloc's smaller blocks) comes on top; blocks
// past it come from malloc, so that the run stays within its plan.
Reservation* reserveRun(std::uint64_t bytes) {
  bytes = pages(bytes);
  const std::uint64_t arenaBytes = pages(bytes / 4 * 3);
  void* at = bytes < kArenaFromBytes || arenaOpen() ? nullptr : platform::mapArena(arenaBytes);
  if (at != nullptr) {
    arenaMappedBytes.fetch_add(arenaBytes, std::memory_order_relaxed);
    arenasMapped.fetch_add(1, std::memory_order_relaxed);
    auto* r = new Reservation;
    r->at = at;
    r->bytes = arenaBytes;
    r->high = arenaBytes;
    r->arena = true;
    return r;
  }
  at = reserve(bytes);
  if (at == nullptr) return nullptr;
  auto* r = new Reservation;
  r->at = at;
  r->bytes = bytes;
  return r;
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
  reservation_ = reserveRun(peakBytes);
  if (reservation_ == nullptr) throw std::bad_alloc();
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
    p.reservations.erase(std::find(p.reservations.begin(), p.reservations.end(), reservation_));
    if (reservation_->arena) {
      reservation_->close();
      if (reservation_->empty()) {
        arenasMapped.fetch_sub(1, std::memory_order_relaxed);
        delete reservation_;
      } else {
        p.closed.push_back(reservation_);
      }
    } else {
      unmap(*reservation_);
      delete reservation_;
    }
    last = --p.runs == 0;
  }
  if (last) platform::returnFreeHeap();
}

GmpUsage gmpUsage() {
  return GmpUsage{liveBytes.load(std::memory_order_relaxed), peakBytes.load(std::memory_order_relaxed)};
}

ArenaUsage arenaUsage() {
  return ArenaUsage{arenaBlocks.load(std::memory_order_relaxed), arenaMappedBytes.load(std::memory_order_relaxed),
                    arenasMapped.load(std::memory_order_relaxed)};
}

void* takeArenaBlock(std::size_t bytes) { return fromArena(bytes); }

void giveArenaBlock(void* block) {
  if (block != nullptr) toArena(block);
}

void resetGmpPeak() { peakBytes.store(liveBytes.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace velmora::engine
