// Reading texts: integers, radicands, and the result text, against their tables.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "engine/integer_reading.h"
#include "engine/radicand.h"
#include "table_support.h"

namespace {

using namespace velmora::testing;
namespace engine = velmora::engine;

// Each row of integer_reading.cases gives one text and one expected value; the two size checks
// stop a malformed row before it is indexed, and the result column is read through number() before
// the comparison.
class ReadInteger : public ::testing::TestWithParam<Case> {};
TEST_P(ReadInteger, Value) {
  const Case& c = GetParam();
  ASSERT_EQ(c.operands.size(), 1u) << c;
  ASSERT_EQ(c.results.size(), 1u) << c;
  EXPECT_EQ(engine::readInteger(c.operands[0]), number(c.results[0])) << c;
}
INSTANTIATE_TEST_SUITE_P(Table, ReadInteger, ::testing::ValuesIn(engineTable("integer_reading.cases")),
                         nameOf);

// A digit string and the zeros after it, as one value: its digits up to the
// last non-zero one, and how many zeros follow.
struct DigitsAndZeros {
  std::string digits;
  std::uint64_t zeros = 0;
  bool operator==(const DigitsAndZeros&) const = default;
};
std::ostream& operator<<(std::ostream& out, const DigitsAndZeros& v) {
  return out << v.digits << " and " << v.zeros << " zeros";
}
// Moves the trailing zeros of the text into the count, so "1200" with 1 zero and "12" with 3 zeros
// compare equal: the last non-zero digit is at index 1, so end is 2, which leaves "12" and 1 + 2 =
// 3. For an empty or all-zero text, npos + 1 wraps to 0, so the text becomes empty and every
// character counts as a zero.
DigitsAndZeros split(const std::string& digits, std::uint64_t zeros) {
  const std::size_t end = digits.find_last_not_of('0') + 1;
  return {digits.substr(0, end), zeros + (digits.size() - end)};
}

class Normalise : public ::testing::TestWithParam<Case> {};
TEST_P(Normalise, ScaledRadicand) {
  const Case& c = GetParam();
  ASSERT_EQ(c.operands.size(), 2u) << c;
  const std::string& text = c.operands[0];
  // The second operand is the precision, narrowed to the 32-bit type that normalise takes.
  const engine::Normalised n = engine::normalise(text, static_cast<std::int32_t>(number(c.operands[1])));

  const std::string& expected = c.results.at(0);
  // The first result column either names an outcome ("zero", "negative" or "not-a-number") or
  // holds the expected digits, with the zero count, q and r in the next three columns.
  if (expected == "zero") {
    EXPECT_TRUE(std::holds_alternative<engine::ZeroRadicand>(n)) << c << ": not the zero radicand";
  } else if (expected == "negative" || expected == "not-a-number") {
    const auto* refused = std::get_if<engine::RefusedRadicand>(&n);
    ASSERT_NE(refused, nullptr) << c << ": not refused";
    EXPECT_EQ(refused->error,
              expected == "negative" ? engine::Error::NegativeRadicand : engine::Error::NotANumber)
        << c;
  } else {
    ASSERT_EQ(c.results.size(), 4u) << c;
    const auto* s = std::get_if<engine::ScaledRadicand>(&n);
    ASSERT_NE(s, nullptr) << c << ": not a scaled radicand";
    ASSERT_FALSE(s->digits.empty()) << c;
    EXPECT_NE(s->digits[0], '0') << c << ": leading zero in " << s->digits;
    EXPECT_EQ(s->digits.find_first_not_of("0123456789"), std::string::npos) << c << ": " << s->digits;
    // Both sides go through split, so the table may put trailing zeros in its digit column or in
    // its zero count. The engine counts zeros in triples, hence 3 * zeroTriples.
    EXPECT_EQ(split(s->digits, 3 * s->zeroTriples),
              split(expected, static_cast<std::uint64_t>(number(c.results[1]))))
        << c;
    EXPECT_EQ(s->integerDigits, number(c.results[2])) << c << ": q";
    EXPECT_EQ(s->fractionDigits, number(c.results[3])) << c << ": r";
    // For example, q = 2 and r = 4 must give a size of 14.
    EXPECT_EQ(static_cast<std::int64_t>(s->size()), s->integerDigits + 3 * s->fractionDigits)
        << c << ": p = q + 3r";
    // The padding for the precision is never written out: at most the typed
    // digits and the two zeros that complete their last triple.
    EXPECT_LE(s->digits.size(), text.size() + 2) << c;
  }
}
INSTANTIATE_TEST_SUITE_P(Table, Normalise, ::testing::ValuesIn(engineTable("normalise.cases")), nameOf);

class ResultText : public ::testing::TestWithParam<Case> {};
TEST_P(ResultText, Text) {
  const Case& c = GetParam();
  ASSERT_EQ(c.operands.size(), 2u) << c;
  ASSERT_EQ(c.results.size(), 1u) << c;
  // The root text and the number from the second operand are turned into the text; the expected
  // text is compared character for character.
  EXPECT_EQ(engine::resultText(c.operands[0], number(c.operands[1])), c.results[0]) << c;
}
INSTANTIATE_TEST_SUITE_P(Table, ResultText, ::testing::ValuesIn(engineTable("result_text.cases")), nameOf);

}  // namespace
