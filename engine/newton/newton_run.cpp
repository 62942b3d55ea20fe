#include "bignum/products.h"
#include "newton/newton_run.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <new>
#include <memory>
#include <optional>
#include <string>

#include "bignum/check.h"
#include "bignum/decimal_conversion.h"
#include "newton/fraction_digits.h"
#include "memory/memory_budget.h"
#include "memory/platform.h"
#include "bignum/natural_value.h"
#include "newton/newton_root.h"
#include "bignum/two_threads.h"
#include "run/new_state.h"
#include "run/result_stream.h"

namespace velmora::engine {
namespace {

// The working space of the run's products goes back when the run ends.
struct ScratchGivenBack {
  ScratchGivenBack() = default;
  ScratchGivenBack(const ScratchGivenBack&) = delete;
  ScratchGivenBack& operator=(const ScratchGivenBack&) = delete;
  ~ScratchGivenBack() { releaseProductScratch(); }
};

// Splits a run's work between its parts in proportion to their measured
// cost, so that the share reported follows the time spent. The count of
// digits after the comma goes with it, from those held at the start to the
// precision: on this path digits are established in doublings of a binary
// root, then written in pieces, so a count of those established would run
// ahead of the time the rest takes.
class Stages {
 public:
  Stages(RunMeter& meter, std::int64_t held, std::int64_t precision)
      : meter_(meter), held_(held), precision_(precision) {}
  // Sets the parts' weights: reading the radicand, the iteration, writing
  // the root.
  void plan(double in, double iteration, double out) {
    const double total = in + iteration + out;
    in_ = in / total;
    iteration_ = iteration / total;
  }
  void afterInput() { report(in_); }
  NewtonReport iteration() {
    return [this](double work) { report(in_ + iteration_ * work); };
  }
  ConversionReport output() {
    return [this](double share) { report(in_ + iteration_ + (1 - in_ - iteration_) * share); };
  }
  void done() { report(1.0); }

 private:
  // At a share of 1 the count comes out as the precision itself; the meter
  // holds it there should rounding carry the share a hair past 1.
  void report(double share) {
    const auto digits = held_ + static_cast<std::int64_t>(static_cast<double>(precision_ - held_) * share);
    meter_.report(digits, share);
  }

