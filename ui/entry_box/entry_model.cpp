// The entry box's editing model: the text and its changes, the cursor and
// the selection, as QLineEdit's line control makes them.
#include "entry_box/entry_model.h"

#include <algorithm>
#include <utility>

#include <QTextBoundaryFinder>

namespace velmora::ui {

// --- the text and its changes ------------------------------------------------

void EntryModel::textChangedAt(qsizetype pos, qsizetype removed, qsizetype inserted) {
  // The view hears of the change first; the flags are then left for finishChange to report.
  view_.textChangedAt(pos, removed, inserted);
  // inserted_ stays true until finishChange reads and clears it, so one insertion in a compound
  // edit marks the whole edit as inserting.
  if (inserted > 0) inserted_ = true;
  textDirty_ = true;
}

EditHistory::Line EntryModel::line() {
  // Hands EditHistory the text, the cursor and the selection, with a callback into textChangedAt,
  // so undo and redo reach the view the same way edits do.
  return {text_, cursor_, selStart_, selEnd_,
          [this](qsizetype pos, qsizetype removed, qsizetype inserted) {
            textChangedAt(pos, removed, inserted);
          }};
}

bool EntryModel::setText(const EntryText& text) {
  internalDeselect();
  const bool changed = !(text_ == text);
  text_ = text;
  history_.clear();
  cursor_ = text_.size();
  // Only a real difference marks the text dirty, so setting the same text sends no textChanged.
  textDirty_ = changed;
  inserted_ = false;
  // edited is false: a change made by the program does not count as the user's edit.
  finishChange(false);
  return changed;
}

void EntryModel::internalDeselect() {
  // The selection is marked dirty only if there was one to clear.
  selDirty_ |= selEnd_ > selStart_;
  selStart_ = selEnd_ = 0;
}

void EntryModel::internalInsert(const EntryText& text) {
  if (text.isEmpty()) return;
  // The selection is recorded before the insert, so undo can restore it.
  if (hasSelectedText()) history_.addSetSelection(line());
  // The view is told before the text changes, while the old text is still there.
  view_.willInsert(cursor_, text);
  const qsizetype at = cursor_;
  text_.insert(at, text);
  history_.addInsert(line(), at, text);
  cursor_ += text.size();
  textChangedAt(at, 0, text.size());
}

void EntryModel::internalDelete(bool wasBackspace) {
  // Removes the one UTF-16 unit at the cursor, which stays put; at the end of the text nothing
  // happens.
  if (cursor_ >= text_.size()) return;
  if (hasSelectedText()) history_.addSetSelection(line());
  history_.addRemoval(line(), wasBackspace ? EditHistory::Remove : EditHistory::Delete, cursor_, -1,
                      text_.slice(cursor_, 1), -1, -1);
  view_.willRemove(cursor_, 1);
  text_.remove(cursor_, 1);
  textChangedAt(cursor_, 1, 0);
}

void EntryModel::removeSelectedText() {
  if (selStart_ >= selEnd_ || selEnd_ > text_.size()) return;
  // separate makes this removal its own undo step, apart from any typing before it.
  history_.separate();
  history_.addSetSelection(line());
  const qsizetype n = selEnd_ - selStart_;
  if (selStart_ <= cursor_ && cursor_ < selEnd_) {
    // The cursor inside the selection: QLineEdit splits the commands so that
    // undo puts the cursor back where it stood.
    history_.addRemoval(line(), EditHistory::DeleteSelection, cursor_, -1,
                        text_.slice(selStart_, cursor_ - selStart_ + 1), -1, 1);
    if (selEnd_ - 1 > cursor_)
      history_.addRemoval(line(), EditHistory::DeleteSelection, selEnd_ - 2 - cursor_ + selStart_,
                          -1, text_.slice(cursor_ + 1, selEnd_ - cursor_ - 1), -1, -1);
  } else {
    history_.addRemoval(line(), EditHistory::RemoveSelection, selEnd_ - 1, -1,
                        text_.slice(selStart_, n), -1, -1);
  }
  view_.willRemove(selStart_, n);
  text_.remove(selStart_, n);
  textChangedAt(selStart_, n, 0);
  // Example: a selection of 10..20 with the cursor at 20 moves the cursor back 10, to 10; a cursor
  // at 15 moves back 5, also to 10; a cursor before 10 stays.
  if (cursor_ > selStart_) cursor_ -= std::min(cursor_, selEnd_) - selStart_;
  internalDeselect();
}

void EntryModel::finishChange(bool edited) {
  // Reports in a fixed order: text first, then selection, then cursor.
  if (textDirty_) {
    textDirty_ = false;
    view_.textChanged(edited, std::exchange(inserted_, false));
  }
  if (selDirty_) {
    selDirty_ = false;
    selectionChange();
  }
  // The view learns the cursor stayed, so it can act even when no move is signalled.
  if (cursor_ == lastCursorPos_) view_.cursorKept();
  emitCursorPositionChanged();
}

void EntryModel::emitCursorPositionChanged() {
  if (cursor_ == lastCursorPos_) return;
  const qsizetype old = lastCursorPos_;
  // lastCursorPos_ is updated before the view is called, so a re-entrant call sees no second move.
  lastCursorPos_ = cursor_;
  view_.cursorMoved(old, cursor_);
}

void EntryModel::moveCursor(qsizetype pos, bool mark) {
  view_.willMoveCursor();
  if (pos != cursor_) history_.separate();
  if (mark) {
    qsizetype anchor;
    // The anchor is the end of the selection away from the cursor, so extending keeps that far
    // end. For example, a selection of 5..9 with the cursor at 9, marked to 3, becomes 3..5.
    if (selEnd_ > selStart_ && cursor_ == selStart_)
      anchor = selEnd_;
    else if (selEnd_ > selStart_ && cursor_ == selEnd_)
      anchor = selStart_;
    else
      anchor = cursor_;
    selStart_ = std::min(anchor, pos);
    selEnd_ = std::max(anchor, pos);
  } else {
    internalDeselect();
  }
  cursor_ = pos;
  if (mark || selDirty_) {
    selDirty_ = false;
    selectionChange();
  }
  emitCursorPositionChanged();
}

bool EntryModel::setSelection(qsizetype start, qsizetype length) {
  // A start outside 0..size is refused with a warning, leaving the state unchanged.
  if (start < 0 || start > text_.size()) {
    qWarning("EntryBox::setSelection: Invalid start position (%lld)",
             static_cast<long long>(start));
    return false;
  }
  view_.willMoveCursor();
  if (length > 0) {
    if (start == selStart_ && start + length == selEnd_ && cursor_ == selEnd_) return false;
    selStart_ = start;
    // The end is clamped to the text, and the cursor sits at the selection's end.
    selEnd_ = std::min(start + length, text_.size());
    cursor_ = selEnd_;
  } else if (length < 0) {
    if (start == selEnd_ && start + length == selStart_ && cursor_ == selStart_) return false;
    // A negative length selects backward, clamped at 0; for example, start 5 and length -8 gives
    // 0..5 with the cursor at 0.
    selStart_ = std::max<qsizetype>(start + length, 0);
    selEnd_ = start;
    cursor_ = selStart_;
  } else if (selStart_ != selEnd_) {
    selStart_ = selEnd_ = 0;
    cursor_ = start;
  } else {
    cursor_ = start;
    emitCursorPositionChanged();
    return false;
  }
  selectionChange();
  emitCursorPositionChanged();
  return true;
}

void EntryModel::selectAll() {
  // Zeroing the selection first makes moveCursor take 0 as its anchor.
  selStart_ = selEnd_ = cursor_ = 0;
  moveCursor(text_.size(), true);
}

void EntryModel::deselect() {
  internalDeselect();
  finishChange();
}

void EntryModel::insert(const EntryText& text) {
  removeSelectedText();
  internalInsert(text);
  finishChange();
}

void EntryModel::clear() {
  selStart_ = 0;
  selEnd_ = text_.size();
  removeSelectedText();
  history_.separate();
  // finishChange(false): clearing counts as the program's change, not the user's edit.
  finishChange(false);
}

void EntryModel::backspace() {
  if (hasSelectedText()) {
    removeSelectedText();
  } else if (cursor_ > 0) {
    --cursor_;
    const QChar c = text_.at(cursor_);
    // A low surrogate with a high one before it is a single character, so both units go together.
    if (cursor_ > 0 && c.isLowSurrogate() && text_.at(cursor_ - 1).isHighSurrogate()) {
      // Both halves of a surrogate pair at once.
      internalDelete(true);
      --cursor_;
    }
    internalDelete(true);
  }
  finishChange();
}

void EntryModel::del() {
  if (hasSelectedText()) {
    removeSelectedText();
  } else {
    // Deletes up to the next grapheme boundary, one unit at a time at the same cursor. A letter
    // followed by a combining mark gives n = 2, and both go.
    qsizetype n = nextCursorStop(cursor_) - cursor_;
    while (n-- > 0) internalDelete(false);
  }
  finishChange();
}

void EntryModel::undo() {
  if (isUndoAvailable()) {
    internalDeselect();
    history_.undo(line());
    // History restores the text through the line callback; textDirty_ makes finishChange send
    // textChanged.
    textDirty_ = true;
    emitCursorPositionChanged();
  }
  finishChange();
}

void EntryModel::redo() {
  if (isRedoAvailable()) {
    internalDeselect();
    history_.redo(line());
    textDirty_ = true;
    emitCursorPositionChanged();
  }
  finishChange();
}

void EntryModel::recover() {
  history_.clear();
  selStart_ = selEnd_ = 0;
  cursor_ = std::clamp<qsizetype>(cursor_, 0, text_.size());
  // The flags are cleared, so nothing from the half-done edit is reported here.
  textDirty_ = selDirty_ = inserted_ = false;
}

// --- cursor stops and words, as QTextLayout finds them -----------------------

bool EntryModel::atSpace(qsizetype pos) const {
  const char16_t c = text_.at(pos).unicode();
  // Control characters are shown, and so taken, as blanks.
  return c == u' ' || c == u'\t' || c == 0xa0 || c == 0x2028 || c == 0x2029 || c < 0x20;
}

bool EntryModel::atWordSeparator(qsizetype pos) const {
  switch (text_.at(pos).unicode()) {
    case u'.':
    case u',':
    case u'?':
    case u'!':
    case u'@':
    case u'#':
    case u'$':
    case u':':
    case u';':
    case u'-':
    case u'<':
    case u'>':
    case u'[':
    case u']':
    case u'(':
    case u')':
    case u'{':
    case u'}':
    case u'=':
    case u'/':
    case u'+':
    case u'%':
    case u'&':
    case u'^':
    case u'*':
    case u'\'':
    case u'"':
    case u'`':
    case u'~':
    case u'|':
      return true;
    default:
      return false;
  }
}

qsizetype EntryModel::nextCursorStop(qsizetype pos) const {
  const qsizetype n = text_.size();
  if (pos < 0 || pos >= n) return pos;
  // In ASCII text each character is its own stop.
  if (text_.isAscii()) return pos + 1;
  const qsizetype from = std::max<qsizetype>(0, pos - 32);
  // Only a window from 32 before pos to 64 after is searched. If no boundary is found, the stop is
  // the window's end, clamped to the text.
  const QString window = text_.mid(from, pos - from + 64);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
  finder.setPosition(pos - from);
  const qsizetype next = finder.toNextBoundary();
  return next < 0 ? std::min(n, from + window.size()) : from + next;
}

qsizetype EntryModel::previousCursorStop(qsizetype pos) const {
  if (pos <= 0 || pos > text_.size()) return pos;
  if (text_.isAscii()) return pos - 1;
  const qsizetype from = std::max<qsizetype>(0, pos - 64);
  // The window reaches 64 back and 32 ahead. With no boundary found, the stop is the window's
  // start.
  const QString window = text_.mid(from, pos - from + 32);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
  finder.setPosition(pos - from);
  const qsizetype previous = finder.toPreviousBoundary();
  return previous < 0 ? from : from + previous;
}

qsizetype EntryModel::nextWordStop(qsizetype pos) const {
  const qsizetype n = text_.size();
  if (pos < 0 || pos >= n) return pos;
  // A run of separators or a run of word characters is passed over, then the blanks after it. In
  // "foo, bar", a move from 0 stops at 3, and a move from 3 stops at 5.
  if (atWordSeparator(pos)) {
    ++pos;
    while (pos < n && atWordSeparator(pos)) ++pos;
  } else {
    while (pos < n && !atSpace(pos) && !atWordSeparator(pos)) ++pos;
  }
  while (pos < n && atSpace(pos)) ++pos;
  return pos;
}

qsizetype EntryModel::previousWordStop(qsizetype pos) const {
  // Blanks are passed over first, then one run of either kind; in "foo, bar", a move from 8 stops
  // at 5.
  if (pos <= 0 || pos > text_.size()) return pos;
  while (pos > 0 && atSpace(pos - 1)) --pos;
  if (pos > 0 && atWordSeparator(pos - 1)) {
    --pos;
    while (pos > 0 && atWordSeparator(pos - 1)) --pos;
  } else {
    while (pos > 0 && !atSpace(pos - 1) && !atWordSeparator(pos - 1)) --pos;
  }
  return pos;
}

void EntryModel::cursorForward(bool mark, int steps) {
  qsizetype c = cursor_;
  for (; steps > 0; --steps) c = nextCursorStop(c);
  // Negative steps walk backward, stop by stop.
  for (; steps < 0; ++steps) c = previousCursorStop(c);
  moveCursor(c, mark);
}

void EntryModel::selectWordAtPos(qsizetype cursor) {
  // Starting one past the cursor makes a cursor on a word's first character still find that word's
  // start.
  qsizetype next = cursor + 1;
  if (next > text_.size()) --next;
  const qsizetype c = previousWordStop(next);
  moveCursor(c, false);
  qsizetype end = nextWordStop(c);
  while (end > cursor && text_.at(end - 1).isSpace()) --end;
  moveCursor(end, true);
}

}  // namespace velmora::ui
