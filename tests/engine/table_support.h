// What the engine's table tests share: loading a table beside the sources,
// naming its cases, and reading numbers written in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/case_table.h"

namespace velmora::testing {

inline std::vector<Case> engineTable(const char* name) {
  return loadCases(std::string(VELMORA_CASES_DIR "/") + name);
}

inline std::string nameOf(const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); }

inline std::int64_t number(const std::string& text) { return std::stoll(text); }

}  // namespace velmora::testing