  RunMeter& meter_;
  std::int64_t held_, precision_;
  double in_ = 0, iteration_ = 0;
};

// The memory for working out the remainder of a root of `rootDigits` digits
// once a run has ended: a few numbers of twice and three times the root's
// length, and GMP's room for their product.
std::uint64_t remainderBytes(std::int64_t rootDigits) {
  return (std::uint64_t{64} << 10) + 10 * static_cast<std::uint64_t>(rootDigits);
}

// The text a run writes its root digits into: `lead` followed by `zeros`
// zeros, which the run writes over. The zeros fault in the text's pages,
// 0.1-0.2 s for the 90,000,000 of a continuation from 10,000,000 to
// 100,000,000 digits on a machine whose pages come cold: they are written a
// stretch at a time, the run's stop read between stretches, so that a Cancel
// does not wait for all of them.
std::string digitsText(std::string_view lead, std::size_t zeros) {
  constexpr std::size_t kStretch = std::size_t{8} << 20;
  std::string text = platform::textWithRoom(lead.size() + zeros);
  text.assign(lead);
  for (std::size_t left = zeros; left > 0;) {
    throwIfStopped(runStop);
    const std::size_t n = std::min(left, kStretch);
    text.append(n, '0');
    left -= n;
  }
  return text;
}

// D = floor(W 10^z / 2^F) = I 10^z + floor(f 10^z / 2^F), from W's parts I
// and f.
mpz_class rootFromParts(const mpz_class& integer, const mpz_class& fraction, std::uint64_t z, long F) {
  mpz_class power, d;
  power = powerOfTen(z);
  multiply(d, fraction, power);
  mpz_fdiv_q_2exp(d.get_mpz_t(), d.get_mpz_t(), static_cast<mp_bitcnt_t>(F));
  return mpz_class(d + integer * power);
}

}  // namespace

mpz_class remainderOf(const mpz_class& m, std::uint64_t z, const mpz_class& root) {
  mpz_class power, n, cube;
  power = powerOfTen(3 * z);
  multiply(n, m, power);
  releaseLimbs(power);
  multiply(cube, root, root);
  multiply(cube, cube, root);
  // In place: a number of the cube's size, new, would be pages the kernel
  // hands out afresh.
  n -= cube;
  releaseLimbs(cube);
  // The remainder is held as long as the state: its limbs no more than it
  // needs (a shrink in place).
  if (mpz_sgn(n.get_mpz_t()) > 0) mpz_realloc2(n.get_mpz_t(), mpz_sizeinbase(n.get_mpz_t(), 2));
  strike(Fault::Remainder, n, mpz_sizeinbase(n.get_mpz_t(), 2) / 2);
  return n;
}

void verifyLong(const mpz_class& m, std::uint64_t z, const mpz_class& root, const mpz_class& rem,
                const std::string& text) {
  const CheckPrimes check = CheckPrimes::draw();
  std::array<std::uint64_t, CheckPrimes::kCount> radicand{};
  for (std::size_t i = 0; i < radicand.size(); ++i) {
    const CheckModulus& p = check.moduli[i];
    radicand[i] = p.mul(p.of(m), p.powerOfTen(3 * z));
  }
  verifyRootAndRemainder(check, radicand, root, rem, text.data(), text.size());
}

namespace {

// A leftover fraction of the root's last digit this close to one (2^8 units
// of 2^-64, the leftover's own error and the root's within it) may hide a
// carry into that digit.
constexpr std::uint64_t kUnsureLeftover = ~std::uint64_t{0} - (std::uint64_t{1} << 8) + 1;

// The root of the scaled radicand N = M 1000^z, M its typed digits, which
// has `rootDigits` digits, by way of the fraction of the cube root of M:
//   D = floor(cbrt(M) 10^z), and with W = floor(cbrt(M) 2^F) = I 2^F + f,
//   D = I 10^z + floor(f 10^z / 2^F)
// as long as no integer lies between W 10^z / 2^F and cbrt(M) 10^z, which
// are less than 10^z / 2^F <= 2^-64 apart (F has 64 guard bits): the
// fraction's digits tell from their leftover when one might. Scaling M by
// 2^(3F) costs nothing, where scaling N by 1000^z is a full power of ten;
// and the digits of a fraction come from multiplications alone, where
// those of an integer take divisions.
RootState extractLong(const ScaledRadicand& s, std::int64_t rootDigits, RunMeter& meter) {
  const std::uint64_t z = s.zeroTriples;
  const auto integerDigits = static_cast<std::size_t>(rootDigits) - z;  // I's, those of cbrt(M)
  Stages stages(meter, 0, s.fractionDigits);
  // Measured with velmora_stages, the cube root of 2: the iteration 0.26 s
  // and the fraction's digits 0.30 s at 10,000,000 digits, 3.0 and 3.5 s at
  // 100,000,000; reading typed digits costs about what writing them costs.
  const double typed = static_cast<double>(s.digits.size()) / static_cast<double>(rootDigits);
  stages.plan(1.15 * typed, 1.0, 1.15);

  auto m = std::make_shared<const mpz_class>(fromDecimal(s.digits, meter.stop()));
  const long F = z > 0 ? fractionBitsFor(z) : 0;
  stages.afterInput();
  const CheckPrimes check = CheckPrimes::draw();
  const CheckPrimes* const checked = tuning().checkResults ? &check : nullptr;
  BinaryRoot w = newtonCubeRoot(*m, 3 * F, stages.iteration(), checked);
  w.remainder = nullptr;  // the final step's numbers, not needed again
  mpz_class integer, fraction;
  mpz_fdiv_q_2exp(integer.get_mpz_t(), w.root.get_mpz_t(), static_cast<mp_bitcnt_t>(F));
  mpz_fdiv_r_2exp(fraction.get_mpz_t(), w.root.get_mpz_t(), static_cast<mp_bitcnt_t>(F));
  releaseLimbs(w.root);

  std::string digits = digitsText({}, static_cast<std::size_t>(rootDigits));
  // Digits settled and checked go out at once when the caller takes them;
  // those that a carry could still reach, the last that is not a nine and
  // the nines after it, wait for the digits after them.
  const ResultStream::Out& out = meter.control().resultOut;
  std::optional<ResultStream> stream;
  if (out) stream.emplace(out, static_cast<std::uint64_t>(rootDigits), static_cast<std::uint64_t>(s.fractionDigits));
  std::size_t released = 0;
  // The last digit that is not a nine, looked for among the digits settled
  // since the last call alone, so that a long run of nines is read once: a
  // carry since then that turned nines into zeros shows in the last digit
  // looked at before.
  std::size_t looked = 0;
  std::optional<std::size_t> lastNotNine;
  const auto release = [&](std::size_t settled) {
    std::size_t at = settled;
    while (at > looked && digits[at - 1] == '9') --at;
    if (at > looked) {
      lastNotNine = at - 1;
    } else if (looked > 0 && digits[looked - 1] != '9') {
      lastNotNine = looked - 1;
    }
    looked = std::max(looked, settled);
    if (lastNotNine && *lastNotNine > released) {
      stream->digits(std::string_view(digits).substr(released, *lastNotNine - released));
      released = *lastNotNine;
    }
  };

  writeDecimal(digits.data(), integerDigits, integer, meter.stop());
  if (z == 0) strike(Fault::RootDigit, &digits[integerDigits / 2]);  // else a piece of the fraction's
  // I's digits are read back against I under each prime.
  std::array<std::uint64_t, CheckPrimes::kCount> integerResidues{};
  if (checked != nullptr)
    for (std::size_t i = 0; i < integerResidues.size(); ++i) {
      const CheckModulus& p = check.moduli[i];
      integerResidues[i] = p.of(integer);
      if (p.ofDigits(digits.data(), integerDigits) != integerResidues[i]) checkFailed("the root's whole part");
    }
  if (stream) release(integerDigits);
  // f as the conversion reads it must be W's: W - I 2^F under the first
  // prime, the root's residue checked against M (the conversion's first
  // split checks f against it). With no digits after the comma there is no
  // f to convert.
  std::uint64_t fResidue = 0;
  const bool fKnown = w.checked && z > 0;
  if (fKnown) {
    const CheckModulus& first = check.moduli[0];
    fResidue = first.sub(w.rootResidues[0],
                         first.mul(integerResidues[0], first.powerOfTwo(static_cast<std::uint64_t>(F))));
  }
  const FractionDigits tail = writeFractionDigits(
      digits.data() + integerDigits, z, fraction, F, meter.stop(), stages.output(), checked,
      stream ? SettledDigits([&](std::size_t settled) { release(integerDigits + settled); }) : SettledDigits{},
      fKnown ? &fResidue : nullptr);
  // A carry through a fraction of nines alone would reach I = floor(cbrt(M)),
  // which is exact: such digits are the root's as they stand.
  const auto fractionDigits = std::string_view(digits).substr(integerDigits);
  const bool allNines = fractionDigits.find_first_not_of('9') == std::string_view::npos;
  if (z > 0 && tail.leftover >= kUnsureLeftover && !allNines) {
    // The last digit may be one short: it is when D + 1 is still at most the
    // root, N - D^3 >= (D + 1)^3 - D^3 = 3 D (D + 1) + 1, which the remainder
    // the state needs anyway tells at the cost of one more product. Only the
    // last digit that is not a nine and the nines after it can change, and
    // none of those has gone out.
    meter.check();
    mpz_class root = rootFromParts(integer, fraction, z, F);
    releaseLimbs(integer);
    releaseLimbs(fraction);
    mpz_class rem = remainderOf(*m, z, root);
    mpz_class step = root + 1;
    multiply(step, step, root);
    step = 3 * step + 1;
    if (rem >= step) {
      rem -= step;
      root += 1;
      incrementDigits(digits.data(), digits.size());
    }
    releaseLimbs(step);
    if (stream) stream->digits(std::string_view(digits).substr(released));
    stages.done();
    verifyLong(*m, z, root, rem, digits);
    return makeState(NaturalAccess::fromBinary(std::move(root), std::move(digits)),
                     NaturalAccess::fromBinary(std::move(rem)), s.fractionDigits,
                     !stream && meter.control().display);
  }
  // I's digits were read back against I, and every digit of the fraction
  // against the splits above it when its piece was written: the text is
  // checked whole, with no pass over it here.
  if (stream) stream->digits(std::string_view(digits).substr(released));
  stages.done();

  // The root and the remainder in binary, worked out when read:
  //   D = floor(W 10^z / 2^F),  N - D^3 = M 10^(3z) - D^3.
  // W is kept as its two parts, which the conversion needed anyway.
  const std::uint64_t bytes = remainderBytes(rootDigits);
  auto parts = std::make_shared<const std::pair<mpz_class, mpz_class>>(std::move(integer), std::move(fraction));
  Natural rootDigitsValue = NaturalAccess::deferred(
      [parts, z, F] { return rootFromParts(parts->first, parts->second, z, F); }, bytes, std::move(digits));
  Natural remainder = NaturalAccess::deferred(
      [m, z, d = rootDigitsValue] {
        const mpz_class& root = NaturalAccess::binary(d);
        mpz_class rem = remainderOf(*m, z, root);
        verifyLong(*m, z, root, rem, d.text());
        return rem;
      },
      bytes);
  return makeState(std::move(rootDigitsValue), std::move(remainder), s.fractionDigits,
                   !stream && meter.control().display);
}

// out[0..n) as the digits of their value less `units` (of either sign),
// which the caller knows to lie in [0, 10^n): a borrow or carry runs only
// through the zeros or nines at the end.
void lowerDigits(char* out, std::size_t n, long units) {
  for (; units > 0; --units) {
    std::size_t i = n;
    while (i > 0 && out[i - 1] == '0') out[--i] = '9';
    if (i > 0) --out[i - 1];
  }
  for (; units < 0; ++units) incrementDigits(out, n);
}

RootState continueLong(const RootState& state, std::int64_t precision, RunMeter& meter) {
  const std::string& held = state.rootDigits.text();
  const auto k = static_cast<std::uint64_t>(precision - state.fractionDigits);
  const std::int64_t rootDigits = static_cast<std::int64_t>(held.size() + k);
  Stages stages(meter, state.fractionDigits, precision);
  // Measured from 1,000,000 to 2,000,000 digits: the remainder held, worked
  // out first, takes about as long as the step; writing the new digits out
  // a little longer.
  stages.plan(1.0, 1.0, 2.4 * static_cast<double>(k) / static_cast<double>(rootDigits));

  const mpz_class& root = NaturalAccess::binary(state.rootDigits);
  const mpz_class& remainder = NaturalAccess::binary(state.remainder);
  stages.afterInput();
  PowersOfTen powers;
  const std::size_t zerosInFront = std::min(held.find_first_not_of('0'), held.size());
  // Beside the step, on the second core: the radicand continued, n 1000^k
  // with n = root^3 + remainder, under the check's primes, against which the
  // new root and its remainder are checked once that is worked out; and the
  // text of the new root, the held digits and room for the k new ones, its
  // pages faulted in there.
  const CheckPrimes check = CheckPrimes::draw();
  std::array<std::uint64_t, CheckPrimes::kCount> radicand{};
  std::string digits;
  const auto besides = [&] {
    for (std::size_t i = 0; i < radicand.size(); ++i) {
      const CheckModulus& p = check.moduli[i];
      const std::uint64_t d = p.of(root);
      radicand[i] = p.mul(p.add(p.mul(p.mul(d, d), d), p.of(remainder)), p.powerOfTen(3 * k));
    }
    digits = digitsText(held, k);
  };
  // The new digits are written the fraction's way once the step knows they
  // stand, or as an integer's when the root's new digits roll over from the
  // fraction's.
  const CheckPrimes* const checked = tuning().checkResults ? &check : nullptr;
  const auto writeFromFraction = [&](const mpz_class& f, long F) {
    writeFractionDigits(digits.data() + held.size(), k, f, F, meter.stop(), stages.output(), checked, {}, nullptr,
                        &powers);
  };
  // The new root and remainder, worked out after the run, read the held
  // ones where they lie: the state's values, which never change.
  auto holder = std::make_shared<const std::array<Natural, 2>>(std::array{state.rootDigits, state.remainder});
  ContinuedRoot continued = continueCubeRoot(root, held.size() - zerosInFront, remainder, std::move(holder), k,
                                             powers, besides, writeFromFraction, stages.iteration());
  char* const fresh = digits.data() + held.size();
  if (continued.fractionWritten) {
    lowerDigits(fresh, k, continued.fractionExcess);
  } else {
    writeDecimal(fresh, k, continued.low, meter.stop(), stages.output());
  }
  strike(Fault::RootDigit, &digits[held.size() + k / 2]);
  if (checked != nullptr) {
    const auto shown = check.ofDigits(fresh, k);
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i] != check.moduli[i].of(continued.low)) checkFailed("the new digits");
  }
  stages.done();
  const std::uint64_t bytes = remainderBytes(rootDigits);
  Natural newRoot = NaturalAccess::deferred(std::move(continued.root), bytes, std::move(digits));
  Natural newRemainder = NaturalAccess::deferred(
      [check, radicand, d = newRoot, make = std::move(continued.remainder)] {
        const mpz_class& root = NaturalAccess::binary(d);
        mpz_class rem = make(root);
        strike(Fault::Remainder, rem, mpz_sizeinbase(rem.get_mpz_t(), 2) / 2);
        verifyRootAndRemainder(check, radicand, root, rem, d.text().data(), d.text().size());
        return rem;
      },
      bytes);
  return makeState(std::move(newRoot), std::move(newRemainder), precision, meter.control().display);
}

}  // namespace

