// The result handed out piece by piece as it is settled (RunControl::
// resultOut): the pieces make up exactly the text a kept result shows, in
// order, and a run that fails its check has handed out only digits that are
// right.
#include <gtest/gtest.h>

#include <string>

#include "engine/extraction.h"
#include "bignum/check.h"
#include "run/tuning.h"

namespace {

namespace engine = velmora::engine;

struct Case {
  const char* radicand;
  std::int64_t precision;
};

const engine::Tuning kSmallPieces{.conversionParallelDigits = 30, .fractionLeafDigits = 7};

class ResultOut : public ::testing::TestWithParam<bool> {  // with the sizes lowered or not
 protected:
  // A control with the sizes of this instance.
  engine::RunControl control() const {
    engine::RunControl c;
    if (GetParam()) c.tuning = &kSmallPieces;
    return c;
  }
};

TEST_P(ResultOut, PiecesMakeUpTheResultText) {
  const Case cases[] = {{"2", 10},        {"2", 45},       {"2", 5000},      {"0,0005", 3000},
                        {"8", 2000},      {"1,331", 900},  {"999", 0},       {"", 10},
                        {"123456789012345678901234567890,25", 700},           {"0,000000001", 1500},
                        {"7", 100000}};
  for (const Case& c : cases) {
    for (const engine::Method method : {engine::Method::Automatic, engine::Method::Newton}) {
      engine::RunControl kept = control();
      kept.method = method;
      const engine::RunResult want = engine::extract(c.radicand, c.precision, kept);
      ASSERT_TRUE(want.done());
      std::string got;
      engine::RunControl out = kept;
      out.resultOut = [&got](std::string_view piece) { got += piece; };
      const engine::RunResult run = engine::extract(c.radicand, c.precision, out);
      ASSERT_TRUE(run.done());
      EXPECT_EQ(got, want.state.display) << c.radicand << " at " << c.precision;
      EXPECT_TRUE(run.state.display.empty());
      EXPECT_EQ(run.state.rootDigits, want.state.rootDigits);
    }
  }
}

// Digits go out before the run ends, and a check that fails after some
// went out leaves only right digits out.
TEST_P(ResultOut, WhatWentOutWasChecked) {
  const engine::RunResult want = engine::extract("2", 200000, control());
  ASSERT_TRUE(want.done());
  for (const engine::Fault fault : {engine::Fault::None, engine::Fault::ConversionProduct, engine::Fault::RootDigit}) {
    engine::injectedFault() = fault;
    std::string got;
    int pieces = 0;
    engine::RunControl out = control();
    out.resultOut = [&](std::string_view piece) {
      got += piece;
      ++pieces;
    };
    const engine::RunResult run = engine::extract("2", 200000, out);
    engine::injectedFault() = engine::Fault::None;
    EXPECT_EQ(run.done(), fault == engine::Fault::None);
    EXPECT_EQ(want.state.display.compare(0, got.size(), got), 0) << "a digit that went out is wrong";
    if (fault == engine::Fault::None) {
      EXPECT_GT(pieces, 2) << "the result went out whole, not as it was settled";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResultOut, ::testing::Values(false, true));

}  // namespace
