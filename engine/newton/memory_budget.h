// Whether a long run's memory is there before it starts.
#pragma once

#include <cstdint>

#include "engine/memory.h"  // memoryAvailable

namespace velmora::engine {

// The most memory a Newton run to `rootDigits` root digits takes at once,
// from a radicand typed with `typedDigits` digits (measured, with room).
std::uint64_t newtonPeakBytes(std::int64_t rootDigits, std::uint64_t typedDigits);

// For the length of a long run, freed memory stays with the process: GMP
// frees its temporaries and allocates them again at every step, and each
// large block handed back to the system would have its pages faulted in
// afresh (a tenth of the time of a ten-million-digit run). What is left free
// at the end goes back to the system.
class FreedMemoryKept {
 public:
  FreedMemoryKept();
  ~FreedMemoryKept();
  FreedMemoryKept(const FreedMemoryKept&) = delete;
  FreedMemoryKept& operator=(const FreedMemoryKept&) = delete;
};

}  // namespace velmora::engine
