/*
 * Starts velmora-cli with CreateProcessW, passing inheritable handles to temporary files or
 * anonymous pipes as its standard input, output and error. wide turns UTF-8 into UTF-16, and
 * quoted builds a command line that the C runtime splits back into the same arguments. notMadeHere
 * skips the cases that Windows, or Wine, cannot make. run stands CTRL_BREAK_EVENT in for SIGINT,
 * sending it to the program's own process group, waits at most ten minutes and reads the
 * temporaries once the program has ended.
 */
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "cli/launch.h"

namespace velmora::testing {
namespace {

// The first call measures the UTF-16 length and the second fills it; empty text returns early,
// since a zero length makes the call return 0.
std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
  return text;
}

// One argument as the C runtime's parser of the command line reads it back:
// quoted, with the backslashes before a quote doubled.
std::wstring quoted(const std::wstring& argument) {
  // An argument with no blank or quote goes as it is; an empty one is quoted so that it still
  // counts as an argument.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, plus one to escape the quote: the argument a\"b
    // becomes "a\\\"b".
    text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text.push_back(c);
  }
  text.append(2 * backslashes, L'\\');
  return text + L"\"";
}

// A handle closed at the end of its scope.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  // CreateFileW fails with INVALID_HANDLE_VALUE, so it is turned into nullptr and a single null
  // test covers both.
  explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(const Handle&) = delete;
  // The swap hands the old handle to the moved-from temporary, which closes it when it ends.
  Handle& operator=(Handle&& other) noexcept {
    std::swap(h, other.h);
    return *this;
  }
  ~Handle() { reset(); }
  void reset() {
    if (h != nullptr) CloseHandle(h);
    h = nullptr;
  }
};

// Handles made with this pass to the program, because CreateProcessW is called with inheritance
// on.
SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

// A file in the temporary folder that removes itself.
class TempFile {
 public:
  explicit TempFile(const std::string& content = {}) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    // GetTempFileNameW with 0 creates the empty file and returns its name, which CREATE_ALWAYS
    // then reopens.
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"vcl", 0, name) == 0)
      throw std::runtime_error("no temporary file");
    path_ = name;
    const Handle file(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (file.h == nullptr ||
        (!content.empty() && (!WriteFile(file.h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
                              written != content.size())))
      throw std::runtime_error("cannot write a temporary file");
  }
  ~TempFile() { DeleteFileW(path_.c_str()); }
  const std::wstring& path() const { return path_; }
  std::uint64_t size() const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A size that cannot be read counts as 0, so the wait for output keeps going until its
    // deadline.
    if (!GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  }
  std::string read() const {
    const Handle file(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    std::string text;
    char buffer[1 << 16];
    DWORD got = 0;
    // Reads 64 KiB at a time until ReadFile gives 0 bytes; a file that fails to open reads as
    // empty text.
    while (file.h != nullptr && ReadFile(file.h, buffer, sizeof buffer, &got, nullptr) && got > 0)
      text.append(buffer, got);
    return text;
  }

 private:
  std::wstring path_;
};

HANDLE openInherited(const std::wstring& path, bool forWriting) {
  // Writes need an existing file and empty it, and reads need one too; the wide share mode keeps
  // the test's own handles from blocking these opens.
  return CreateFileW(path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                     forWriting ? TRUNCATE_EXISTING : OPEN_EXISTING, 0, nullptr);
}

// A pipe whose one end the program inherits, the other staying here.
struct Pipe {
  Handle read, write;
  explicit Pipe(bool programReads) {
    HANDLE ends[2];
    if (!CreatePipe(&ends[0], &ends[1], &inherited, 0)) throw std::runtime_error("CreatePipe failed");
    read.h = ends[0];
    write.h = ends[1];
    // The end that stays here must not be inherited: a program holding its own write end would
    // never see the input end, and one holding the read end would always have a reader.
    SetHandleInformation(programReads ? write.h : read.h, HANDLE_FLAG_INHERIT, 0);
  }
};

// Only Wine's ntdll exports wine_get_version.
bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

}  // namespace

std::string notMadeHere(const Launch& launch) {
  if (!launch.memoryLimitKb.empty()) return "Windows has no address-space limit (ulimit -v)";
  // A path that cannot be found gives INVALID_FILE_ATTRIBUTES, all bits set, so it takes this
  // branch as well.
  if (!launch.inputPath.empty() && (GetFileAttributesW(wide(launch.inputPath).c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return "Windows opens no folder as a file";
  if ((launch.interruptAfterOutput || launch.interruptAfterMs >= 0) && underWine())
    return "wine passes no console control event to a program without a console (wine_test.sh sends it SIGINT)";
  return {};
}

Outcome run(const Launch& launch) {
  const TempFile in(launch.input), out, err;
  Handle input, output, error;
  std::optional<Pipe> inputPipe, outputPipe;
  if (launch.interruptAfterOutput) {
    inputPipe.emplace(true);
    // The swap moves the read end into input, so the Pipe no longer closes it; the write end stays
    // here for the text.
    std::swap(input.h, inputPipe->read.h);
  } else if (!launch.inputClosed) {
    // With inputClosed, input stays null, and so does the program's standard input.
    input = Handle(openInherited(launch.inputPath.empty() ? in.path() : wide(launch.inputPath), false));
  }
  if (launch.outputReaderGone) {
    outputPipe.emplace(false);
    std::swap(output.h, outputPipe->write.h);
    // Closed before the start, so writes to standard output find no reader.
    outputPipe->read.reset();
  } else if (!launch.outputClosed) {
    output = Handle(openInherited(launch.outputPath.empty() ? out.path() : wide(launch.outputPath), true));
  }
  error = Handle(openInherited(err.path(), true));

  std::wstring commandLine = quoted(wide(VELMORA_CLI));
  for (const std::string& a : launch.args) commandLine += L" " + quoted(wide(a));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.h;
  startup.hStdOutput = output.h;
  startup.hStdError = error.h;
  PROCESS_INFORMATION process{};
  // A new process group turns the program's id into a group id that GenerateConsoleCtrlEvent can
  // target; Ctrl+C is off in such a group, which is why Ctrl+Break is sent.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, nullptr,
                      nullptr, &startup, &process))
    throw std::runtime_error("cannot start " VELMORA_CLI);
  // Wrapping both handles closes them on return or on any throw.
  const Handle child(process.hProcess), thread(process.hThread);
  // The program holds its own copies now; closing these leaves only the input pipe's write end
  // here, so the input never ends.
  input.reset();
  output.reset();
  error.reset();

  if (launch.interruptAfterOutput) {
    DWORD written = 0;
    WriteFile(inputPipe->write.h, launch.input.data(), static_cast<DWORD>(launch.input.size()), &written, nullptr);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 5 ms for up to ten seconds; the break is sent either way.
    while (out.size() == 0 && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId);
  } else if (launch.interruptAfterMs >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(launch.interruptAfterMs));
    GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId);
  }
  // No case runs for minutes: one that does has hung.
  if (WaitForSingleObject(child.h, 600'000) != WAIT_OBJECT_0) {
    // The program is ended with 255 and the throw fails the case.
    TerminateProcess(child.h, 255);
    throw std::runtime_error("the program did not end");
  }
  DWORD status = 0;
  GetExitCodeProcess(child.h, &status);
  Outcome outcome;
  outcome.exitCode = static_cast<int>(status);
  outcome.out = out.read();
  outcome.err = err.read();
  return outcome;
}

}  // namespace velmora::testing
