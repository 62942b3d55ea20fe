// A single-line entry box whose cost follows what is visible, not the length
// of its text.
#pragma once

#include <array>
#include <list>
#include <memory>
#include <new>

#include <QBasicTimer>
#include <QPoint>
#include <QTextLayout>
#include <QWidget>

#include "entry_box/edit_history.h"
#include "entry_box/entry_text.h"
#include "entry_box/line_blocks.h"

class QMenu;
class QMimeData;
class QStyleOptionFrame;

namespace velmora::ui {

// Does what QLineEdit does for a user, with the same keys, mouse, menu,
// undo, clipboard, drag and drop, input methods and accessibility, and the
// same look; where QLineEdit lays out its whole text at every change, this
// box keeps the text once (ASCII results as one byte a character, shared
// with the root state that made them) and lays out only the blocks of it
// that are in view (LineBlocks places them). The clipboard, the X selection
// and a drag get the text only when another program asks for it.
// The line is laid out left to right; text margins, input masks,
// validators, completers and echo modes, which velmora does not use, are
// left out.
class EntryBox : public QWidget {
  Q_OBJECT
 public:
  explicit EntryBox(QWidget* parent = nullptr);
  ~EntryBox() override;

  // The text as a UTF-16 copy, as QLineEdit gives it. Reading a long text
  // this way costs two bytes a character; content() costs nothing.
  QString text() const;
  const EntryText& content() const { return text_; }
  qsizetype length() const { return text_.size(); }
  // A new text: no selection, no undo history, the cursor at the end.
  void setText(const EntryText& text);

  qsizetype cursorPosition() const { return cursor_; }
  void setCursorPosition(qsizetype pos);
  qsizetype cursorPositionAt(const QPoint& pos) const;
  QRect cursorRect() const;

  bool hasSelectedText() const { return !text_.isEmpty() && selEnd_ > selStart_; }
  QString selectedText() const;
  qsizetype selectionStart() const { return hasSelectedText() ? selStart_ : -1; }
  qsizetype selectionEnd() const { return hasSelectedText() ? selEnd_ : -1; }
  qsizetype selectionLength() const { return selectionEnd() - selectionStart(); }
  void setSelection(qsizetype start, qsizetype length);

  bool isUndoAvailable() const { return !readOnly_ && history_.canUndo(); }
  bool isRedoAvailable() const { return !readOnly_ && history_.canRedo(); }
  bool isReadOnly() const { return readOnly_; }
  void setReadOnly(bool readOnly);
  bool dragEnabled() const { return dragEnabled_; }
  void setDragEnabled(bool enabled) { dragEnabled_ = enabled; }

  void cursorForward(bool mark, int steps = 1);
  void cursorBackward(bool mark, int steps = 1) { cursorForward(mark, -steps); }
  void cursorWordForward(bool mark);
  void cursorWordBackward(bool mark);
  void home(bool mark) { moveCursor(0, mark); }
  void end(bool mark) { moveCursor(text_.size(), mark); }
  void backspace();
  void del();

  // Undo, Redo, Cut, Copy, Paste, Delete and Select All, as QLineEdit's menu
  // has them (Qt's translations give their captions); the caller owns it.
  QMenu* createStandardContextMenu();

  // Moves the cursor to `pos` and scrolls so that it stands in the middle of
  // the view, the characters on both sides of it in sight.
  void setCursorPositionCentred(qsizetype pos);

  // The characters in view at the last paint: [first, last).
  std::pair<qsizetype, qsizetype> visibleRange() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;

 public slots:
  void setText(const QString& text) { setText(EntryText(text)); }
  void clear();
  void selectAll();
  void deselect();
  void undo();
  void redo();
  void insert(const QString& text);
  void cut();
  void copy() const;
  void paste();

 signals:
  // The text changed, by the user or the program. (QLineEdit passes the
  // text along; here it would be a copy of ten million characters.)
  void textChanged();
  // The user changed the text; `inserted`: the change put characters in
  // (typing, pasting, a drop, an input method), not only took them out.
  void textEdited(bool inserted);
  void cursorPositionChanged(qsizetype oldPos, qsizetype newPos);
  void selectionChanged();
  void returnPressed();
  void editingFinished();
  // An edit, or the text handed to another program, found no memory; the
  // box stays whole (its undo history is dropped). Sent queued.
  void outOfMemory();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void initStyleOption(QStyleOptionFrame* option) const;

 private:
  friend class EntryBoxAccessible;

  // QLineEdit's margins around the text inside the frame's contents.
  static constexpr int kVerticalMargin = 1;
  static constexpr int kHorizontalMargin = 2;
  // What an input method, or an assistive tool's event, gets around the cursor.
  static constexpr qsizetype kSurrounding = 1000;

