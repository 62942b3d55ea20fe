// What the memory plan needs of the operating system, one file for each:
// platform_posix.cpp (Linux: rlimits, cgroups, /proc) and
// platform_windows.cpp (the system's memory status, job objects,
// VirtualAlloc).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::engine::platform {

// The least room that the process's own limits, its container or job, and
// the system's free memory leave it; kNoLimit (memory_budget.h) where none
// can be read.
std::uint64_t processRoom();

// Address space set aside without taking memory: nothing where none could
// be had. releaseAddressSpace takes exactly what reserveAddressSpace gave.
void* reserveAddressSpace(std::uint64_t bytes);
void releaseAddressSpace(void* at, std::uint64_t bytes);

// A run's arena: memory it may write without the system charging all of it
// at once, in huge pages where the system has them; nothing where the
// system would charge it whole (then the run's blocks come from malloc).
// releasePages gives back whole pages of it, never to be touched again.
void* mapArena(std::uint64_t bytes);
void releasePages(void* at, std::uint64_t bytes);

// Asks for the whole huge pages (2 MB) within [at, at + bytes), a block of
// the heap not yet touched, to be backed by huge pages where the system has
// them (Linux's transparent huge pages): the kernel then faults the block in
// 2 MB at a time instead of 4 KB.
void askForHugePages(void* at, std::uint64_t bytes);

// An empty text with room for `length` characters, whose pages are asked for
// as huge pages before anything is written there: a long text (a root's
// digits, their display) then faults in 2 MB at a time. 20,000,000
// characters written on 4 KB pages took 60-70 ms of faults on a 2-core AMD
// EPYC virtual machine, about 10 ms on huge pages.
inline std::string textWithRoom(std::size_t length) {
  std::string text;
  text.reserve(length);
  askForHugePages(text.data(), length);
  return text;
}

// Gives the heap's free pages back to the system, after the last long run.
void returnFreeHeap();

// Writes `text` to standard error and ends the process with `status` at
// once, running nothing else: allocates nothing, safe from any thread.
[[noreturn]] void sayAndExit(std::string_view text, int status);

}  // namespace velmora::engine::platform
