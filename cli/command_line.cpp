#include "cli/command_line.h"

#include <getopt.h>

#include <cctype>
#include <charconv>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/radicand.h"
#include "program_version.h"

namespace velmora::cli {
namespace {

// What getopt_long returns for the options without a letter.
enum LongOnly : int { kState = 256, kSteps, kPoint };

// Long options may be shortened to any prefix that names one of them alone
// (--prec, --sta), as in every GNU program.
constexpr option kOptions[] = {
    {"precision", required_argument, nullptr, 'p'},
    {"state", no_argument, nullptr, kState},
    // Its N only after "=": "--steps 5" is the option and the radicand 5.
    {"steps", optional_argument, nullptr, kSteps},
    {"point", no_argument, nullptr, kPoint},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};
// "+": getopt_long stops at a radicand instead of moving it, and the loop
// below takes it, so that it can tell a radicand with a minus sign from an
// option. ":": a missing value comes back as ':', unknown options as '?'.
constexpr char kShortOptions[] = "+:p:hv";

std::string inQuotes(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text).push_back('\'');
  return quoted;
}

std::string longName(int code) {
  for (const option& o : kOptions)
    if (o.name != nullptr && o.val == code) return std::string("--") + o.name;
  return {};
}

// The precision: decimal digits only (no sign, no octal or hexadecimal
// prefix), at most 2147483647.
std::optional<std::int32_t> readPrecision(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return {};
  std::int64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || value > std::numeric_limits<std::int32_t>::max()) return {};
  return static_cast<std::int32_t>(value);
}

// The number of steps of --steps: decimal digits only, 1 to kMaxSteps. A
// working of more steps is no longer read; the result has no such bound.
constexpr std::uint64_t kMaxSteps = 100;
constexpr std::uint64_t kDefaultSteps = 20;
std::optional<std::uint64_t> readSteps(std::string_view text) {
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return {};
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < 1 || value > kMaxSteps) return {};
  return value;
}

// "-8", "-,5", "-0": what the engine reads as a number with a minus sign is
// a radicand, where getopt_long would see the options 8, ',' and 5.
bool isNegativeNumber(std::string_view arg) {
  const auto read = engine::normalise(arg, 0);
  const auto* refused = std::get_if<engine::RefusedRadicand>(&read);
  return refused == nullptr || refused->error != engine::Error::NotANumber;
}

