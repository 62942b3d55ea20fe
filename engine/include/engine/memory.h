// Whether the process can still get more memory: the check a long run makes
// before it starts, open to the programs for the memory they need around a
// run (the window's, to show its result).
#pragma once

#include <cstdint>

namespace velmora::engine {

// Whether the process can still get `bytes` more: within its address-space
// and data limits (ulimit -v, ulimit -d) and the memory the system has
// available. True where the system does not say.
bool memoryAvailable(std::uint64_t bytes);

}  // namespace velmora::engine
