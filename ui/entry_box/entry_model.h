// The entry box's editing, apart from the widget that shows it.
#pragma once

#include "entry_box/edit_history.h"
#include "entry_box/entry_text.h"

namespace velmora::ui {

// The text, the cursor, the selection and the undo history of the entry box,
// and every edit of them as QLineEdit's line control makes it: typing,
// deleting by character and by word, replacing a selection, undo and redo.
// It needs no widget and no window (QtCore alone), so its editing is tested
// on its own; the EntryBox widget lays it out, paints it, and turns keys,
// the mouse, the clipboard and input methods into its edits.
// A change is told to the View as QLineEdit tells it: the text's pieces as
// they change, then, once the edit is finished, the text, the selection and
// the cursor, in that order.
class EntryModel {
 public:
  // What the widget around the model does with its changes.
  class View {
   public:
    // Characters [pos, pos + removed) became `inserted` characters (already
    // in the text): the widget measures what changed.
    virtual void textChangedAt(qsizetype pos, qsizetype removed, qsizetype inserted) = 0;
    // Before `text` goes in at `pos`, or [pos, pos + n) goes out: an
    // assistive tool hears of it while the text still holds it.
    virtual void willInsert(qsizetype pos, const EntryText& text) = 0;
    virtual void willRemove(qsizetype pos, qsizetype n) = 0;
    // Before the cursor moves: an input method's composition is committed.
    virtual void willMoveCursor() = 0;
    // An edit is finished. The text changed (`edited`: by the user, not by
    // setText; `inserted`: characters went in, not only out).
    virtual void textChanged(bool edited, bool inserted) = 0;
    virtual void selectionChanged() = 0;
    virtual void cursorMoved(qsizetype oldPos, qsizetype newPos) = 0;
    // The edit ended with the cursor where it stood.
    virtual void cursorKept() = 0;

   protected:
    ~View() = default;
  };

  explicit EntryModel(View& view) : view_(view) {}
  EntryModel(const EntryModel&) = delete;
  EntryModel& operator=(const EntryModel&) = delete;

  const EntryText& text() const { return text_; }
  qsizetype cursor() const { return cursor_; }
  // The selection [selStart, selEnd); empty when the two are equal.
  qsizetype selStart() const { return selStart_; }
  qsizetype selEnd() const { return selEnd_; }
  bool hasSelectedText() const { return !text_.isEmpty() && selEnd_ > selStart_; }
  bool isReadOnly() const { return readOnly_; }
  void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool isUndoAvailable() const { return !readOnly_ && history_.canUndo(); }
  bool isRedoAvailable() const { return !readOnly_ && history_.canRedo(); }

  // A new text: no selection, no undo history, the cursor at the end.
  // Whether it differs from the old one.
  bool setText(const EntryText& text);
  void clear();
  void insert(const EntryText& text);
  void backspace();
  void del();
  void undo();
  void redo();

  void moveCursor(qsizetype pos, bool mark);
  // Whether it changed the selection (and told the View so).
  bool setSelection(qsizetype start, qsizetype length);
  void selectAll();
  void deselect();
  void cursorForward(bool mark, int steps);
  void cursorWordForward(bool mark) { moveCursor(nextWordStop(cursor_), mark); }
  void cursorWordBackward(bool mark) { moveCursor(previousWordStop(cursor_), mark); }
  void selectWordAtPos(qsizetype pos);

  // The next edit starts a new undo group (a paste, a deletion from a menu).
  void separate() { history_.separate(); }
  // Takes out the selection, telling the View of the pieces only; a
  // finishChange() tells the rest.
  void removeSelectedText();
  // Puts `text` in at the cursor, likewise.
  void internalInsert(const EntryText& text);
  // Tells the View what the edits since the last call changed.
  void finishChange(bool edited = true);
  // Tells the View of a cursor moved since the last call, if it moved.
  void emitCursorPositionChanged();
  // An input method's edit places the cursor and the selection itself; the
  // caller tells the View with finishChange() and selectionChanged.
  void placeCursor(qsizetype pos) { cursor_ = pos; }
  void placeSelection(qsizetype start, qsizetype end) {
    selStart_ = start;
    selEnd_ = end;
  }

  // After an edit that failed half way (out of memory): the undo history,
  // which may no longer match the text, dropped; no selection; the cursor
  // inside the text; nothing pending.
  void recover();

  // Where a cursor may stand after or before `pos`: a grapheme's edge.
  qsizetype nextCursorStop(qsizetype pos) const;
  qsizetype previousCursorStop(qsizetype pos) const;
  // Where a word move from `pos` stops, as QTextLayout's word boundaries.
  qsizetype nextWordStop(qsizetype pos) const;
  qsizetype previousWordStop(qsizetype pos) const;

 private:
  EditHistory::Line line();
  void internalDelete(bool wasBackspace);
  void internalDeselect();
  void selectionChange() { view_.selectionChanged(); }
  void textChangedAt(qsizetype pos, qsizetype removed, qsizetype inserted);
  bool atSpace(qsizetype pos) const;
  bool atWordSeparator(qsizetype pos) const;

  View& view_;
  EntryText text_;
  qsizetype cursor_ = 0;
  qsizetype selStart_ = 0;
  qsizetype selEnd_ = 0;
  qsizetype lastCursorPos_ = -1;
  EditHistory history_;
  bool textDirty_ = false;
  bool selDirty_ = false;
  bool inserted_ = false;  // the change under way put characters in
  bool readOnly_ = false;
};

}  // namespace velmora::ui
