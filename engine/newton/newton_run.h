// The long-run path of a run: Newton's iteration on big integers, with the
// conversions to and from decimal text around it and the memory it needs
// checked first. Nothing of GMP shows here, so that the run sees none of it.
#pragma once

#include <cstdint>

#include "engine/radicand.h"
#include "engine/root_state.h"
#include "run/run_meter.h"

namespace velmora::engine {

// The most memory a run to `rootDigits` root digits takes at once, from a
// radicand typed with `typedDigits` digits: the run's plan.
std::uint64_t newtonPeakBytes(std::int64_t rootDigits, std::uint64_t typedDigits);
// The same for a continuation to `rootDigits` root digits, `newDigits` of
// them new.
std::uint64_t newtonContinuePeakBytes(std::int64_t rootDigits, std::int64_t newDigits);

// The root state of the scaled radicand `s`, whose root has `rootDigits`
// digits. Throws std::bad_alloc when its memory is not there, RunCancelled on
// a stop.
RootState newtonExtract(const ScaledRadicand& s, std::int64_t rootDigits, RunMeter& meter);

// `state` (whose root is not zero) continued to `precision` digits after the
// comma, precision > state.fractionDigits.
RootState newtonContinue(const RootState& state, std::int64_t precision, RunMeter& meter);

}  // namespace velmora::engine
