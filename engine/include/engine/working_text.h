// The working as a page of plain text, laid out as the method is written by
// hand: the leading group, then one block per root digit, each block's numbers
// right-aligned in one column. The command line prints it and the window shows
// it, in English or in Russian.
#pragma once

#include <string>
#include <string_view>

#include "engine/working.h"

namespace velmora::engine {

// The words of the page in one language, UTF-8. A "{}" stands for a value,
// filled in order.
struct WorkingWords {
  std::string_view title;         // "{}": the radicand
  std::string_view fraction;      // "{}": digits after the comma
  std::string_view split;         // "{}": the leading group
  std::string_view legend;        // several lines: the letters and the rule
  std::string_view leadingGroup;  // heading of the leading group's block
  std::string_view groupRoot;     // label of d in that block
  std::string_view noTriples;     // the leading group is the whole radicand
  std::string_view step;          // "{}": step number, "{}": the triple
  std::string_view trial;         // label of the trial digit
  std::string_view trialCapped;   // note: d1 goes into f2 ten times or more
  std::string_view tooBig;        // "{}": the digit tried and lowered
  std::string_view kept;          // "{}": the digit kept
  std::string_view moreSteps;     // "{}": the steps not shown
  std::string_view zero;          // the zero radicand
  std::string_view result;        // "{}": the result text
};

const WorkingWords& englishWorkingWords();
const WorkingWords& russianWorkingWords();

// The page for `w`, ending with the result line for `result`, the result text
// of the whole extraction (which the caller has from its run). Lines end with
// '\n'.
std::string workingText(const Working& w, const WorkingWords& words, std::string_view result);

}  // namespace velmora::engine
