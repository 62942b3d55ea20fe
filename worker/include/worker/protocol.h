// What the window and its worker program (velmora-worker) say to each other
// through the worker's standard input and output. Standard library only, so
// that both sides include it: the worker beside the engine, the window beside
// Qt.
//
// Everything travels in frames: a header line "<name> <length>\n" (a name of
// lower-case letters and '-', the payload's length in bytes as decimal
// digits), then exactly <length> bytes of payload. Numbers in payloads are
// decimal text.
//
// The request, window to worker (the worker takes the frames before "run" in
// any order; the window sends them in this one):
//   radicand         the radicand text of the start press, as typed (UTF-8)
//   root             continuation only: the root digits held
//   fraction-digits  continuation only: the digits after the comma held
//   precision        the digits after the comma asked for
//   run              empty: the request is complete
//
// The reply, worker to window:
//   progress         "<digits> <precision> <work>" as engine::Progress holds
//                    them, the work in millionths: at most 25 a second
//                    while the run goes on
// then either the state (the window rebuilds it from the radicand text,
// engine::restoredState, and a continuation's worker does the same)
//   fraction-digits  the digits after the comma of the result
//   root             the root digits
//   done             empty: the result is whole, and the window shows it
// or
//   failed           the error's name (errorName below)
//
// A worker that replied a state holds it, its root and remainder in binary
// (worked out after done, while the window shows the result), and waits for
// the next request, which is a continuation of that state:
//   precision        the digits after the comma asked for
//   run              empty
// with the reply as above. While such a continuation goes on, the window may
// send
//   cancel           empty: the run stops at its next check, and the worker
//                    holds the state it held before
// to which the worker replies, once no run goes on (after the run's own
// reply, should it have ended first),
//   cancelled        empty
// A worker that holds no state (its run failed) exits with status 0 after its
// reply; one that holds a state exits with status 0 when its input ends. The
// input's end while a run goes on (the window gone) ends the worker where it
// stands, with status 1. A malformed request ends it with status 2 and a line
// on standard error, a reply it cannot write with status 1. Any other end (a
// signal, a reply cut short) is a run that did not finish; "Out of memory."
// (the engine's last word when GMP finds no memory after all) or GMP's
// "Cannot allocate memory" on standard error tells exhausted memory.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/errors.h"
#include "engine/extraction.h"
#include "engine/memory.h"

