// velmora-cli: the cube root of a decimal number, digit by digit, for scripts
// and measurement. Prints the result exactly as the window shows it, or with
// a point for the programs that read one.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <variant>

#include "cli/command_line.h"
#include "cli/platform.h"
#include "cli/progress_line.h"
#include "cli/radicand_lines.h"
#include "engine/errors.h"
#include "engine/extraction.h"
#include "engine/memory.h"
#include "engine/radicand.h"
#include "engine/working.h"
#include "engine/working_text.h"

namespace {

using velmora::cli::Options;

// Refused radicand, exhausted memory, unreadable input, lost output.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// Ctrl+C ends the program at once, wherever it is: in a multiplication of
// hundreds of megabytes, in the middle of writing a long result, or waiting
// for a line on the terminal. Nothing is kept that an interrupted run could
// leave half done, so no run needs to be asked to stop.
constexpr char kInterrupted[] = "velmora-cli: interrupted\n";
// The status that shells give a program ended by SIGPIPE: a reader of the
// output that went away.
constexpr int kExitReaderGone = 141;

constexpr std::string_view kOutOfMemory =
    velmora::engine::errorText(velmora::engine::Error::OutOfMemory);

// The line of standard input whose radicand is being answered ("line 3: "),
// or nothing; kept where the memory handler below can read it.
char currentWhere[32] = "";

}  // namespace

// GMP could not have memory even past the run's reservation: it cannot go
// on, so neither can the program, but it says why (and for which line) as
// it does for any other exhausted memory. The answers before it are out.
extern "C" void onOutOfMemory() {
  static constexpr char kPrefix[] = "velmora-cli: ";
  static constexpr char kMessage[] = "Out of memory.\n";
  ssize_t written = write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
  written = write(STDERR_FILENO, currentWhere, std::strlen(currentWhere));
  written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)written;
  _exit(kExitFailed);
}

namespace {

void complain(std::string_view why) {
  std::fprintf(stderr, "velmora-cli: %.*s\n", static_cast<int>(why.size()), why.data());
}

// The errno of the first output that was lost; 0 while everything written
// has gone through.
int outputError = 0;

void write(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && outputError == 0) {
    outputError = errno;
    velmora::cli::platform::outputLost(outputError, kExitReaderGone);
  }
}

// Pushes out what standard output still buffers. False when any output,
// help and version texts included, did not reach its file.
bool flushStandardOutput() {
  if (std::fflush(stdout) != 0 && outputError == 0) {
    outputError = errno;
    velmora::cli::platform::outputLost(outputError, kExitReaderGone);
  }
  if (std::ferror(stdout) && outputError == 0) outputError = EIO;
  return outputError == 0;
}

// Prints what the options ask for about one radicand: its result, or its
// block of working and state, a blank line before every block but the first.
// False, with the reason on standard error after `where`, when the radicand
// was refused or its run failed.
bool answer(std::string_view radicand, const Options& options, std::string_view where,
            bool& blockWritten) {
  namespace engine = velmora::engine;
  // A plain result into a file or a pipe goes out as its digits are settled
  // and checked, with no second copy of them held: a billion digits need a
  // gigabyte less. On a terminal it comes whole, after the progress line.
  const bool streamed = !options.state && !options.steps && isatty(STDOUT_FILENO) == 0;
  engine::RunResult result;
  {
    velmora::cli::ProgressLine line(stderr);
    engine::RunControl control;
    control.progress = [&line](const engine::Progress& p) { line.update(p); };
    if (streamed) {
      control.resultOut = [&options](std::string_view piece) {
        if (options.point && piece.find(',') != std::string_view::npos) {
          std::string pointed(piece);
          std::replace(pointed.begin(), pointed.end(), ',', '.');
          write(pointed);
        } else {
          write(piece);
        }
      };
    }
    result = engine::extract(radicand, options.precision, control);
  }
  if (!result.done()) {
    complain(std::string(where) + std::string(engine::errorText(result.error)));
    return false;
  }
  if (streamed) {
    write("\n");
    return true;
  }
  const auto& state = result.state;
  std::string display = state.display;
  if (options.point) std::replace(display.begin(), display.end(), ',', '.');

  const bool block = options.state || options.steps;
  if (block && blockWritten) write("\n");
  blockWritten = blockWritten || block;
  if (options.steps) {
    // The radicand has passed the run, so the working takes it too.
    const auto working = engine::working(radicand, options.precision, *options.steps);
    write(engine::workingText(std::get<engine::Working>(working), engine::englishWorkingWords(),
                              display));
  }
  if (options.state) {
    write("result " + display + "\nroot " + state.rootDigits.text() + "\nremainder " +
          state.remainder.text() + "\nfraction-digits " + std::to_string(state.fractionDigits) +
          "\n");
  } else if (!options.steps) {
    write(display + "\n");
  }
  return true;
}

