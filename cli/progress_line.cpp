/*
 * Reports a run's progress on a stream in a style chosen from it: nothing when it is not a
 * terminal, a new line per report when TERM is unset, empty or dumb, and otherwise one line
 * redrawn with a carriage return and erase-line escape. The first report waits half a second, and
 * later ones come every 200 ms in place or every 5 s as lines. The destructor erases an in-place
 * line once one was drawn.
 */
#include "cli/progress_line.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace velmora::cli {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

ProgressStyle progressStyleOf(int fd) {
  if (isatty(fd) == 0) return ProgressStyle::None;
  const char* term = std::getenv("TERM");
  if (term == nullptr || std::string_view(term).empty() || std::string_view(term) == "dumb")
    return ProgressStyle::Lines;
  return ProgressStyle::InPlace;
}

ProgressLine::ProgressLine(std::FILE* out)
    : out_(out), style_(progressStyleOf(fileno(out))), start_(Clock::now()) {
  // Short runs print nothing: the first line waits half a second.
  next_ = start_ + milliseconds(500);
}

ProgressLine::~ProgressLine() {
  if (drawn_ && style_ == ProgressStyle::InPlace) std::fputs("\r\033[K", out_);
}

void ProgressLine::update(const engine::Progress& progress) {
  if (style_ == ProgressStyle::None) return;
  const auto now = Clock::now();
  // Calls before next_ return at once, so frequent calls cost little more than a clock read.
  if (now < next_) return;
  // Lines that stay on the screen come seldom; a redrawn one, a few times a second.
  const bool inPlace = style_ == ProgressStyle::InPlace;
  next_ = now + (inPlace ? milliseconds(200) : milliseconds(5000));
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::fprintf(out_, "%s%lld of %lld digits after the comma (%.0f%% done), %.1f s%s",
               inPlace ? "\r\033[K" : "", static_cast<long long>(progress.digits),
               static_cast<long long>(progress.precision), 100.0 * progress.work, seconds,
               inPlace ? "" : "\n");
  std::fflush(out_);
  drawn_ = true;
}

}  // namespace velmora::cli
