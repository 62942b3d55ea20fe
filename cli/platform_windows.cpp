#include "cli/platform.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace velmora::cli::platform {
namespace {

bool errorRedrawsInPlace = false;
const char* interruptMessage = "";
int interruptStatus = 1;

void writeError(const char* text) { _write(2, text, static_cast<unsigned>(std::strlen(text))); }

// Runs on a thread of its own that Windows starts for the event. The
// process ends from here whatever its other threads are doing, as _exit
// ends it on Linux: no handler, no buffer flushed.
BOOL WINAPI onControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (errorRedrawsInPlace) writeError("\r\033[K");
  writeError(interruptMessage);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(interruptStatus));
  return TRUE;
}

}  // namespace

void prepareStreams() {
  // Text mode would write "\r\n" for "\n" and end the input at a Ctrl+Z.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // A console shows the working's UTF-8 text and moves over the progress
  // line with the escape sequences a terminal on Linux understands.
  SetConsoleOutputCP(CP_UTF8);
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(error, &mode)) SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void useUtf8Arguments(int& argc, char**& argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;
  // Kept for the program's life, as the runtime keeps its own argv.
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  texts.clear();
  for (int i = 0; i < count; ++i) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(length > 0 ? static_cast<std::size_t>(length - 1) : 0, '\0');
    if (length > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), length, nullptr, nullptr);
    texts.push_back(std::move(text));
  }
  LocalFree(wide);
  pointers.clear();
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

void endOnInterrupt(const char* message, int status, bool clearLine) {
  errorRedrawsInPlace = clearLine;
  interruptMessage = message;
  interruptStatus = status;
  SetConsoleCtrlHandler(onControl, TRUE);
}

// A pipe whose reader has gone fails a write with EPIPE, or EINVAL while
// Windows is closing it.
void outputLost(int error, int status) {
  if (error != EPIPE && error != EINVAL) return;
  writeError("velmora-cli: write error: Broken pipe\n");
  _exit(status);
}

ssize_t readLine(char** line, std::size_t* capacity, std::FILE* in) {
  std::size_t length = 0;
  for (;;) {
    const int c = _fgetc_nolock(in);
    if (c == EOF) {
      if (length == 0 || std::ferror(in)) return -1;
      break;
    }
    if (length + 2 > *capacity) {
      const std::size_t grown = *capacity < 64 ? 128 : *capacity * 2;
      char* moved = static_cast<char*>(std::realloc(*line, grown));
      if (moved == nullptr) {
        std::ungetc(c, in);  // the caller skips the line's rest from here
        errno = ENOMEM;
        return -1;
      }
      *line = moved;
      *capacity = grown;
    }
    (*line)[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  (*line)[length] = '\0';
  return static_cast<ssize_t>(length);
}

int nextByte(std::FILE* in) { return _fgetc_nolock(in); }

}  // namespace velmora::cli::platform
