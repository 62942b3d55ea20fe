// The memory a program of velmora may still take, and what happens when the
// big-integer library cannot have any more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::engine {

// Whether the process can take `bytes` more: within its address-space and
// data limits (ulimit -v, ulimit -d), its container's memory limit (cgroup
// v2 memory.max, or v1 memory.limit_in_bytes, the lowest on its path), and
// the memory the system has available. True where nothing says otherwise.
bool memoryAvailable(std::uint64_t bytes);

// What the engine calls when the big-integer library cannot have memory even
// after the run's reservation has been given back, which a run's plan rules
// out but the system may still do: the library cannot go on, so the handler
// must end the process, and never return. By default the engine writes
// "Out of memory." to standard error and ends the process with status 1.
using OutOfMemoryHandler = void (*)();
void setOutOfMemoryHandler(OutOfMemoryHandler handler);

// A text of `length` characters ('\0'), to be written over: its pages are
// asked for as huge pages (Linux's transparent ones) before they are first
// touched, so that a text of millions of characters, a root's digits read
// from a pipe, faults in 2 MB at a time rather than 4 KB. May throw
// std::bad_alloc.
std::string longText(std::size_t length);

}  // namespace velmora::engine
