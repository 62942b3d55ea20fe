// The root digit step by trial and correction, step for step as the method
// describes it: repeated subtraction and addition of whole digit strings with
// summa and minus, no multiplication. Slow on purpose; it is the oracle that
// the fast delenied must agree with, digit and remainder text alike.
#pragma once

#include <string>

namespace velmora::testing {

// digit, remainder := the next root digit t and f2 - t d1 - t^2 d3 - t^3, by
// trial count, square term, correction and result.
void deleniedByTrialAndCorrection(const std::string& f2, const std::string& d1, std::string& digit,
                                  std::string& remainder, const std::string& d3);

}  // namespace velmora::testing
