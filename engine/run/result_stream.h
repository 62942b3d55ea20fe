// The result text of a root, handed over piece by piece as its root digits
// come: the comma, and the zeros of a root below 0,1, put in on the way.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velmora::engine {

class ResultStream {
 public:
  using Out = std::function<void(std::string_view)>;

  // A root of `rootDigits` digits with `fractionDigits` of them after the
  // comma (there may be more of those than root digits: zeros fill in).
  ResultStream(const Out& out, std::uint64_t rootDigits, std::uint64_t fractionDigits)
      : out_(out),
        integerDigits_(rootDigits > fractionDigits ? rootDigits - fractionDigits : 0),
        comma_(fractionDigits > 0) {
    if (integerDigits_ == 0) {
      std::string head = comma_ ? "0," : "0";
      head.append(fractionDigits - rootDigits, '0');
      out_(head);
      comma_ = false;
    }
  }

  // The next root digits, in order.
  void digits(std::string_view piece) {
    while (!piece.empty()) {
      if (comma_ && written_ == integerDigits_) {
        out_(",");
        comma_ = false;
      }
      const std::size_t take = comma_ ? std::min<std::uint64_t>(piece.size(), integerDigits_ - written_)
                                      : piece.size();
      out_(piece.substr(0, take));
      written_ += take;
      piece.remove_prefix(take);
    }
  }

 private:
  const Out& out_;
  std::uint64_t integerDigits_;
  bool comma_;  // a comma is still to come, after the integer digits
  std::uint64_t written_ = 0;
};

}  // namespace velmora::engine
