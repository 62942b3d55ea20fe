#include "newton/newton_run.h"

#include <algorithm>
#include <string>

#include "newton/decimal_conversion.h"
#include "newton/memory_budget.h"
#include "newton/natural_value.h"
#include "newton/newton_root.h"
#include "run/new_state.h"

namespace velmora::engine {
namespace {

// Splits a run's work between its parts in proportion to their estimated
// cost, so that the share reported follows the time spent.
class Stages {
 public:
  Stages(RunMeter& meter, std::int64_t integerDigits) : meter_(meter), integer_(integerDigits) {}
  // Sets the parts' weights: reading the radicand, the iteration, writing
  // the root.
  void plan(double in, double iteration, double out) {
    const double total = in + iteration + out;
    in_ = in / total;
    iteration_ = iteration / total;
  }
  void afterInput() { meter_.report(0, in_); }
  NewtonReport iteration() {
    return [this](std::int64_t rootBits, double work) {
      // A root of b bits has its first floor(b log10 2) decimal digits.
      const auto digits = static_cast<std::int64_t>(static_cast<double>(rootBits) * 0.30102999566);
      meter_.report(digits - integer_, in_ + iteration_ * work);
    };
  }
  // Writing the root out: every digit is established by then.
  ConversionReport output(std::int64_t precision) {
    return [this, precision](double share) {
      meter_.report(precision, in_ + iteration_ + (1 - in_ - iteration_) * share);
    };
  }
  void done(std::int64_t precision) { meter_.report(precision, 1.0); }

 private:
  RunMeter& meter_;
  std::int64_t integer_;
  double in_ = 0, iteration_ = 0;
};

// The memory for working out the remainder of a root of `rootDigits` digits
// once a run has ended: a few numbers of twice and three times the root's
// length, and GMP's room for their product.
std::uint64_t remainderBytes(std::int64_t rootDigits) {
  return (std::uint64_t{64} << 10) + 10 * static_cast<std::uint64_t>(rootDigits);
}

// The root of the scaled radicand `s`, which has `rootDigits` digits.
RootState extractLong(const ScaledRadicand& s, std::int64_t rootDigits, RunMeter& meter) {
  Stages stages(meter, rootDigits - s.fractionDigits);
  // Measured at 1,000,000 and 10,000,000 digits of the cube root of 2: the
  // power of ten takes a fifth of the iteration's time, writing the root
  // out four fifths; reading typed digits costs about what writing costs.
  const double typed = static_cast<double>(s.digits.size()) / static_cast<double>(rootDigits);
  stages.plan((s.zeroTriples > 0 ? 0.22 : 0.0) + 0.8 * typed, 1.0, 0.8);

  // n = typed digits * 1000^zeroTriples.
  mpz_class n = fromDecimal(s.digits, meter.stop());
  if (s.zeroTriples > 0) {
    meter.check();
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, 3 * s.zeroTriples);
    multiply(n, n, scale);
  }
  stages.afterInput();
  BinaryRoot root = newtonCubeRoot(n, stages.iteration());
  n = 0;
  // Exactly rootDigits digits, the first not zero.
  std::string digits(static_cast<std::size_t>(rootDigits), '0');
  writeDecimal(digits.data(), digits.size(), root.root, meter.stop(),
               stages.output(s.fractionDigits));
  stages.done(s.fractionDigits);
  return makeState(NaturalAccess::fromBinary(std::move(root.root), std::move(digits)),
                   NaturalAccess::deferred(std::move(root.remainder), remainderBytes(rootDigits)),
                   s.fractionDigits);
}

RootState continueLong(const RootState& state, std::int64_t precision, RunMeter& meter) {
  const std::string& held = state.rootDigits.text();
  const auto k = static_cast<std::uint64_t>(precision - state.fractionDigits);
  const std::int64_t rootDigits = static_cast<std::int64_t>(held.size() + k);
  Stages stages(meter, rootDigits - precision);
  // Measured from 1,000,000 to 2,000,000 digits: the remainder held, worked
  // out first, takes about as long as the step; writing the new digits out
  // a little longer.
  stages.plan(1.0, 1.0, 2.4 * static_cast<double>(k) / static_cast<double>(rootDigits));

  const mpz_class& root = NaturalAccess::binary(state.rootDigits);
  const mpz_class& remainder = NaturalAccess::binary(state.remainder);
  stages.afterInput();
  ContinuedRoot continued = continueCubeRoot(root, remainder, k, stages.iteration());

  // The held digits lead the new root: only the k new ones are written.
  std::string digits(held.size() + k, '0');
  digits.replace(0, held.size(), held);
  writeDecimal(digits.data() + held.size(), k, continued.low, meter.stop(), stages.output(precision));
  stages.done(precision);
  const std::uint64_t bytes = remainderBytes(rootDigits);
  return makeState(NaturalAccess::deferred(std::move(continued.root), bytes, std::move(digits)),
                   NaturalAccess::deferred(std::move(continued.remainder), bytes), precision);
}

}  // namespace

// Its numbers, GMP's room for their products, the text of the digits and the
// conversions' pieces; the tests hold the runs to it (GmpUsage).
std::uint64_t newtonPeakBytes(std::int64_t rootDigits, std::uint64_t typedDigits) {
  const auto digits = static_cast<std::uint64_t>(std::max<std::int64_t>(rootDigits, 0));
  return (std::uint64_t{64} << 10) + 16 * digits + 6 * typedDigits;
}

RootState newtonExtract(const ScaledRadicand& s, std::int64_t rootDigits, RunMeter& meter) {
  const RunMemory memory(newtonPeakBytes(rootDigits, s.digits.size()));
  return extractLong(s, rootDigits, meter);
}

RootState newtonContinue(const RootState& state, std::int64_t precision, RunMeter& meter) {
  const auto rootDigits = static_cast<std::int64_t>(state.rootDigits.text().size()) +
                          (precision - state.fractionDigits);
  const RunMemory memory(newtonPeakBytes(rootDigits, 0));
  return continueLong(state, precision, meter);
}

}  // namespace velmora::engine
