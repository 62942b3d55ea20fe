#include "entry_box/entry_text.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace velmora::ui {

namespace {

// A slice at least this long shares the bytes instead of copying them: a
// long selection cut or copied costs nothing, while a short one (a typed
// character's undo) does not keep a long text's bytes from being changed in
// place.
constexpr qsizetype kShareFrom = 4096;

bool allAscii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

}  // namespace

EntryText::EntryText(const QString& text) {
  if (allAscii(text)) {
    // Each UTF-16 unit is its byte: copied once, straight into the string.
    auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(text.size()), '\0');
    std::transform(text.cbegin(), text.cend(), bytes->begin(),
                   [](QChar c) { return static_cast<char>(c.unicode()); });
    size_ = static_cast<qsizetype>(bytes->size());
    bytes_ = std::move(bytes);
    owned_ = true;
  } else {
    text_ = text;
    wide_ = true;
  }
}

EntryText::EntryText(std::shared_ptr<const std::string> bytes, qsizetype length)
    : bytes_(std::move(bytes)), size_(length) {
  assert(bytes_ != nullptr && length >= 0 && static_cast<std::size_t>(length) <= bytes_->size());
}

std::string_view EntryText::ascii() const {
  if (wide_ || bytes_ == nullptr) return {};
  return std::string_view(*bytes_).substr(static_cast<std::size_t>(offset_),
                                          static_cast<std::size_t>(size_));
}

QChar EntryText::at(qsizetype i) const {
  assert(i >= 0 && i < size());
  if (wide_) return text_.at(i);
  return QLatin1Char((*bytes_)[static_cast<std::size_t>(offset_ + i)]);
}

QString EntryText::mid(qsizetype pos, qsizetype n) const {
  pos = std::clamp<qsizetype>(pos, 0, size());
  n = std::clamp<qsizetype>(n, 0, size() - pos);
  if (wide_) return text_.mid(pos, n);
  if (n == 0) return QString::fromLatin1("");
  return QString::fromLatin1(ascii().data() + pos, n);
}

std::string EntryText::toUtf8() const {
  if (wide_) return text_.toStdString();
  return std::string(ascii());
}

EntryText EntryText::slice(qsizetype pos, qsizetype n) const {
  assert(pos >= 0 && n >= 0 && pos + n <= size());
  if (wide_) return EntryText(text_.mid(pos, n));
  EntryText part;
  if (n >= kShareFrom) {
    part.bytes_ = bytes_;
    part.offset_ = offset_ + pos;
  } else {
    part.bytes_ = std::make_shared<std::string>(
        ascii().substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(n)));
    part.owned_ = true;
  }
  part.size_ = n;
  return part;
}

bool EntryText::alone() const {
  return owned_ && bytes_.use_count() == 1 && offset_ == 0 &&
         static_cast<std::size_t>(size_) == bytes_->size();
}

std::string& EntryText::ownBytes() {
  assert(!wide_ && alone());
  // Made here as a std::string of its own: changing it changes no one else's.
  return const_cast<std::string&>(*bytes_);
}

void EntryText::widen() {
  if (wide_) return;
  text_ = mid(0, size_);
  bytes_.reset();
  offset_ = size_ = 0;
  owned_ = false;
  wide_ = true;
}

void EntryText::insert(qsizetype pos, const EntryText& text) {
  assert(pos >= 0 && pos <= size());
  if (text.isEmpty()) return;
  if (!wide_ && text.isAscii()) {
    if (alone()) {
      ownBytes().insert(static_cast<std::size_t>(pos), text.ascii());
    } else {
      // The copy made with the insertion in it: one allocation, and the text
      // as it was should it fail.
      const std::string_view all = ascii();
      auto joined = std::make_shared<std::string>();
      joined->reserve(all.size() + text.ascii().size());
      joined->append(all.substr(0, static_cast<std::size_t>(pos)));
      joined->append(text.ascii());
      joined->append(all.substr(static_cast<std::size_t>(pos)));
      bytes_ = std::move(joined);
      offset_ = 0;
      owned_ = true;
    }
    size_ += text.size();
    return;
  }
  widen();
  text_.insert(pos, text.toQString());
}

void EntryText::remove(qsizetype pos, qsizetype n) {
  assert(pos >= 0 && n >= 0 && pos + n <= size());
  if (n == 0) return;
  if (wide_) {
    text_.remove(pos, n);
    return;
  }
  if (alone()) {
    ownBytes().erase(static_cast<std::size_t>(pos), static_cast<std::size_t>(n));
  } else {
    // One copy of what stays, not a copy of all and a move of the rest.
    const std::string_view all = ascii();
    auto kept = std::make_shared<std::string>();
    kept->reserve(all.size() - static_cast<std::size_t>(n));
    kept->append(all.substr(0, static_cast<std::size_t>(pos)));
    kept->append(all.substr(static_cast<std::size_t>(pos + n)));
    bytes_ = std::move(kept);
    offset_ = 0;
    owned_ = true;
  }
  size_ -= n;
}

bool EntryText::operator==(const EntryText& other) const {
  if (size() != other.size()) return false;
  if (isAscii() && other.isAscii()) return ascii() == other.ascii();
  return toQString() == other.toQString();
}

}  // namespace velmora::ui
