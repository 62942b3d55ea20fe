#include "cli/radicand_lines.h"

#include <cerrno>
#include <cstdlib>

#include "cli/platform.h"

namespace velmora::cli {

RadicandLines::~RadicandLines() { std::free(line_); }

RadicandLines::Read RadicandLines::next() {
  length_ = 0;
  errno = 0;
  const ssize_t got = platform::readLine(&line_, &capacity_, in_);
  // A read error ends getdelim as the end of the input does, with what it
  // read so far: a line cut short by it is no line.
  if (std::ferror(in_)) {
    error_ = errno != 0 ? errno : EIO;
    return Read::Failed;
  }
  if (got < 0) {
    if (std::feof(in_)) return Read::End;
    // getdelim could not grow its buffer (ENOMEM) and left the rest of the
    // line unread: give the buffer back, and skip to the line's end, so that
    // the next line is read whole.
    ++number_;
    std::free(line_);
    line_ = nullptr;
    capacity_ = 0;
    for (int c = platform::nextByte(in_); c != EOF && c != '\n'; c = platform::nextByte(in_)) {
    }
    if (std::ferror(in_)) {
      error_ = errno != 0 ? errno : EIO;
      return Read::Failed;
    }
    return Read::OutOfMemory;
  }
  ++number_;
  length_ = static_cast<std::size_t>(got);
  if (length_ > 0 && line_[length_ - 1] == '\n') --length_;
  if (length_ > 0 && line_[length_ - 1] == '\r') --length_;
  return Read::Line;
}

}  // namespace velmora::cli
