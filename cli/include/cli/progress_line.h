// A one-line progress report on a terminal, redrawn a few times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "engine/extraction.h"

namespace velmora::cli {

enum class ProgressStyle {
  None,     // not a terminal: a file or a pipe keeps no progress
  Lines,    // a terminal that cannot redraw a line (TERM unset or "dumb", as
            // in Emacs): a plain line now and then, without control sequences
  InPlace,  // any other terminal: one line redrawn with "\r" and "ESC [ K"
};

// How progress may be shown on the file descriptor `fd`.
ProgressStyle progressStyleOf(int fd);

class ProgressLine {
 public:
  // Draws on `out` as progressStyleOf() says.
  explicit ProgressLine(std::FILE* out);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Digits after the comma established of those asked for, and the share
  // of the work done.
  void update(const engine::Progress& progress);

 private:
  std::FILE* out_;
  ProgressStyle style_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point next_;
};

}  // namespace velmora::cli