// One radicand a line of standard input, each answered as it is read: every
// line is answered, and a refused one is named by its number.
int answerLines(const Options& options) {
  if (isatty(STDIN_FILENO) != 0)
    complain("reading radicands from the terminal; end with Ctrl+D");
  velmora::cli::RadicandLines lines(stdin);
  bool allDone = true;
  bool blockWritten = false;
  for (;;) {
    const auto read = lines.next();
    if (read == velmora::cli::RadicandLines::Read::End) break;
    if (read == velmora::cli::RadicandLines::Read::Failed) {
      complain(std::string("read error: ") + std::strerror(lines.error()));
      return kExitFailed;
    }
    const std::string where = "line " + std::to_string(lines.number()) + ": ";
    std::snprintf(currentWhere, sizeof currentWhere, "%s", where.c_str());
    try {
      if (read == velmora::cli::RadicandLines::Read::OutOfMemory) throw std::bad_alloc();
      allDone = answer(lines.text(), options, where, blockWritten) && allDone;
    } catch (const std::bad_alloc&) {
      complain(where + std::string(kOutOfMemory));
      allDone = false;
    }
    // Each answer goes out as soon as it is known, to a reader that waits
    // for it (a coprocess, a terminal) and to one that has gone away.
    if (!flushStandardOutput()) return kExitFailed;  // said by main()
  }
  if (lines.number() == 0) {
    complain("no radicand on standard input");
    return kExitFailed;
  }
  return allDone ? 0 : kExitFailed;
}

int run(int argc, char** argv) {
  const auto commandLine = velmora::cli::readCommandLine(argc, argv);
  if (const auto* error = std::get_if<velmora::cli::UsageError>(&commandLine)) {
    complain(error->message);
    std::fputs("Try 'velmora-cli --help'.\n", stderr);
    return kExitUsage;
  }
  if (const auto* answerText = std::get_if<velmora::cli::Answer>(&commandLine)) {
    write(answerText->text);
    return 0;
  }
  const auto& options = std::get<Options>(commandLine);
  if (!options.radicand) return answerLines(options);
  bool blockWritten = false;
  return answer(*options.radicand, options, "", blockWritten) ? 0 : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  velmora::cli::platform::useUtf8Arguments(argc, argv);
  velmora::cli::platform::prepareStreams();
  velmora::cli::platform::endOnInterrupt(
      kInterrupted, kExitInterrupted,
      velmora::cli::progressStyleOf(STDERR_FILENO) == velmora::cli::ProgressStyle::InPlace);
  velmora::engine::setOutOfMemoryHandler(onOutOfMemory);
  int exitCode = kExitFailed;
  try {
    exitCode = run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Wherever else memory ran out: said as the engine says it.
    complain(kOutOfMemory);
    return kExitFailed;
  } catch (const velmora::engine::ResultCheckFailed& failed) {
    // A remainder, worked out as --state prints it, failed its check.
    complain(failed.what());
    return kExitFailed;
  }
  if (!flushStandardOutput()) {
    complain(std::string("write error: ") + std::strerror(outputError));
    return kExitFailed;
  }
  return exitCode;
}
