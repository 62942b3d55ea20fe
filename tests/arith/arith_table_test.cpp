// The digit-string operations against their tables (*.cases beside this file).
#include <gtest/gtest.h>

#include <string>

#include "arith/digits.h"
#include "support/case_table.h"

namespace {

using velmora::testing::Case;
using velmora::testing::caseName;
using velmora::testing::loadCases;
namespace arith = velmora::arith;

// VELMORA_CASES_DIR must expand to a string literal, because it is joined to "/" by literal
// concatenation.
std::vector<Case> table(const char* name) { return loadCases(std::string(VELMORA_CASES_DIR "/") + name); }
std::string nameOf(const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); }

// summa and minus: a := a op b, b only read.
void expectAddOrSubtract(const Case& c, const std::string& operation, const std::string& a,
                         const std::string& b) {
  ASSERT_EQ(c.results.size(), 1u) << c;
  // summa and minus change their first argument in place, so the test works on a copy. The second
  // operand is kept const and compared afterwards to prove that it was only read.
  std::string first = a;
  const std::string second = b;
  if (operation == "summa") {
    arith::summa(first, second);
  } else {
    // Any operation other than summa must be "minus". An unknown name in result_forms.cases
    // therefore fails its case instead of being treated as a subtraction.
    ASSERT_EQ(operation, "minus") << c;
    arith::minus(first, second);
  }
  EXPECT_EQ(first, c.results[0]) << c << ": " << a << ' ' << operation << ' ' << b;
  EXPECT_EQ(second, b) << c << ": second operand changed";
}

class Summa : public ::testing::TestWithParam<Case> {};
TEST_P(Summa, Sum) {
  const Case& c = GetParam();
  ASSERT_EQ(c.operands.size(), 2u) << c;
  expectAddOrSubtract(c, "summa", c.operands[0], c.operands[1]);
}
INSTANTIATE_TEST_SUITE_P(Table, Summa, ::testing::ValuesIn(table("summa.cases")), nameOf);

class Minus : public ::testing::TestWithParam<Case> {};
TEST_P(Minus, Difference) {
  const Case& c = GetParam();
  ASSERT_EQ(c.operands.size(), 2u) << c;
  expectAddOrSubtract(c, "minus", c.operands[0], c.operands[1]);
}
INSTANTIATE_TEST_SUITE_P(Table, Minus, ::testing::ValuesIn(table("minus.cases")), nameOf);

class ResultForm : public ::testing::TestWithParam<Case> {};
TEST_P(ResultForm, ExactText) {
  const Case& c = GetParam();
  ASSERT_EQ(c.operands.size(), 3u) << c;
  // Each result_forms row gives the operation's name first, then both operands.
  expectAddOrSubtract(c, c.operands[0], c.operands[1], c.operands[2]);
}
INSTANTIATE_TEST_SUITE_P(Table, ResultForm, ::testing::ValuesIn(table("result_forms.cases")),
                         nameOf);

class Umnogenie : public ::testing::TestWithParam<Case> {};
TEST_P(Umnogenie, Product) {
  const Case& c = GetParam();
  ASSERT_EQ(c.operands.size(), 2u) << c;
  ASSERT_EQ(c.results.size(), 1u) << c;
  const std::string x = c.operands[0], y = c.operands[1];
  // The non-empty start value makes the test fail if umnogenie appends to its output instead of
  // replacing it.
  std::string product = "stale";
  arith::umnogenie(x, y, product);
  EXPECT_EQ(product, c.results[0]) << c;
  // Both inputs must come back unchanged.
  EXPECT_EQ(x, c.operands[0]) << c;
  EXPECT_EQ(y, c.operands[1]) << c;
}
INSTANTIATE_TEST_SUITE_P(Table, Umnogenie, ::testing::ValuesIn(table("umnogenie.cases")), nameOf);

class Umnogenie30 : public ::testing::TestWithParam<Case> {};
TEST_P(Umnogenie30, StepFactors) {
  const Case& c = GetParam();
  ASSERT_EQ(c.operands.size(), 1u) << c;
  ASSERT_EQ(c.results.size(), 2u) << c;
  const std::string d = c.operands[0];
  // Both outputs are pre-filled, so a result that is appended, or that overwrites only a prefix,
  // fails the comparison.
  std::string d1 = "stale", d3 = "99999999999999999999";
  arith::umnogenie30(d, d1, d3);
  EXPECT_EQ(d1, c.results[0]) << c;
  EXPECT_EQ(d3, c.results[1]) << c;
  EXPECT_EQ(d, c.operands[0]) << c;
}
INSTANTIATE_TEST_SUITE_P(Table, Umnogenie30, ::testing::ValuesIn(table("umnogenie30.cases")),
                         nameOf);

}  // namespace
