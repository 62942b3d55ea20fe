// The memory plan of the long-run path: what the process may still take,
// and a run's reservation of what it will need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/memory.h"

namespace velmora::engine {

inline constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

// The room left under the memory controller of the cgroup that `selfCgroup`
// (the text of /proc/self/cgroup) names, in the cgroup file system mounted at
// `mount` (/sys/fs/cgroup): the least of limit - usage over the group and
// the groups above it, v2 (memory.max, memory.current) or v1 (memory/...
// memory.limit_in_bytes, memory.usage_in_bytes). Where the group's own folder
// is not seen (a container sees its own group as the root), the root's
// figures count. kNoLimit where no limit is set or nothing can be read.
std::uint64_t cgroupRoom(std::string_view selfCgroup, const std::string& mount);

// The whole text of a file; empty where it cannot be read.
std::string fileText(const std::string& path);

// For the length of a run that takes at most `peakBytes` more memory at once
// (GMP's numbers, the text of the digits, the pieces of the conversions):
// - refused with std::bad_alloc up front when memoryAvailable says the
//   process cannot have it;
// - that much address space is reserved, so that a run within its plan
//   finds room under an address-space limit (ulimit -v): should an
//   allocation of GMP fail there, the reservation is given back and the
//   allocation made again, so that GMP does not see the failure. The
//   reservation holds no memory (its pages come as a run touches them):
//   against a container's limit or the system's memory only the check up
//   front answers, and memory another process takes after it can still fail
//   an allocation (the out-of-memory handler, engine/memory.h) or bring the
//   system's out-of-memory killer;
// - what is left free when the last run ends goes back to the system.
// glibc's malloc keeps the large blocks GMP frees for its next allocations by
// itself, raising its threshold for mapping them afresh as it sees them freed
// (which a threshold fixed by mallopt would stop for good), so their pages
// are not faulted in again at every step: nothing of malloc's settings is
// changed. Runs may nest and overlap on several threads.
class RunMemory {
 public:
  explicit RunMemory(std::uint64_t peakBytes);
  ~RunMemory();
  RunMemory(const RunMemory&) = delete;
  RunMemory& operator=(const RunMemory&) = delete;

 struct Reservation;

 private:
  Reservation* reservation_ = nullptr;  // none for a small run
};

// The bytes GMP holds now through the engine's allocator, and the most it held
// at once since resetGmpPeak(): the tests hold the plans to them.
struct GmpUsage {
  std::uint64_t live = 0;
  std::uint64_t peak = 0;
};
GmpUsage gmpUsage();
void resetGmpPeak();

// The runs' arenas: the large blocks cut from one since the start, and the
// arenas and bytes still mapped (those of runs going on, and of ended runs
// whose results still hold blocks).
struct ArenaUsage {
  std::uint64_t blocks = 0;
  std::uint64_t mappedBytes = 0;
  int arenas = 0;
};
ArenaUsage arenaUsage();

// A large block from the newest run's arena, or null when no run has one
// with room (or the block is small): the caller then takes it elsewhere. Not
// counted in GmpUsage. Given back with giveArenaBlock.
void* takeArenaBlock(std::size_t bytes);
void giveArenaBlock(void* block);

// Makes GMP take its memory through the engine's allocator; done by the first
// RunMemory, and harmless to repeat.
void useEngineAllocator();

}  // namespace velmora::engine
