// velmora-cli through the real binary, against the table cli.cases.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "arith/case_table.h"

extern char** environ;

namespace {

using velmora::testing::Case;

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

// A file in the temporary directory that removes itself.
class TempFile {
 public:
  explicit TempFile(const std::string& content = {}) {
    char name[] = "/tmp/velmora-cli-test-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    path_ = name;
    if (!content.empty() && write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
      throw std::runtime_error("write failed");
    close(fd);
  }
  ~TempFile() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }
  std::string read() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::string path_;
};

// Runs the program with `args`, `input` on its standard input, and collects
// its exit code and both outputs.
Outcome run(const std::vector<std::string>& args, const std::string& input) {
  const TempFile in(input), out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.path().c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.path().c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);

  std::vector<std::string> command{VELMORA_CLI};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);

  Outcome outcome;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, VELMORA_CLI, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " VELMORA_CLI);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = out.read();
  outcome.err = err.read();
  return outcome;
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
  std::vector<std::string> args;
  std::string input;
  for (std::size_t i = 0; i < c.operands.size(); ++i) {
    if (c.operands[i] == "<") {
      ASSERT_EQ(i + 2, c.operands.size()) << c << ": standard input comes last";
      input = c.operands[i + 1];
      break;
    }
    args.push_back(c.operands[i]);
  }
  const Outcome got = run(args, input);

  EXPECT_EQ(got.exitCode, std::stoi(c.results[0])) << c << "\nstdout: " << got.out << "\nstderr: " << got.err;
  const std::string out = withVersion(c.results[1]);
  if (out.starts_with("file:")) {
    EXPECT_EQ(got.out, fileBesideTable(out.substr(5))) << c;
  } else if (!out.empty() && out[0] == '~') {
    EXPECT_NE(got.out.find(out.substr(1)), std::string::npos) << c << "\nstdout: " << got.out;
  } else {
    EXPECT_EQ(got.out, out) << c;
  }
  const std::string& err = c.results[2];
  if (err.empty()) {
    EXPECT_EQ(got.err, "") << c;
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
