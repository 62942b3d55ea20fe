/*
 * Starts velmora-cli with posix_spawn, pointing its standard input, output and error at temporary
 * files or pipes as a Launch describes, sends SIGINT when the case asks, then waits and returns
 * the exit status and the captured text. TempFile holds the input text and captures both outputs;
 * Pipe gives an input that stays open or an output with no reader; awaitOutput holds back the
 * interrupt until output appears. The temporaries outlive the program, so they are read only after
 * waitpid.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/launch.h"

// Handed to posix_spawn so the program runs with the test's own environment.
extern char** environ;

namespace velmora::testing {
namespace {

// A file in the temporary directory that removes itself.
class TempFile {
 public:
  explicit TempFile(const std::string& content = {}) {
    // mkstemp rewrites the six trailing X's in place, so the name must be a writable array ending
    // in them.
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

// A pipe whose ends are not inherited by the program unless placed on one
// of its standard descriptors.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int ends[2];
    // Both ends close on exec; a dup2 onto descriptor 0 or 1 makes a copy without the flag, so
    // only that end reaches the program.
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
  // The loop also ends when stat fails; in every case the caller sends its interrupt afterwards.
  while (stat(path.c_str(), &info) == 0 && info.st_size == 0 &&
         std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

Outcome run(const Launch& launch) {
  // A write to a program that has already ended must not end the test; the
  // program inherits the ignored SIGPIPE, as it would from such a parent.
  signal(SIGPIPE, SIG_IGN);
  // in always holds launch.input, even when inputPath or a pipe replaces it; out and err are
  // always made.
  const TempFile in(launch.input), out, err;
  Pipe inputPipe, outputPipe;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string& inputPath = launch.inputPath.empty() ? in.path() : launch.inputPath;
  // The pipe gives the program its text but no end of file while the write end stays open here.
  if (launch.interruptAfterOutput)
    posix_spawn_file_actions_adddup2(&actions, inputPipe.read, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
  const std::string& outputPath = launch.outputPath.empty() ? out.path() : launch.outputPath;
  if (launch.outputReaderGone) {
    // Closed before the start, so the program's first write to standard output fails with EPIPE
    // under the inherited ignored SIGPIPE.
    outputPipe.closeRead();
    posix_spawn_file_actions_adddup2(&actions, outputPipe.write, 1);
  } else {
    // No O_CREAT: a given outputPath must already exist, such as /dev/full.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_TRUNC, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);
  // File actions run in order, so these closes undo the opens added above.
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
  // posix_spawn does not search PATH, so argv[0] must be a full path.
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
  // A death by signal reads as a shell reports it: SIGINT (2) gives 130, SIGPIPE (13) gives 141.
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = out.read();
  outcome.err = err.read();
  return outcome;
}

// Every launch can be made on a POSIX system.
std::string notMadeHere(const Launch&) { return {}; }

}  // namespace velmora::testing
