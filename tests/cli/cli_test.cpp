// velmora-cli through the real binary, against the table cli.cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/launch.h"
#include "support/case_table.h"

namespace {

using velmora::testing::Case;
using velmora::testing::Launch;
using velmora::testing::Outcome;

// The arguments of a case, then its redirections:
//   < TEXT            standard input holds TEXT
//   <repeat N TEXT    standard input holds N copies of TEXT
//   <then TEXT        TEXT follows what standard input holds so far
//   <path PATH        standard input is PATH (a directory cannot be read)
//   <&-               standard input is closed
//   >path PATH        standard output goes to PATH (/dev/full loses it)
//   >&-               standard output is closed
//   >gone             standard output is a pipe that its reader has closed
//   ulimit-v KB       the program runs under a shell's `ulimit -v KB`
//   <interrupt TEXT   standard input is a pipe that holds TEXT and stays open;
//                     Ctrl+C (SIGINT) comes once the program has written output
//   interrupt-after MS  Ctrl+C comes MS milliseconds after the start
Launch launchOf(const Case& c) {
  Launch launch;
  const auto& tokens = c.operands;
  bool redirected = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    const auto parameter = [&]() -> const std::string& {
      if (i + 1 >= tokens.size()) throw std::runtime_error(token + " needs a parameter");
      return tokens[++i];
    };
    if (token == "<") {
      launch.input = parameter();
    } else if (token == "<repeat") {
      const std::size_t count = std::stoull(parameter());
      const std::string& piece = parameter();
      launch.input.clear();
      launch.input.reserve(count * piece.size());
      for (std::size_t k = 0; k < count; ++k) launch.input += piece;
    } else if (token == "<then") {
      launch.input += parameter();
    } else if (token == "<path") {
      launch.inputPath = parameter();
    } else if (token == "<&-") {
      launch.inputClosed = true;
    } else if (token == ">path") {
      launch.outputPath = parameter();
    } else if (token == ">&-") {
      launch.outputClosed = true;
    } else if (token == ">gone") {
      launch.outputReaderGone = true;
    } else if (token == "<interrupt") {
      launch.input = parameter();
      launch.interruptAfterOutput = true;
    } else if (token == "interrupt-after") {
      launch.interruptAfterMs = std::stoi(parameter());
    } else if (token == "ulimit-v") {
      launch.memoryLimitKb = parameter();
    } else if (redirected) {
      throw std::runtime_error("argument " + token + " after a redirection");
    } else {
      launch.args.push_back(token);
      continue;
    }
    redirected = true;
  }
  return launch;
}

std::string withVersion(std::string text) {
  const std::string marker = "@VERSION@";
  if (const auto at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), VELMORA_VERSION);
  return text;
}

// The whole text of a file beside the table, for outputs of many lines.
std::string fileBesideTable(const std::string& name) {
  std::ifstream in(std::string(VELMORA_CASES_DIR "/") + name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

class Cli : public ::testing::TestWithParam<Case> {};
TEST_P(Cli, Run) {
  const Case& c = GetParam();
  ASSERT_EQ(c.results.size(), 3u) << c;
  const Launch launch = launchOf(c);
  if (const std::string why = velmora::testing::notMadeHere(launch); !why.empty()) GTEST_SKIP() << why;
  const Outcome got = velmora::testing::run(launch);

  EXPECT_EQ(got.exitCode, std::stoi(c.results[0])) << c << "\nstdout: " << got.out << "\nstderr: " << got.err;
  const std::string out = withVersion(c.results[1]);
  if (out.starts_with("file:")) {
    EXPECT_EQ(got.out, fileBesideTable(out.substr(5))) << c;
  } else if (!out.empty() && out[0] == '~') {
    EXPECT_NE(got.out.find(out.substr(1)), std::string::npos) << c << "\nstdout: " << got.out;
  } else {
    EXPECT_EQ(got.out, out) << c;
  }
  std::string err = c.results[2];
#ifdef _WIN32
  // No signal ends the program on Windows when its reader goes: it ends by
  // itself, with the status a shell gives the signal, and says why.
  if (launch.outputReaderGone) err = "=velmora-cli: write error: Broken pipe\n";
#endif
  if (err.empty()) {
    EXPECT_EQ(got.err, "") << c;
  } else if (err[0] == '=') {
    EXPECT_EQ(got.err, err.substr(1)) << c;
  } else {
    EXPECT_NE(lower(got.err).find(lower(err)), std::string::npos) << c << "\nstderr: " << got.err;
  }
}
INSTANTIATE_TEST_SUITE_P(Table, Cli,
                         ::testing::ValuesIn(velmora::testing::loadCases(VELMORA_CASES_DIR "/cli.cases")),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return velmora::testing::caseName(info.param);
                         });

}  // namespace
