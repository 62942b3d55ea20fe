// The command line of velmora-cli: what it asks for, or why it cannot be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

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

// Reads the arguments of main() as GNU programs read theirs (getopt_long:
// "-p3", "--prec=3", options and the radicand in any order, "--" ends the
// options). An argument that reads as a number with a minus sign ("-8",
// "-,5") is the radicand, not an option; "-" is standard input.
CommandLine readCommandLine(int argc, const char* const* argv);

// The summary of --help.
std::string helpText();

// What --version prints: the program, its package and version, then the
// copyright and licence lines, as GNU programs print them.
std::string versionText();

}  // namespace velmora::cli