namespace velmora::worker {

// The worker's file name, beside the window or in its libexec folder.
inline constexpr std::string_view kProgramName = "velmora-worker";
// The environment variable that names the worker program instead (tests).
inline constexpr std::string_view kProgramVariable = "VELMORA_WORKER";

namespace frame {
inline constexpr std::string_view kRadicand = "radicand";
inline constexpr std::string_view kRoot = "root";
inline constexpr std::string_view kFractionDigits = "fraction-digits";
inline constexpr std::string_view kPrecision = "precision";
inline constexpr std::string_view kRun = "run";
inline constexpr std::string_view kProgress = "progress";
inline constexpr std::string_view kDone = "done";
inline constexpr std::string_view kFailed = "failed";
inline constexpr std::string_view kCancel = "cancel";
inline constexpr std::string_view kCancelled = "cancelled";
}  // namespace frame

// The name of an error in a failed frame, and back; nothing for a name that
// is none (engine::Error::None is never a failure).
inline constexpr std::string_view errorName(engine::Error error) {
  switch (error) {
    case engine::Error::None: return "none";
    case engine::Error::NegativeRadicand: return "negative-radicand";
    case engine::Error::NotANumber: return "not-a-number";
    case engine::Error::OutOfMemory: return "out-of-memory";
    case engine::Error::CheckFailed: return "check-failed";
    case engine::Error::Unexpected: return "unexpected";
  }
  return "unexpected";
}

inline std::optional<engine::Error> errorNamed(std::string_view name) {
  for (const engine::Error error :
       {engine::Error::NegativeRadicand, engine::Error::NotANumber, engine::Error::OutOfMemory,
        engine::Error::CheckFailed, engine::Error::Unexpected}) {
    if (name == errorName(error)) return error;
  }
  return std::nullopt;
}

// A header line is at most this long, its newline included.
inline constexpr std::size_t kMaxHeaderLength = 64;

struct Frame {
  std::string name;
  std::string payload;
};

// The header line of a frame whose payload has `length` bytes.
inline std::string frameHeader(std::string_view name, std::uint64_t length) {
  std::string header(name);
  header += ' ';
  header += std::to_string(length);
  header += '\n';
  return header;
}

// A whole decimal number and nothing else; nothing for any other text.
inline std::optional<std::int64_t> readNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The payload of a progress frame, and back: the share of work in
// millionths, so that no locale's decimal separator enters.
inline std::string progressText(const engine::Progress& p) {
  const auto millionths = static_cast<std::int64_t>(p.work * 1e6 + 0.5);
  return std::to_string(p.digits) + ' ' + std::to_string(p.precision) + ' ' +
         std::to_string(millionths);
}

inline std::optional<engine::Progress> readProgress(std::string_view text) {
  const std::size_t first = text.find(' ');
  const std::size_t second = first == std::string_view::npos ? first : text.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto digits = readNumber(text.substr(0, first));
  const auto precision = readNumber(text.substr(first + 1, second - first - 1));
  const auto millionths = readNumber(text.substr(second + 1));
  if (!digits || !precision || !millionths || *millionths < 0 || *millionths > 1000000)
    return std::nullopt;
  return engine::Progress{*digits, *precision, static_cast<double>(*millionths) / 1e6};
}

// Frames from a byte stream that arrives in pieces. The reader says where the
// next bytes go (space()), so that a payload of a gigabyte is read straight
// into the string that takes it, never copied from a buffer of the reader's.
//
//   while (...) { auto s = reader.space(); n = read(s.data(), s.size()); reader.advance(n); }
class FrameReader {
 public:
  // Where the next bytes go: within a header one byte at a time, so that no
  // byte of a payload lands in the header's buffer.
  std::span<char> space() {
    if (inHeader_) return {&byte_, 1};
    return {frame_.payload.data() + got_, frame_.payload.size() - got_};
  }

  // `n` bytes were put into space(). False once the stream is malformed: a
  // header that is not "<name> <length>" or too long. May throw
  // std::bad_alloc when a payload's string cannot be had.
  bool advance(std::size_t n) {
    if (n == 0 || broken_) return !broken_;
    if (inHeader_) {
      if (byte_ != '\n') {
        header_ += byte_;
        broken_ = header_.size() >= kMaxHeaderLength;
        return !broken_;
      }
      const std::size_t blank = header_.find(' ');
      const auto length =
          blank == std::string::npos ? std::nullopt : readNumber(std::string_view(header_).substr(blank + 1));
      if (!length || *length < 0 || blank == 0) return !(broken_ = true);
      for (char c : std::string_view(header_).substr(0, blank))
        if (!((c >= 'a' && c <= 'z') || c == '-')) return !(broken_ = true);
      frame_.name = header_.substr(0, blank);
      header_.clear();
      frame_.payload = engine::longText(static_cast<std::size_t>(*length));
      got_ = 0;
      inHeader_ = false;
    } else {
      got_ += n;
    }
    if (!inHeader_ && got_ == frame_.payload.size()) {
      complete_ = true;
      inHeader_ = true;
    }
    return true;
  }

  // A whole frame is read; take it before reading on.
  bool hasFrame() const { return complete_; }
  Frame take() {
    complete_ = false;
    return std::exchange(frame_, Frame{});
  }
  // Between frames: nothing of one read and not yet taken.
  bool atBoundary() const { return inHeader_ && header_.empty() && !complete_; }

 private:
  Frame frame_;
  std::string header_;
  std::size_t got_ = 0;
  char byte_ = 0;
  bool inHeader_ = true;
  bool complete_ = false;
  bool broken_ = false;
};

}  // namespace velmora::worker
