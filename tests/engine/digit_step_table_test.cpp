// The leading group and the root digit step, against their tables.
#include <gtest/gtest.h>

#include <string>

#include "delenied_reference.h"
#include "digits/digit_step.h"
#include "digits/leading_group.h"
#include "table_support.h"

namespace {

using namespace velmora::testing;
namespace engine = velmora::engine;

class Korench1 : public ::testing::TestWithParam<Case> {};
TEST_P(Korench1, GroupRoot) {
  const Case& c = GetParam();
  ASSERT_EQ(c.operands.size(), 1u) << c;
  ASSERT_EQ(c.results.size(), 4u) << c;
  std::int32_t cube = -12345;
  std::string d1 = "stale", d3 = "stale", d = "stale";
  engine::korench1(static_cast<std::int32_t>(number(c.operands[0])), cube, d1, d3, d);
  EXPECT_EQ(cube, number(c.results[0])) << c;
  EXPECT_EQ(d1, c.results[1]) << c;
  EXPECT_EQ(d3, c.results[2]) << c;
  EXPECT_EQ(d, c.results[3]) << c;
}
INSTANTIATE_TEST_SUITE_P(Table, Korench1, ::testing::ValuesIn(engineTable("korench1.cases")), nameOf);

// The floating-point start must never leave the root one too high or too low
// where a cube begins.
TEST(Korench1, EveryCubeBoundary) {
  for (std::int32_t k = 1; k <= 99; ++k) {
    for (const std::int32_t f : {k * k * k - 1, k * k * k}) {
      const std::int32_t root = f < k * k * k ? k - 1 : k;
      std::int32_t cube = 0;
      std::string d1, d3, d;
      engine::korench1(f, cube, d1, d3, d);
      ASSERT_EQ(d, std::to_string(root)) << "f = " << f;
      ASSERT_EQ(cube, root * root * root) << "f = " << f;
      ASSERT_EQ(d1, std::to_string(300 * root * root)) << "f = " << f;
      ASSERT_EQ(d3, std::to_string(30 * root)) << "f = " << f;
    }
  }
}

class Delenied : public ::testing::TestWithParam<Case> {};
TEST_P(Delenied, DigitAndRemainder) {
  const Case& c = GetParam();
  ASSERT_EQ(c.operands.size(), 3u) << c;
  ASSERT_EQ(c.results.size(), 2u) << c;
  const std::string f2 = c.operands[0], d1 = c.operands[1], d3 = c.operands[2];

  std::string digit = "x", remainder = "987654321";  // the old remainder plays no part
  engine::delenied(f2, d1, digit, remainder, d3);
  EXPECT_EQ(digit, c.results[0]) << c;
  EXPECT_EQ(remainder, c.results[1]) << c;
  EXPECT_EQ(f2, c.operands[0]) << c;
  EXPECT_EQ(d1, c.operands[1]) << c;
  EXPECT_EQ(d3, c.operands[2]) << c;

  // The reference must agree with the table too, or it is no oracle.
  deleniedByTrialAndCorrection(f2, d1, digit, remainder, d3);
  EXPECT_EQ(digit, c.results[0]) << c << " (reference)";
  EXPECT_EQ(remainder, c.results[1]) << c << " (reference)";
}
INSTANTIATE_TEST_SUITE_P(Table, Delenied, ::testing::ValuesIn(engineTable("delenied.cases")), nameOf);

}  // namespace
