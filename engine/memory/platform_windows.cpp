#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <io.h>

#include "memory/memory_budget.h"
#include "memory/platform.h"

namespace velmora::engine::platform {
namespace {

std::uint64_t roomBelow(std::uint64_t limit, std::uint64_t used) { return limit > used ? limit - used : 0; }

// The limits of the job object the process runs in, where one is set: its
// own committed memory under the per-process limit, and the job's under the
// job's limit. Windows tells the job's peak, not its present use: the peak
// stands in for it, which errs on the safe side.
std::uint64_t jobRoom() {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
  if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job, nullptr))
    return kNoLimit;  // in no job
  std::uint64_t room = kNoLimit;
  const DWORD flags = job.BasicLimitInformation.LimitFlags;
  if (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    const std::uint64_t used =
        GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters)
            ? counters.PrivateUsage
            : 0;
    room = std::min(room, roomBelow(job.ProcessMemoryLimit, used));
  }
  if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY)
    room = std::min(room, roomBelow(job.JobMemoryLimit, job.PeakJobMemoryUsed));
  return room;
}

}  // namespace

// Windows commits memory as it is allocated: an allocation fails when the
// commit limit (memory and page file) is reached, and the free physical
// memory is what a run can use without paging, as Linux's MemAvailable.
std::uint64_t processRoom() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  std::uint64_t room = jobRoom();
  if (GlobalMemoryStatusEx(&status))
    room = std::min({room, static_cast<std::uint64_t>(status.ullAvailPhys),
                     static_cast<std::uint64_t>(status.ullAvailPageFile),
                     static_cast<std::uint64_t>(status.ullAvailVirtual)});
  return room;
}

// Reserved, not committed: the run's address space alone is held, and the
// plan above stands for the commit.
void* reserveAddressSpace(std::uint64_t bytes) {
  return VirtualAlloc(nullptr, static_cast<SIZE_T>(bytes), MEM_RESERVE, PAGE_NOACCESS);
}

void releaseAddressSpace(void* at, std::uint64_t) { VirtualFree(at, 0, MEM_RELEASE); }

// Windows charges what is committed against its commit limit at once: an
// arena of the whole plan would take it all from the start.
void* mapArena(std::uint64_t) { return nullptr; }

void releasePages(void* at, std::uint64_t bytes) { VirtualFree(at, static_cast<SIZE_T>(bytes), MEM_DECOMMIT); }

// Large pages on Windows need a privilege and memory of their own, never
// the heap's.
void askForHugePages(void*, std::uint64_t) {}

void returnFreeHeap() { _heapmin(); }

void sayAndExit(std::string_view text, int status) {
  [[maybe_unused]] const int written = _write(2, text.data(), static_cast<unsigned>(text.size()));
  _exit(status);
}

}  // namespace velmora::engine::platform
