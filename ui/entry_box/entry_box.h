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

#include "entry_box/entry_model.h"
#include "entry_box/entry_text.h"
#include "entry_box/line_blocks.h"

class QMenu;
class QMimeData;
class QStyleOptionFrame;

namespace velmora::ui {

// Does what QLineEdit does for a user, with the same keys, mouse, menu,
// undo, clipboard, drag and drop, input methods and accessibility, and the
// same look. As QLineEdit leaves its editing to a line control, this box
// leaves its text, cursor, selection and undo to an EntryModel, which needs
// no widget; where QLineEdit lays out its whole text at every change, this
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
  const EntryText& content() const { return model_.text(); }
  qsizetype length() const { return model_.text().size(); }
  // A new text: no selection, no undo history, the cursor at the end.
  void setText(const EntryText& text);

  qsizetype cursorPosition() const { return model_.cursor(); }
  void setCursorPosition(qsizetype pos);
  qsizetype cursorPositionAt(const QPoint& pos) const;
  QRect cursorRect() const;

  bool hasSelectedText() const { return model_.hasSelectedText(); }
  QString selectedText() const;
  qsizetype selectionStart() const { return hasSelectedText() ? model_.selStart() : -1; }
  qsizetype selectionEnd() const { return hasSelectedText() ? model_.selEnd() : -1; }
  qsizetype selectionLength() const { return selectionEnd() - selectionStart(); }
  void setSelection(qsizetype start, qsizetype length);

  bool isUndoAvailable() const { return model_.isUndoAvailable(); }
  bool isRedoAvailable() const { return model_.isRedoAvailable(); }
  bool isReadOnly() const { return model_.isReadOnly(); }
  void setReadOnly(bool readOnly);
  bool dragEnabled() const { return dragEnabled_; }
  void setDragEnabled(bool enabled) { dragEnabled_ = enabled; }

  void cursorForward(bool mark, int steps = 1) { model_.cursorForward(mark, steps); }
  void cursorBackward(bool mark, int steps = 1) { model_.cursorForward(mark, -steps); }
  void cursorWordForward(bool mark) { model_.cursorWordForward(mark); }
  void cursorWordBackward(bool mark) { model_.cursorWordBackward(mark); }
  void home(bool mark) { model_.moveCursor(0, mark); }
  void end(bool mark) { model_.moveCursor(length(), mark); }
  void backspace() { model_.backspace(); }
  void del() { model_.del(); }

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
  void selectAll() { model_.selectAll(); }
  void deselect() { model_.deselect(); }
  void undo();
  void redo();
  void insert(const QString& text) { model_.insert(EntryText(text)); }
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

  // The model's changes, turned into the widget's: the blocks measured,
  // painting, signals, the input method and assistive tools told.
  class ModelView final : public EntryModel::View {
   public:
    explicit ModelView(EntryBox& box) : box_(box) {}
    void textChangedAt(qsizetype pos, qsizetype removed, qsizetype inserted) override;
    void willInsert(qsizetype pos, const EntryText& text) override;
    void willRemove(qsizetype pos, qsizetype n) override;
    void willMoveCursor() override;
    void textChanged(bool edited, bool inserted) override;
    void selectionChanged() override;
    void cursorMoved(qsizetype oldPos, qsizetype newPos) override;
    void cursorKept() override;

   private:
    EntryBox& box_;
  };

  // --- the widget's part of editing ----------------------------------------
  // The selection changed: the cursor shown or hidden with it, and told.
  void selectionChange();
  void copyTo(int mode) const;  // a QClipboard::Mode
  void pasteFrom(int mode);
  void processShortcutOverride(QKeyEvent* event);
  bool isAcceptableInput(const QKeyEvent* event) const;
  void commitPreedit();
  bool composing() const { return !preedit_.isEmpty(); }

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

  ModelView modelView_{*this};
  EntryModel model_{modelView_};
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
  const qsizetype size = model_.text().size();
  const char* bytes = model_.text().ascii().data();
  try {
    edit();
  } catch (const std::bad_alloc&) {
    recover(model_.text().size() != size || model_.text().ascii().data() != bytes);
  }
}

}  // namespace velmora::ui
