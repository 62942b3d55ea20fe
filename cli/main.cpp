// velmora-cli: the cube root of a decimal number, digit by digit, for scripts
// and measurement. Prints the result exactly as the window shows it.
#include <CLI/CLI.hpp>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/progress_line.h"
#include "engine/extraction.h"
#include "engine/memory.h"
#include "engine/radicand.h"
#include "engine/working.h"
#include "engine/working_text.h"

namespace {

// Refused radicand, exhausted memory, unreadable input, lost output.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int) { interrupted.store(true, std::memory_order_relaxed); }

// The precision: decimal digits only (no sign, no octal or hexadecimal
// prefix), at most 2147483647.
std::optional<std::int32_t> readPrecision(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return {};
  std::int64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || value > std::numeric_limits<std::int32_t>::max()) return {};
  return static_cast<std::int32_t>(value);
}

int fail(std::string_view why) {
  std::fprintf(stderr, "velmora-cli: %.*s\n", static_cast<int>(why.size()), why.data());
  return kExitFailed;
}

// The radicand from standard input, its trailing line breaks removed; an empty
// input is the empty radicand. Nothing, with `error` set to the errno, when the
// input cannot be read.
std::optional<std::string> readStandardInput(int& error) {
  std::string text;
  char block[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, stdin);
    if (std::ferror(stdin)) {
      error = errno;
      return std::nullopt;
    }
    text.append(block, got);
    if (got < sizeof block) break;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The number of steps of --steps: decimal digits only, 1 to kMaxSteps. A
// working of more steps is no longer read; the result has no such bound.
constexpr std::uint64_t kMaxSteps = 100;
std::optional<std::uint64_t> readSteps(const std::string& text) {
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return {};
  const std::uint64_t value = std::stoull(text);
  if (value < 1 || value > kMaxSteps) return {};
  return value;
}

// The errno of the first output that was lost; 0 while everything written
// has gone through.
int outputError = 0;

void write(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && outputError == 0)
    outputError = errno;
}

// Pushes out what standard output still buffers. False when any output,
// help and version texts included, did not reach its file.
bool flushStandardOutput() {
  if (std::fflush(stdout) != 0 && outputError == 0) outputError = errno;
  if (std::ferror(stdout) && outputError == 0) outputError = EIO;
  return outputError == 0;
}

// CLI11 takes "-,5" for an unknown option. A lone argument that the engine
// reads as a number with a minus sign ("-8", "-,5", "-0,5") is the radicand:
// it moves behind a "--", where nothing is an option. The value that follows
// an option taking one ("-p -1", "--steps -1") stays where it is.
std::vector<const char*> negativeRadicandLast(const CLI::App& app, int argc, char** argv) {
  std::vector<const char*> options;
  std::vector<const char*> radicands;
  std::vector<const char*> positionals;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      positionals.assign(argv + i + 1, argv + argc);
      break;
    }
    const bool dash = arg.size() > 1 && arg[0] == '-';
    if (const CLI::Option* option = dash ? app.get_option_no_throw(arg) : nullptr;
        option != nullptr && option->get_items_expected_max() > 0 && i + 1 < argc) {
      options.push_back(argv[i]);
      options.push_back(argv[++i]);
      continue;
    }
    bool negativeNumber = false;
    if (dash) {
      const auto read = velmora::engine::normalise(arg, 0);
      const auto* refused = std::get_if<velmora::engine::RefusedRadicand>(&read);
      negativeNumber = refused == nullptr || refused->error != velmora::engine::Error::NotANumber;
    }
    (negativeNumber ? radicands : options).push_back(argv[i]);
  }
  std::vector<const char*> args{argv[0]};
  if (radicands.empty()) {
    args.assign(argv, argv + argc);
    return args;
  }
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("--");
  args.insert(args.end(), radicands.begin(), radicands.end());
  args.insert(args.end(), positionals.begin(), positionals.end());
  return args;
}

