// Radicands from a stream, one a line, as bc reads its input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace velmora::cli {

class RadicandLines {
 public:
  explicit RadicandLines(std::FILE* in) : in_(in) {}
  ~RadicandLines();
  RadicandLines(const RadicandLines&) = delete;
  RadicandLines& operator=(const RadicandLines&) = delete;

  enum class Read {
    Line,         // text() holds the next line
    End,          // no line is left
    OutOfMemory,  // the line did not fit in memory; it is skipped
    Failed,       // the stream cannot be read: error() holds the errno
  };

  // The next line, without its line break: "\n", or "\r\n" as Windows
  // writes it. The last line needs no line break, and input that ends with
  // one has no empty line after it.
  Read next();

  std::string_view text() const { return {line_, length_}; }
  std::uint64_t number() const { return number_; }  // of the line last read, from 1
  int error() const { return error_; }

 private:
  std::FILE* in_;
  char* line_ = nullptr;  // getdelim's buffer, kept from line to line
  std::size_t capacity_ = 0;
  std::size_t length_ = 0;
  std::uint64_t number_ = 0;
  int error_ = 0;
};

}  // namespace velmora::cli
