// The text of the entry box, held once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <QString>

namespace velmora::ui {

// A text counted in UTF-16 code units, as QLineEdit counts it, kept in one of
// two forms: ASCII, one byte a character, or UTF-16 once a character beyond
// ASCII comes in. ASCII bytes may be shared read-only with whoever made them
// (the root state's display copy), so that showing a result of ten million
// digits copies nothing; the first change makes them the text's own.
// A copy shares the storage and never sees later changes of the original.
class EntryText {
 public:
  EntryText() = default;
  // ASCII when every character is.
  explicit EntryText(const QString& text);
  // The first `length` bytes of `bytes`, which are ASCII and never change.
  EntryText(std::shared_ptr<const std::string> bytes, qsizetype length);

  qsizetype size() const { return wide_ ? text_.size() : size_; }
  bool isEmpty() const { return size() == 0; }
  bool isAscii() const { return !wide_; }
  // The ASCII bytes; empty for a UTF-16 text.
  std::string_view ascii() const;
  // Whether the text's bytes are `bytes` itself (not a copy of them).
  bool shares(const std::string* bytes) const { return !wide_ && bytes_.get() == bytes; }

  QChar at(qsizetype i) const;
  QString mid(qsizetype pos, qsizetype n) const;
  QString toQString() const { return mid(0, size()); }
  std::string toUtf8() const;
  // Characters [pos, pos + n). A long ASCII slice shares the bytes.
  EntryText slice(qsizetype pos, qsizetype n) const;

  void insert(qsizetype pos, const EntryText& text);
  void remove(qsizetype pos, qsizetype n);

  bool operator==(const EntryText& other) const;

 private:
  // Whether the bytes are the text's own and no one else's, all of them the
  // text: safe to change in place.
  bool alone() const;
  // The bytes to change in place; only when alone().
  std::string& ownBytes();
  void widen();

  std::shared_ptr<const std::string> bytes_;  // ASCII form
  qsizetype offset_ = 0;
  qsizetype size_ = 0;
  bool owned_ = false;  // bytes_ was made here, never handed out read-only
  QString text_;        // UTF-16 form
  bool wide_ = false;
};

}  // namespace velmora::ui
