/*
 * Adapts the command-line program to POSIX. prepareStreams restores the default SIGPIPE action, so
 * writing to a closed reader ends the process. endOnInterrupt stores a message, its length and an
 * exit status before installing the SIGINT handler that reads them. Lines are read through
 * getdelim and bytes through getc_unlocked.
 */
#include "cli/platform.h"

#include <signal.h>
#include <stdio.h>  // getdelim, getc_unlocked
#include <unistd.h>

#include <csignal>
#include <string>

namespace velmora::cli::platform {
namespace {

// Set before the handler that reads them is installed.
bool errorRedrawsInPlace = false;
const char* interruptMessage = "";
std::size_t interruptMessageLength = 0;
int interruptStatus = 1;

// Only calls that are safe in a signal handler: write(2) and _exit(2).
extern "C" void onInterrupt(int) {
  static constexpr char kClearLine[] = "\r\033[K";
  ssize_t written = 0;
  if (errorRedrawsInPlace) written = write(STDERR_FILENO, kClearLine, sizeof kClearLine - 1);
  written = write(STDERR_FILENO, interruptMessage, interruptMessageLength);
  (void)written;
  _exit(interruptStatus);
}

}  // namespace

void prepareStreams() { std::signal(SIGPIPE, SIG_DFL); }

void useUtf8Arguments(int&, char**&) {}

void endOnInterrupt(const char* message, int status, bool clearLine) {
  errorRedrawsInPlace = clearLine;
  interruptMessage = message;
  // Measured once here so that the handler only passes a ready length to write.
  interruptMessageLength = std::char_traits<char>::length(message);
  interruptStatus = status;
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void outputLost(int, int) {}

ssize_t readLine(char** line, std::size_t* capacity, std::FILE* in) {
  return getdelim(line, capacity, '\n', in);
}

int nextByte(std::FILE* in) { return getc_unlocked(in); }

}  // namespace velmora::cli::platform
