// A one-line progress report on a terminal, redrawn a few times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "engine/extraction.h"

namespace velmora::cli {

class ProgressLine {
 public:
  // Draws on `out` only when it is a terminal.
  explicit ProgressLine(std::FILE* out);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Digits after the comma established of those asked for, and the share
  // of the work done.
  void update(const engine::Progress& progress);

 private:
  std::FILE* out_;
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point next_;
};

}  // namespace velmora::cli
