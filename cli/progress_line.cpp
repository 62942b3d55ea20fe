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

void ProgressLine::update(const engine::Progress& progress) {
  if (!enabled_) return;
  const auto now = Clock::now();
  if (now < next_) return;
  next_ = now + std::chrono::milliseconds(200);
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::fprintf(out_, "\r\033[K%lld of %lld digits after the comma (%.0f%% done), %.1f s",
               static_cast<long long>(progress.digits), static_cast<long long>(progress.precision),
               100.0 * progress.work, seconds);
  std::fflush(out_);
  drawn_ = true;
}

}  // namespace velmora::cli
