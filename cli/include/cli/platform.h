// What velmora-cli needs of the operating system, one file for each:
// platform_posix.cpp (signals, getdelim) and platform_windows.cpp (console
// control handler, binary streams).
#pragma once

#include <cstddef>
#include <cstdio>

#include <sys/types.h>

namespace velmora::cli::platform {

// Standard input, output and error carry bytes as they are written, and
// nothing is added to them (no carriage returns on Windows). On Linux a
// reader of the output that goes away ends the program as it ends any
// filter, by SIGPIPE, even when the parent left SIGPIPE ignored.
void prepareStreams();

// The program's arguments as UTF-8, as Linux passes them. On Windows the C
// runtime's argv holds them in the ANSI code page, where a "ю" is lost:
// they are read again from the UTF-16 command line.
void useUtf8Arguments(int& argc, char**& argv);

// Ctrl+C ends the program at once, wherever it is, with `message` (a
// string that lives as long as the program) on standard error, after
// clearing the progress line first where `clearLine` says one is redrawn
// there, and the exit status `status`.
void endOnInterrupt(const char* message, int status, bool clearLine);

// An output to standard output failed with `error` (an errno): on Windows a
// reader that went away ends the program here, as SIGPIPE ends it on Linux,
// with `status`, and says so. Any other loss is left to the caller.
void outputLost(int error, int status);

// getdelim(3): the next line of `in` with its '\n', into a buffer that
// grows with malloc; -1 at the end of the input, on an error and when the
// buffer cannot grow (errno ENOMEM; the line's rest is unread).
ssize_t readLine(char** line, std::size_t* capacity, std::FILE* in);

// The next byte of `in`, as getc, without taking the stream's lock.
int nextByte(std::FILE* in);

}  // namespace velmora::cli::platform
