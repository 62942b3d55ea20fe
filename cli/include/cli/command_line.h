// The command line of velmora-cli: what it asks for, or why it cannot be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

// Says on standard error that memory ran out, for the line of standard input
// being answered if there is one ("velmora-cli: line 3: Out of memory."), and
// ends the program with status 1. Defined with main(); the command line's
// objects have it for std::terminate while the program starts.
extern "C" void onOutOfMemory();

namespace velmora::cli {

struct Options {
  std::int32_t precision = 10;         // digits after the comma, at least
  bool state = false;                  // --state: the root state after the result
  std::optional<std::uint64_t> steps;  // --steps: the working of that many steps
  bool point = false;                  // --point: "." before the fraction, not ","
  std::optional<std::string> radicand; // none: one radicand a line of standard input
};

// --help and --version: the text to print on standard output, then exit 0.
struct Answer {
  std::string text;
};

// A command line that cannot be read: one sentence without the program's name
// or a full stop, as in "unknown option '--bogus'".
struct UsageError {
  std::string message;
};

using CommandLine = std::variant<Options, Answer, UsageError>;

// Reads the arguments of main(). A lone argument that reads as a number with
// a minus sign ("-8", "-,5") is the radicand, not an option.
CommandLine readCommandLine(int argc, const char* const* argv);

// The summary of --help.
std::string helpText();

}  // namespace velmora::cli
