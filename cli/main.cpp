// velmora-cli: the cube root of a decimal number, digit by digit, for scripts
// and measurement. Prints the result exactly as the window shows it.
#include <CLI/CLI.hpp>

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include "cli/progress_line.h"
#include "engine/extraction.h"
#include "engine/working.h"
#include "engine/working_text.h"

namespace {

constexpr int kExitRefused = 1;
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

std::string readStandardInput() {
  std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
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

void write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

int main(int argc, char** argv) {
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
  try {
    app.parse(argc, argv);
    // CLI11 passes an empty value by its validator; "--steps ''" is no number.
    if (app.count("--steps") != 0 && !readSteps(stepsText))
      throw CLI::ValidationError("--steps", "the steps must be a whole number from 1 to 100");
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "velmora-cli: " << e.what() << '\n' << app.help();
    return kExitUsage;
  }
  if (app.count("radicand") == 0) radicand = readStandardInput();

  std::signal(SIGINT, onInterrupt);
  velmora::engine::RunResult result;
  {
    velmora::cli::ProgressLine line(stderr);
    velmora::engine::RunControl control;
    control.cancel = &interrupted;
    control.progress = [&line](const velmora::engine::Progress& p) { line.update(p); };
    result = velmora::engine::extract(radicand, *readPrecision(precisionText), control);
  }

  switch (result.status) {
    case velmora::engine::RunResult::Status::Cancelled:
      std::fputs("velmora-cli: interrupted\n", stderr);
      return kExitInterrupted;
    case velmora::engine::RunResult::Status::Failed:
      std::fprintf(stderr, "velmora-cli: %s\n", result.error.c_str());
      return kExitRefused;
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