// Its numbers, GMP's room for their products, the text of the digits and the
// conversions' pieces; the tests hold the runs to it (GmpUsage).
std::uint64_t newtonPeakBytes(std::int64_t rootDigits, std::uint64_t typedDigits) {
  const auto digits = static_cast<std::uint64_t>(std::max<std::int64_t>(rootDigits, 0));
  return (std::uint64_t{64} << 10) + 16 * digits + 6 * typedDigits;
}

// A fresh run's plan, and the room of the new digits' conversion on top:
// its halves run on two threads, each with its products' working space,
// while the numbers of the step and of the state held stay; measured at up
// to 4.5 bytes a new digit over the fresh plan from 300,000 to 600,000
// digits with another process busy on both cores.
std::uint64_t newtonContinuePeakBytes(std::int64_t rootDigits, std::int64_t newDigits) {
  return newtonPeakBytes(rootDigits, 0) + 6 * static_cast<std::uint64_t>(std::max<std::int64_t>(newDigits, 0));
}

// The iteration counts bits in `long` and hands them to GMP as
// mp_bitcnt_t; where those are 32 bits wide (64-bit Windows), the largest
// number of a run, the radicand shifted by three times the root's bits
// (about 10 bits a digit), must stay well inside them. A run past that is
// refused as one whose memory cannot be had, before anything is computed;
// with 64-bit counts no run of any memory comes near.
static void refuseBeyondBitCounts(std::int64_t rootDigits, std::uint64_t typedDigits) {
  constexpr std::uint64_t kLargestBits =
      std::min<std::uint64_t>(std::numeric_limits<long>::max(), std::numeric_limits<mp_bitcnt_t>::max()) / 2;
  const auto digits = static_cast<std::uint64_t>(std::max<std::int64_t>(rootDigits, 0)) + typedDigits;
  if (digits > kLargestBits / 11) throw std::bad_alloc();
}

RootState newtonExtract(const ScaledRadicand& s, std::int64_t rootDigits, RunMeter& meter) {
  refuseBeyondBitCounts(rootDigits, s.digits.size());
  const RunMemory memory(newtonPeakBytes(rootDigits, s.digits.size()));
  const StopScope stop(meter.stop());
  const ScratchGivenBack scratch;
  return extractLong(s, rootDigits, meter);
}

RootState newtonContinue(const RootState& state, std::int64_t precision, RunMeter& meter) {
  const auto rootDigits = static_cast<std::int64_t>(state.rootDigits.text().size()) +
                          (precision - state.fractionDigits);
  refuseBeyondBitCounts(rootDigits, 0);
  const RunMemory memory(newtonContinuePeakBytes(rootDigits, precision - state.fractionDigits));
  const StopScope stop(meter.stop());
  const ScratchGivenBack scratch;
  return continueLong(state, precision, meter);
}

}  // namespace velmora::engine
