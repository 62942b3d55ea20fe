#include "cli/command_line.h"

#include <exception>

namespace {

// CLI11 makes objects of its own as the program starts, before main; a
// process given too little memory to make them would end in std::terminate
// and an abort. Until main takes over, the program ends as it does for any
// other exhausted memory, by the same handler, with no line being answered
// yet. This object comes first in the file, so it is made before those of
// the header below.
[[maybe_unused]] const std::terminate_handler startHandler = std::set_terminate(onOutOfMemory);

}  // namespace

#include <CLI/CLI.hpp>

#include <charconv>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/radicand.h"

namespace velmora::cli {
namespace {

// The precision: decimal digits only (no sign, no octal or hexadecimal
// prefix), at most 2147483647.
std::optional<std::int32_t> readPrecision(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return {};
  std::int64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || value > std::numeric_limits<std::int32_t>::max()) return {};
  return static_cast<std::int32_t>(value);
}

// The number of steps of --steps: decimal digits only, 1 to kMaxSteps. A
// working of more steps is no longer read; the result has no such bound.
constexpr std::uint64_t kMaxSteps = 100;
constexpr std::uint64_t kDefaultSteps = 20;
std::optional<std::uint64_t> readSteps(const std::string& text) {
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return {};
  const std::uint64_t value = std::stoull(text);
  if (value < 1 || value > kMaxSteps) return {};
  return value;
}

bool isNegativeNumber(const std::string& arg) {
  const auto read = engine::normalise(arg, 0);
  const auto* refused = std::get_if<engine::RefusedRadicand>(&read);
  return refused == nullptr || refused->error != engine::Error::NotANumber;
}

std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

// The arguments for CLI11, and the radicands it must not see: CLI11 takes
// "-,5" for an unknown option, and loses its way in a "--" that follows an
// option with an optional value. A lone argument that the engine reads as a
// number with a minus sign ("-8", "-,5", "-0,5") is a radicand, and so is
// everything after "--". The value that follows an option taking one
// ("-p -1", "--steps -1") stays with it.
struct Arguments {
  std::vector<const char*> forParser;
  std::vector<std::string> radicands;
};

Arguments setRadicandsApart(const CLI::App& app, int argc, const char* const* argv) {
  Arguments split;
  split.forParser.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      split.radicands.insert(split.radicands.end(), argv + i + 1, argv + argc);
      break;
    }
    const bool dash = arg.size() > 1 && arg[0] == '-';
    if (const CLI::Option* option = dash ? app.get_option_no_throw(arg) : nullptr;
        option != nullptr && option->get_items_expected_max() > 0 && i + 1 < argc) {
      split.forParser.push_back(argv[i]);
      split.forParser.push_back(argv[++i]);
      continue;
    }
    if (dash && isNegativeNumber(arg))
      split.radicands.push_back(arg);
    else
      split.forParser.push_back(argv[i]);
  }
  return split;
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv) {
  CLI::App app{"", "velmora-cli"};
  app.allow_extras();
  std::string precisionText;
  std::string stepsText;
  // Flags keep what follows an "=", to refuse it: "--state=no" is no --state.
  std::vector<std::string> stateValues, pointValues;
  std::string radicand;
  // As in most programs, an option given twice takes its last value.
  app.add_option("-p,--precision", precisionText)
      ->expected(0, 1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_flag("--state", stateValues);
  app.add_option("--steps", stepsText)
      ->expected(0, 1)
      ->default_str(std::to_string(kDefaultSteps))  // --steps alone
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_flag("--point", pointValues);
  app.add_option("radicand", radicand);
  app.set_version_flag("--version", std::string("velmora-cli ") + VELMORA_VERSION);

  Arguments args;
  try {
    args = setRadicandsApart(app, argc, argv);
    app.parse(static_cast<int>(args.forParser.size()), args.forParser.data());
  } catch (const CLI::CallForHelp&) {
    return Answer{helpText()};
  } catch (const CLI::CallForVersion& e) {
    return Answer{std::string(e.what()) + "\n"};
  } catch (const CLI::ParseError&) {
    // Options take any text, checked below, and what CLI11 does not know
    // is left over for below: no known command line ends here, but should
    // CLI11 refuse one, it is said in the program's words.
    return UsageError{"cannot read the options"};
  }
  // What CLI11 left over is an unknown option or a second radicand.
  std::vector<std::string> radicands;
  if (app.count("radicand") != 0) radicands.push_back(radicand);
  for (const std::string& arg : app.remaining()) {
    if (arg.size() > 1 && arg[0] == '-')
      return UsageError{"unknown option " + inQuotes(arg.substr(0, arg.find('=')))};
    radicands.push_back(arg);
  }
  radicands.insert(radicands.end(), args.radicands.begin(), args.radicands.end());
  if (radicands.size() > 1)
    return UsageError{"more than one radicand (" + inQuotes(radicands[1]) +
                      "); give several on standard input, one a line"};

  Options options;
  for (const auto& [name, values] : {std::pair{"--state", &stateValues}, {"--point", &pointValues}})
    for (const std::string& value : *values)
      if (value != "true") return UsageError{"option " + inQuotes(name) + " takes no value"};
  options.state = !stateValues.empty();
  options.point = !pointValues.empty();
  if (app.count("--precision") != 0) {
    if (precisionText.empty())
      return UsageError{"option '--precision' needs a value N, a whole number from 0 to 2147483647"};
    const auto precision = readPrecision(precisionText);
    if (!precision)
      return UsageError{"invalid precision " + inQuotes(precisionText) +
                        ": N must be a whole number from 0 to 2147483647"};
    options.precision = *precision;
  }
  if (app.count("--steps") != 0) {
    options.steps = readSteps(stepsText);
    if (!options.steps)
      return UsageError{"invalid number of steps " + inQuotes(stepsText) +
                        ": N must be a whole number from 1 to 100"};
  }
  if (!radicands.empty()) options.radicand = radicands.front();
  return options;
}

std::string helpText() {
  return R"(Usage: velmora-cli [OPTION]... [RADICAND]
The cube root of a non-negative decimal number, digit by digit: exact and
truncated, never rounded. With no RADICAND, reads radicands from standard
input, one a line, and prints one result a line, as bc does.

  -p, --precision N  N digits after the comma, at least (default 10;
                       0 to 2147483647)
      --state        print the root state: result, root digits, remainder
                       and digits after the comma, one a line
      --steps [N]    print the working of the first N steps (1 to 100; 20
                       when N is left out), then the result; give the
                       radicand first when N is left out: velmora-cli 2 --steps
      --point        write a point before the digits after the comma, for
                       awk, bc and spreadsheets, in place of the comma
  -h, --help         print this help and exit
      --version      print the version and exit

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
