// How the CLI's tests start velmora-cli, and what they get back: one file
// for each system (launch_posix.cpp, launch_windows.cpp).
#pragma once

#include <string>
#include <vector>

namespace velmora::testing {

struct Outcome {
  int exitCode = -1;
  std::string out, err;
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

// Runs the program as `launch` says, and collects its exit code and outputs.
Outcome run(const Launch& launch);

// Why `launch` cannot be made on this system, or nothing when it can.
std::string notMadeHere(const Launch& launch);

}  // namespace velmora::testing
