#include "cli/progress_line.h"

#include <unistd.h>

namespace velmora::cli {

using Clock = std::chrono::steady_clock;

ProgressLine::ProgressLine(std::FILE* out)
    : out_(out), enabled_(isatty(fileno(out)) != 0), start_(Clock::now()) {
  // Short runs print nothing: the first line waits half a second.
  next_ = start_ + std::chrono::milliseconds(500);
}

ProgressLine::~ProgressLine() {
  if (drawn_) std::fputs("\r\033[K", out_);
}

void ProgressLine::update(std::uint64_t done, std::uint64_t total) {
  if (!enabled_ || total == 0) return;
  const auto now = Clock::now();
  if (now < next_) return;
  next_ = now + std::chrono::milliseconds(200);
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::fprintf(out_, "\r\033[K%llu of %llu digits (%.0f%%), %.1f s", 
               static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
               100.0 * static_cast<double>(done) / static_cast<double>(total), seconds);
  std::fflush(out_);
  drawn_ = true;
}

}  // namespace velmora::cli
