// velmora-cli through the real binary, against the table cli.cases.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/case_table.h"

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

// How one case starts the program: its arguments, where its standard input
// and output lead, and the memory it may take.
struct Launch {
  std::vector<std::string> args;
  std::string input;       // the text on standard input, unless inputPath says otherwise
  std::string inputPath;   // a file (or directory) opened as standard input
  bool inputClosed = false;
  std::string outputPath;  // a file standard output writes to, instead of the capture
  bool outputClosed = false;
  bool outputReaderGone = false;  // standard output is a pipe whose reader has closed it
  std::string memoryLimitKb;  // given: run under a shell's `ulimit -v`
  // Ctrl+C: SIGINT once the first output has come, with standard input a pipe
  // that holds `input` and stays open (the program waits for its next line)...
  bool interruptAfterOutput = false;
  // ... or that many milliseconds after the start, in the middle of a run.
  int interruptAfterMs = -1;
};

// A pipe whose ends are not inherited by the program unless placed on one
// of its standard descriptors.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    read = ends[0];
    write = ends[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (read >= 0) close(read);
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
};

// Waits until `path` holds something, for at most ten seconds.
void awaitOutput(const std::string& path) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  struct stat info {};
  while (stat(path.c_str(), &info) == 0 && info.st_size == 0 &&
         std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Runs the program as `launch` says, and collects its exit code and outputs.
Outcome run(const Launch& launch) {
  // A write to a program that has already ended must not end the test; the
  // program inherits the ignored SIGPIPE, as it would from such a parent.
  signal(SIGPIPE, SIG_IGN);
  const TempFile in(launch.input), out, err;
  Pipe inputPipe, outputPipe;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string& inputPath = launch.inputPath.empty() ? in.path() : launch.inputPath;
  if (launch.interruptAfterOutput)
    posix_spawn_file_actions_adddup2(&actions, inputPipe.read, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
  const std::string& outputPath = launch.outputPath.empty() ? out.path() : launch.outputPath;
  if (launch.outputReaderGone) {
    outputPipe.closeRead();
    posix_spawn_file_actions_adddup2(&actions, outputPipe.write, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_TRUNC, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);
  if (launch.inputClosed) posix_spawn_file_actions_addclose(&actions, 0);
  if (launch.outputClosed) posix_spawn_file_actions_addclose(&actions, 1);

  std::vector<std::string> command;
  if (!launch.memoryLimitKb.empty())
    command = {"/bin/sh", "-c", "ulimit -v " + launch.memoryLimitKb + " && exec \"$0\" \"$@\""};
  command.push_back(VELMORA_CLI);
  command.insert(command.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (std::string& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);

  Outcome outcome;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error(std::string("cannot start ") + argv[0]);
  inputPipe.closeRead();
  outputPipe.closeWrite();
  if (launch.interruptAfterOutput) {
    if (write(inputPipe.write, launch.input.data(), launch.input.size()) !=
        static_cast<ssize_t>(launch.input.size()))
      throw std::runtime_error("cannot write the input");
    awaitOutput(out.path());
    kill(pid, SIGINT);
  } else if (launch.interruptAfterMs >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(launch.interruptAfterMs));
    kill(pid, SIGINT);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = out.read();
  outcome.err = err.read();
  return outcome;
}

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
  const Outcome got = run(launchOf(c));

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