// Why getopt_long refused `element` (the whole argument; `code` its optopt).
std::string refusal(std::string_view element, int code) {
  if (!element.starts_with("--")) {
    const bool plain = code > ' ' && code < 0x7f;
    return "unknown option " + inQuotes(plain ? std::string{'-', static_cast<char>(code)} : element);
  }
  const std::string_view name = element.substr(2, element.find('=') - 2);
  // A known option with a value after "=" that it does not take.
  if (code != 0) return "option " + inQuotes(longName(code)) + " takes no value";
  std::vector<std::string> candidates;
  for (const option& o : kOptions)
    if (o.name != nullptr && !name.empty() && std::string_view(o.name).starts_with(name))
      candidates.push_back(inQuotes(std::string("--") + o.name));
  if (candidates.size() < 2)
    return "unknown option " + inQuotes(name.empty() ? element : element.substr(0, element.find('=')));
  std::string text = "option " + inQuotes(element.substr(0, element.find('='))) +
                     " is ambiguous; possibilities:";
  for (const std::string& candidate : candidates) text += " " + candidate;
  return text;
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv) {
  Options options;
  std::vector<std::string> radicands;
  // getopt_long keeps its place in globals; 0 starts it afresh. In "+" mode
  // it never reorders argv, which it is handed as writable only by its type.
  char* const* args = const_cast<char* const*>(argv);
  optind = 0;
  opterr = 0;
  const auto position = [] { return optind == 0 ? 1 : optind; };
  // Whether getopt_long is between arguments rather than inside a group of
  // letters such as "-hp3".
  bool betweenArguments = true;
  for (;;) {
    const int at = position();
    if (betweenArguments) {
      if (at >= argc) break;
      const std::string_view arg = argv[at];
      if (arg == "--") {
        radicands.insert(radicands.end(), argv + at + 1, argv + argc);
        break;
      }
      // As in coreutils, a radicand may come before, between or after the
      // options; "-" is standard input.
      if (arg.size() < 2 || arg[0] != '-' || isNegativeNumber(arg)) {
        radicands.emplace_back(arg);
        optind = at + 1;
        continue;
      }
    }
    const int code = getopt_long(argc, args, kShortOptions, kOptions, nullptr);
    if (code == -1) break;
    betweenArguments = optind != at;
    switch (code) {
      case 'p': {
        const std::string_view text = optarg;
        if (text.empty())
          return UsageError{"option '--precision' needs a value N, a whole number from 0 to 2147483647"};
        const auto precision = readPrecision(text);
        if (!precision)
          return UsageError{"invalid precision " + inQuotes(text) +
                            ": N must be a whole number from 0 to 2147483647"};
        options.precision = *precision;  // given twice, the last one counts
        break;
      }
      case kSteps: {
        if (optarg == nullptr) {
          options.steps = kDefaultSteps;
          break;
        }
        options.steps = readSteps(optarg);
        if (!options.steps)
          return UsageError{"invalid number of steps " + inQuotes(optarg) +
                            ": N must be a whole number from 1 to 100"};
        break;
      }
      case kState:
        options.state = true;
        break;
      case kPoint:
        options.point = true;
        break;
      // As in coreutils, the help and the version answer at once, whatever follows.
      case 'h':
        return Answer{helpText()};
      case 'v':
        return Answer{versionText()};
      case ':':  // the precision is the one option whose value may not be left out
        // MinGW-w64's getopt_long, the BSD one, says ':' also for a value
        // given to an option that takes none, where glibc's says '?'.
        if (const std::string_view element = argv[at];
            element.starts_with("--") && element.find('=') != std::string_view::npos)
          return UsageError{refusal(element, optopt)};
        return UsageError{"option '--precision' needs a value N, a whole number from 0 to 2147483647"};
      default:
        return UsageError{refusal(argv[at], optopt)};
    }
  }
  if (radicands.size() > 1)
    return UsageError{"more than one radicand (" + inQuotes(radicands[1]) +
                      "); give several on standard input, one a line"};
  if (!radicands.empty() && radicands.front() != "-") options.radicand = radicands.front();
  return options;
}

std::string versionText() {
  return "velmora-cli (velmora) " VELMORA_VERSION "\n" VELMORA_LICENCE_LINES;
}

std::string helpText() {
  return R"(Usage: velmora-cli [OPTION]... [RADICAND]
The cube root of a non-negative decimal number, digit by digit: exact and
truncated, never rounded. With no RADICAND, or when RADICAND is -, reads
radicands from standard input, one a line, and prints one result a line, as
bc does.

  -p, --precision=N  N digits after the comma, at least (default 10;
                       0 to 2147483647)
      --state        print the root state: result, root digits, remainder
                       and digits after the comma, one a line
      --steps[=N]    print the working of the first N steps (1 to 100; 20
                       when N is left out), then the result
      --point        write a point before the digits after the comma, for
                       awk, bc and spreadsheets, in place of the comma
  -h, --help         print this help and exit
  -v, --version      print the version and exit

Options and the radicand come in any order; a long option may be shortened
to any beginning that names it alone (--prec 5).

A radicand is digits with at most one separator: ',', '.' or 'ю'. Blanks
around it do not count, and an empty line is 0. A radicand with a minus sign
may stand alone (velmora-cli -,5) or follow --, as in: velmora-cli -- -8

Worth knowing:
  - The precision is a minimum: each three digits after the radicand's
    separator give the root one digit after the comma, so -p 1 0,123456
    prints 0,49.
  - The root of 0 is 0, whatever the precision: -p 3 0 prints 0.
  - A refused line of standard input is named on standard error
    (velmora-cli: line 3: ...), and the other lines are still answered.
  - With --state or --steps, a blank line separates the radicands' blocks.
  - No input at all is no radicand: an error, where an empty line is 0.

Exit status:
  0    every result printed
  1    a radicand refused, memory exhausted, standard input unreadable or
       output lost; the reason on standard error
  2    usage error
  130  interrupted (Ctrl+C)
  141  the output's reader went away, as in: velmora-cli < list | head -1
)";
}

}  // namespace velmora::cli
