#include "engine/state_numbers.h"

#include <cstdint>

#include "bignum/natural_value.h"
#include "bignum/two_threads.h"
#include "memory/memory_budget.h"

namespace velmora::engine {

void workOutNumbers(const RootState& state, const std::atomic<bool>* stop) {
  const StopScope scope(stop);
  // One plan for both numbers, so that the remainder's products find the
  // pages the root's gave back: those of a continuation's peak.
  const std::uint64_t digits = NaturalAccess::hasText(state.rootDigits) ? state.rootDigits.text().size() : 0;
  const RunMemory memory((std::uint64_t{64} << 10) + 16 * digits);
  (void)NaturalAccess::binary(state.rootDigits);
  (void)NaturalAccess::binary(state.remainder);
}

}  // namespace velmora::engine
