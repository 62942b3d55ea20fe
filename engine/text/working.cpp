#include "engine/working.h"

#include <algorithm>
#include <string>

#include "arith/digits.h"
#include "engine/integer_reading.h"
#include "digits/leading_group.h"

namespace velmora::engine {
namespace {

std::string canonical(std::string_view digits) { return std::string(arith::stripLeadingZeros(digits)); }

bool negative(const std::string& value) { return !value.empty() && value.front() == '-'; }

// t d1 + t^2 d3 + t^3, 0 <= t <= 9, canonical.
std::string subtrahendOf(int t, const std::string& d1, const std::string& d3) {
  if (t == 0) return "0";
  std::string sum, square;
  arith::umnogenie(d1, std::to_string(t), sum);
  arith::umnogenie(d3, std::to_string(t * t), square);
  arith::summa(sum, square);
  arith::summa(sum, std::to_string(t * t * t));
  return canonical(sum);
}

// One triple brought down onto the remainder `f1` of the root digits `root`,
// whose step factors are d1 and d3.
WorkingStep stepOf(const std::string& root, const std::string& f1, std::string triple,
                   const std::string& d1, const std::string& d3) {
  WorkingStep step;
  step.f2 = canonical(f1 + triple);
  step.triple = std::move(triple);
  step.d1 = d1;
  step.d3 = d3;

  // Trial count: d1 taken from f2 as long as something is left, at most ten
  // times; a tenth subtraction that leaves something means d1 goes ten times.
  std::string w = step.f2;
  int t = -1;
  while (!negative(w) && t < 9) {
    arith::minus(w, d1);
    ++t;
  }
  step.trial = t;
  step.trialCapped = !negative(w);

  // Correction: lower t while its subtrahend exceeds f2.
  for (;;) {
    std::string subtrahend = subtrahendOf(t, d1, d3);
    std::string rest = step.f2;
    arith::minus(rest, subtrahend);
    if (!negative(rest)) {
      step.subtrahend = std::move(subtrahend);
      step.remainder = std::move(rest);
      break;
    }
    step.overshoots.push_back({t, std::move(subtrahend)});
    --t;  // t = 0 subtracts nothing, so the loop ends there at the latest
  }
  step.digit = t;
  step.rootDigits = root + static_cast<char>('0' + t);
  return step;
}

// The radicand that the scaled radicand stands for, written with a comma and
// without the zeros that only fill triples.
std::string plainDecimal(const ScaledRadicand& s) {
  std::string integer, fraction;
  if (s.integerDigits > 0) {
    const auto q = static_cast<std::size_t>(s.integerDigits);
    integer = s.digits.substr(0, q);
    fraction = s.digits.substr(q);
  } else {
    integer = "0";
    fraction = std::string(static_cast<std::size_t>(-s.integerDigits), '0') + s.digits;
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? integer : integer + ',' + fraction;
}

}  // namespace

WorkingOf working(std::string_view radicandText, std::int64_t precision, std::uint64_t maxSteps) {
  const Normalised n = normalise(radicandText, precision);
  if (const auto* refused = std::get_if<RefusedRadicand>(&n)) return *refused;
  Working w;
  if (std::holds_alternative<ZeroRadicand>(n)) {
    w.zero = true;
    w.radicand = "0";
    return w;
  }
  const ScaledRadicand& s = std::get<ScaledRadicand>(n);
  w.radicand = plainDecimal(s);
  w.fractionDigits = s.fractionDigits;

  const LeadingGroup lead = leadingGroup(s);
  const std::string& group = lead.digits;
  const std::int32_t f = readInteger(group);
  std::int32_t cube = 0;
  std::string d1, d3, root;
  korench1(f, cube, d1, d3, root);
  std::string remainder = std::to_string(f - cube);
  w.group = {group, root, std::to_string(cube), remainder};

  w.totalSteps = lead.triplesAfter(s);
  const std::uint64_t shown = std::min(maxSteps, w.totalSteps);
  w.steps.reserve(shown);
  for (std::uint64_t j = 0; j < shown; ++j) {
    // The leading group brings the first factors; later ones come from all
    // root digits found so far.
    if (j > 0) arith::umnogenie30(root, d1, d3);
    const std::uint64_t at = lead.end + 3 * j;
    WorkingStep step = stepOf(root, remainder, {s.at(at), s.at(at + 1), s.at(at + 2)}, d1, d3);
    root = step.rootDigits;
    remainder = step.remainder;
    w.steps.push_back(std::move(step));
  }
  w.rootDigits = std::move(root);
  w.remainder = std::move(remainder);
  return w;
}

}  // namespace velmora::engine
