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
  app.add_option("radicand", radicand, "The radicand; read from standard input when not given");
  app.set_version_flag("--version", std::string("velmora-cli ") + VELMORA_VERSION);
  try {
    app.parse(argc, argv);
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
  if (showState) {
    write("result " + state.display + "\nroot " + state.rootDigits.text() + "\nremainder " +
          state.remainder.text() + "\nfraction-digits " + std::to_string(state.fractionDigits) + "\n");
  } else {
    write(state.display + "\n");
  }
  return 0;
}