  bool handleEvent(QEvent* event);
  // After a failed allocation: the box made whole again, and outOfMemory.
  void recover(bool changed);
  // Runs `edit`; should an allocation in it fail, the box recovers.
  template <class Edit>
  void guarded(Edit edit);

  // --- editing, as QLineEdit's line control does it ------------------------
  EditHistory::Line line();
  void moveCursor(qsizetype pos, bool mark);
  void internalInsert(const EntryText& text);
  void internalDelete(bool wasBackspace);
  void removeSelectedText();
  void internalDeselect();
  void finishChange(bool edited = true);
  void emitCursorPositionChanged();
  // The selection changed: the cursor shown or hidden with it, and told.
  void selectionChange();
  void selectWordAtPos(qsizetype pos);
  void copyTo(int mode) const;  // a QClipboard::Mode
  void pasteFrom(int mode);
  void processShortcutOverride(QKeyEvent* event);
  bool isAcceptableInput(const QKeyEvent* event) const;
  void commitPreedit();
  bool composing() const { return !preedit_.isEmpty(); }
  // Records a change of [pos, pos + removed) to `inserted` characters.
  void textChangedAt(qsizetype pos, qsizetype removed, qsizetype inserted);

  // --- where characters are -----------------------------------------------
  bool atSpace(qsizetype pos) const;
  bool atWordSeparator(qsizetype pos) const;
  qsizetype nextCursorStop(qsizetype pos) const;
  qsizetype previousCursorStop(qsizetype pos) const;
  qsizetype nextWordStop(qsizetype pos) const;
  qsizetype previousWordStop(qsizetype pos) const;

  // --- layout of the blocks in view ---------------------------------------
  struct Laid {
    quint64 id = 0;  // the block's id and the preedit's generation
    quint64 preedit = 0;
    std::unique_ptr<QTextLayout> layout;
  };
  void measureFont();
  LineBlocks::Measure measurer() const;
  qint64 measure(const EntryText& text, qsizetype pos, qsizetype n) const;
  QString displayed(qsizetype pos, qsizetype n) const;
  QTextLayout& laidOut(qsizetype block) const;
  qsizetype preeditBlock() const;
  qint64 preeditShift() const;
  qreal blockLeft(qsizetype block) const;  // pixels, preedit included
  qreal naturalWidth() const;
  qreal xOf(qsizetype pos) const;  // text coordinates, pixels
  qsizetype positionAt(qreal x,
                       QTextLine::CursorPosition how = QTextLine::CursorBetweenCharacters) const;
  qreal cursorX() const;
  QRect contentsRectForText() const;
  QRect rectForPos(qsizetype pos) const;
  // The same rectangle in the box's coordinates.
  QRect rectForPosInBox(qsizetype pos) const;
  qsizetype xToPos(int x, QTextLine::CursorPosition how = QTextLine::CursorBetweenCharacters) const;
  bool inSelection(int x) const;
  void updateScroll(const QRect& lineRect);
  void setCursorVisible(bool visible);
  // Whether the style shows the cursor beside a selection.
  bool cursorShownWithSelection() const;
  // The box has the focus: the cursor blinks and is shown; with a selection
  // or a preedit, only if the style shows it beside a selection.
  void showCursorWithFocus();
  void updateCursorBlinking();
  void setBlinkingCursorEnabled(bool enabled);
  void drag();
  QMimeData* mimeFor(qsizetype pos, qsizetype n) const;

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
  bool dragEnabled_ = false;

  // The preedit string of an input method, shown at the cursor.
  QString preedit_;
  QList<QTextLayout::FormatRange> preeditFormats_;
  qsizetype preeditCursor_ = 0;
  bool hideCursor_ = false;
  quint64 preeditGeneration_ = 0;

  LineBlocks blocks_;
  // Widths of the characters that are measured one by one: those of numbers,
  // found (at each font change) to keep their widths next to each other.
  std::array<qint64, 128> advance_{};
  mutable std::list<Laid> laid_;  // the most recently used first

  // Scrolling and the cursor, as QLineEdit keeps them.
  qint64 hscroll_ = 0;
  bool centreCursor_ = false;  // the next paint centres the view on the cursor
  int vscroll_ = 0;
  bool cursorVisible_ = false;
  bool blinkStatus_ = true;
  bool blinkEnabled_ = false;
  QBasicTimer blinkTimer_;
  QBasicTimer tripleClickTimer_;
  QBasicTimer dragTimer_;
  QPoint tripleClick_;
  QPoint mousePressPos_;
  int mouseYThreshold_ = 0;
  bool clickCausedFocus_ = false;
  bool edited_ = false;  // since the last editingFinished
};

template <class Edit>
void EntryBox::guarded(Edit edit) {
  const qsizetype size = text_.size();
  const char* bytes = text_.ascii().data();
  try {
    edit();
  } catch (const std::bad_alloc&) {
    recover(text_.size() != size || text_.ascii().data() != bytes);
  }
}

}  // namespace velmora::ui