int cubeRoot(int argc, char** argv) {
  CLI::App app{"Cube root of a non-negative decimal number, digit by digit, truncated.",
               "velmora-cli"};
  std::string precisionText = "10";
  bool showState = false;
  std::string radicand;
  app.add_option("-p,--precision", precisionText, "Digits after the comma (default 10)")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return readPrecision(text) ? std::string()
                                       : "the precision must be a whole number from 0 to 2147483647";
          },
          "DIGITS"));
  app.add_flag("--state", showState,
               "Print the root state: result, root digits, remainder, fraction digits");
  std::string stepsText;
  app.add_option("--steps", stepsText,
                 "Print the working of the first N steps (1 to 100, default 20), ending with the result")
      ->expected(0, 1)
      ->default_str(std::to_string(velmora::engine::kDefaultWorkingSteps))  // --steps alone
      ->check(CLI::Validator(
          [](const std::string& text) {
            return readSteps(text) ? std::string() : "the steps must be a whole number from 1 to 100";
          },
          "N"));
  app.add_option("radicand", radicand, "The radicand; read from standard input when not given");
  app.set_version_flag("--version", std::string("velmora-cli ") + VELMORA_VERSION);
  app.footer("A radicand with a minus sign may also follow --, as in: velmora-cli -- -8");
  try {
    const std::vector<const char*> args = negativeRadicandLast(app, argc, argv);
    app.parse(static_cast<int>(args.size()), args.data());
    // CLI11 passes an empty value by its validator; "--steps ''" is no number.
    if (app.count("--steps") != 0 && !readSteps(stepsText))
      throw CLI::ValidationError("--steps", "the steps must be a whole number from 1 to 100");
  } catch (const CLI::CallForHelp&) {
    // Through write(), so that a lost help text is noticed as any output is.
    write(app.help());
    return 0;
  } catch (const CLI::CallForVersion& e) {
    write(std::string(e.what()) + "\n");
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << "velmora-cli: " << e.what() << '\n' << app.help();
    return kExitUsage;
  }
  if (app.count("radicand") == 0) {
    int error = 0;
    std::optional<std::string> input = readStandardInput(error);
    if (!input) return fail(std::string("read error: ") + std::strerror(error));
    radicand = std::move(*input);
  }

  std::signal(SIGINT, onInterrupt);
  velmora::engine::RunResult result;
  {
    velmora::cli::ProgressLine line(stderr);
    velmora::engine::RunControl control;
    control.cancel = &interrupted;
    control.progress = [&line](const velmora::engine::Progress& p) { line.update(p); };
    result = velmora::engine::extract(radicand, *readPrecision(precisionText), control);
  }

  // Writing the result out is no run to stop between digits: from here on,
  // Ctrl+C ends the program at once, as it does any other.
  std::signal(SIGINT, SIG_DFL);
  if (interrupted.load()) result.status = velmora::engine::RunResult::Status::Cancelled;
  switch (result.status) {
    case velmora::engine::RunResult::Status::Cancelled:
      std::fputs("velmora-cli: interrupted\n", stderr);
      return kExitInterrupted;
    case velmora::engine::RunResult::Status::Failed:
      return fail(velmora::engine::errorText(result.error));
    case velmora::engine::RunResult::Status::Done:
      break;
  }
  const auto& state = result.state;
  if (app.count("--steps") != 0) {
    // The radicand has passed the run, so the working takes it too.
    const auto working =
        velmora::engine::working(radicand, *readPrecision(precisionText), *readSteps(stepsText));
    write(velmora::engine::workingText(std::get<velmora::engine::Working>(working),
                                       velmora::engine::englishWorkingWords(), state.display));
  }
  if (showState) {
    write("result " + state.display + "\nroot " + state.rootDigits.text() + "\nremainder " +
          state.remainder.text() + "\nfraction-digits " + std::to_string(state.fractionDigits) + "\n");
  } else if (app.count("--steps") == 0) {
    write(state.display + "\n");
  }
  return 0;
}
}  // namespace

// GMP could not have memory even past the run's reservation: it cannot go
// on, so neither can the program, but it says why as it does for any other
// exhausted memory.
extern "C" void onOutOfMemory() {
  static const char text[] = "velmora-cli: Out of memory.\n";
  [[maybe_unused]] const auto written = ::write(2, text, sizeof text - 1);
  ::_exit(kExitFailed);
}

int main(int argc, char** argv) {
  velmora::engine::setOutOfMemoryHandler(onOutOfMemory);
  int exitCode = kExitFailed;
  try {
    exitCode = cubeRoot(argc, argv);
  } catch (const std::bad_alloc&) {
    // Wherever memory ran out, reading the input included: said as the
    // engine says it.
    return fail(velmora::engine::errorText(velmora::engine::Error::OutOfMemory));
  } catch (const velmora::engine::ResultCheckFailed& failed) {
    // The remainder of --state, worked out as it is printed, failed its check.
    return fail(failed.what());
  }
  if (!flushStandardOutput())
    return fail(std::string("write error: ") + std::strerror(outputError));
  return exitCode;
}
