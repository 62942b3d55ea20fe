// The working of an extraction: the steps of the digit-by-digit method as
// data, in the letters the algorithm picture uses, for a person to read.
//
// The scaled radicand is split into the leading group f and triples c. The
// leading group gives the first root digits d = floor(cbrt f) and the
// remainder f1 = f - d^3. Each triple then gives one root digit t:
//   f2 = 1000 f1 + c,  d1 = 300 d^2,  d3 = 30 d,
//   trial digit      = how many times d1 goes into f2, at most 9,
//   t                = the trial digit, lowered by one while
//                      t d1 + t^2 d3 + t^3 > f2 (each such t an overshoot),
//   f1              := f2 - (t d1 + t^2 d3 + t^3),  d := 10 d + t.
//
// The working is computed apart from the extraction run, by the plain digit
// functions (korench1, umnogenie30, umnogenie, summa, minus) and a literal
// trial-and-correction loop, so that it shows the method itself; a working
// that covers every triple ends with the run's root digits and remainder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/radicand.h"

namespace velmora::engine {

// The working shows the first steps, the ones people read: the numbers grow by
// about two digits a step.
inline constexpr std::uint64_t kDefaultWorkingSteps = 20;

// The leading group and its root. All texts are canonical digit strings.
struct WorkingGroup {
  std::string f;          // the leading group (the whole scaled radicand when shorter)
  std::string root;       // d = floor(cbrt f)
  std::string cube;       // d^3
  std::string remainder;  // f1 = f - d^3
};

// A trial digit that was too big: its subtrahend exceeds f2.
struct Overshoot {
  int digit = 0;
  std::string subtrahend;  // digit d1 + digit^2 d3 + digit^3
};

// One triple brought down, one root digit found. All texts are canonical.
struct WorkingStep {
  std::string triple;      // c: three digits of the scaled radicand, as written
  std::string f2;          // 1000 f1 + c
  std::string d1;          // 300 d^2 of the root digits before this step
  std::string d3;          // 30 d
  int trial = 0;           // how many times d1 goes into f2, at most 9
  bool trialCapped = false;  // d1 goes into f2 ten times or more
  std::vector<Overshoot> overshoots;  // the digits tried and lowered, in order
  int digit = 0;           // t, the digit kept
  std::string subtrahend;  // t d1 + t^2 d3 + t^3
  std::string remainder;   // f2 - subtrahend, the new f1
  std::string rootDigits;  // d after this step
};

struct Working {
  bool zero = false;             // no significant digit: no steps, the root is 0
  std::string radicand;          // the radicand as a plain decimal with ',' ("0,005")
  std::int64_t fractionDigits = 0;  // r: the scaled radicand is radicand * 1000^r
  WorkingGroup group;
  std::vector<WorkingStep> steps;   // the first steps of the run, in order
  std::uint64_t totalSteps = 0;     // the run's steps in all: one per triple
  std::string rootDigits = "0";     // after the leading group and `steps`
  std::string remainder = "0";

  bool complete() const { return steps.size() == totalSteps; }
};

using WorkingOf = std::variant<Working, RefusedRadicand>;

// The working of the extraction of `radicandText` with `precision` digits after
// the comma, at most `maxSteps` steps after the leading group. The radicand is
// read by normalise, with its refusals.
WorkingOf working(std::string_view radicandText, std::int64_t precision,
                  std::uint64_t maxSteps = kDefaultWorkingSteps);

}  // namespace velmora::engine
