// What assistive tools see of the entry box: an editable text, as QLineEdit
// shows itself, read a piece at a time.
#include <algorithm>
#include <limits>

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include "entry_box/entry_box.h"

namespace velmora::ui {

// Serves both the text and the editable-text interfaces from the one object. Every read and edit
// goes through box(), so the box's own code makes each change and reports it.
class EntryBoxAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit EntryBoxAccessible(EntryBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

  // Only the Value text is the box's content. Name, description and the other kinds come from the
  // plain widget handling.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return box()->text();
    return QAccessibleWidget::text(t);
  }

  // A new Value replaces the whole text through the box's own setText. The accessible update event
  // for that is sent from there.
  void setText(QAccessible::Text t, const QString& text) override {
    if (t != QAccessible::Value) {
      QAccessibleWidget::setText(t, text);
      return;
    }
    box()->setText(text);
  }

  // Worked out from the box at each call, so editable and readOnly are always opposite. Text stays
  // selectable in a read-only box.
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !box()->isReadOnly();
    s.readOnly = box()->isReadOnly();
    s.selectableText = true;
    return s;
  }

  // The static_cast is needed because each interface is a different base of this object, so each
  // has its own pointer within it.
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // --- QAccessibleTextInterface
  void addSelection(int start, int end) override { box()->setSelection(start, end - start); }
  // The box has no text attributes: the empty run starts and ends at `offset`.
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }
  int cursorPosition() const override { return clampInt(box()->cursorPosition()); }
  // Edges are the x of `offset` and of the next cursor stop, less the horizontal scroll, moved
  // into the contents rectangle past the margin. The top is vscroll_ and the height is one font
  // line. Should the next stop not lie past `offset`, the std::max makes right equal left, and
  // qMax gives a width of 1.
  QRect characterRect(int offset) const override {
    const EntryBox* b = box();
    const QRect cr = b->contentsRectForText();
    const qsizetype next = b->model_.nextCursorStop(offset);
    const qreal left = b->xOf(offset) - static_cast<qreal>(b->hscroll_);
    const qreal right = b->xOf(std::max<qsizetype>(next, offset)) - static_cast<qreal>(b->hscroll_);
    const QRect local(qRound(left) + cr.x() + EntryBox::kHorizontalMargin, b->vscroll_,
                      qMax(1, qRound(right - left)), b->fontMetrics().height());
    // Only the corner is mapped to the screen; the size stays as it was.
    return QRect(b->mapToGlobal(local.topLeft()), local.size());
  }
  // A line edit has at most one selection, so only index 0 exists.
  int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
  // The point comes in screen coordinates and is mapped into the widget before the hit test.
  int offsetAtPoint(const QPoint& point) const override {
    return clampInt(box()->cursorPositionAt(box()->mapFromGlobal(point)));
  }
  // Any other index, or no selection, leaves both ends at 0.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !box()->hasSelectedText()) return;
    *start = clampInt(box()->selectionStart());
    *end = clampInt(box()->selectionEnd());
  }
  // An end before start gives a length of 0, so an empty string. For example, text(5, 3) takes 0
  // characters.
  QString text(int start, int end) const override {
    return box()->content().mid(start, std::max(0, end - start));
  }
  // Finds the piece around `offset`, then the piece around the character just before that piece
  // starts. For "ab cd", word type, offset 3: the piece is "cd" at 3..5, so position 2 gives " "
  // at 2..3.
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                           int* end) const override {
    int s = 0, e = 0;
    textAtOffset(offset, type, &s, &e);
    // The piece starts the text, so nothing lies before it.
    if (s <= 0) {
      *start = *end = 0;
      return {};
    }
    return textAtOffset(s - 1, type, start, end);
  }
  // Same as above, but the next piece starts where the piece around `offset` ends.
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end) const override {
    int s = 0, e = 0;
    textAtOffset(offset, type, &s, &e);
    // That piece reaches the end, so an empty piece at the end is returned.
    if (e >= characterCount()) {
      *start = *end = characterCount();
      return {};
    }
    return textAtOffset(e, type, start, end);
  }
  // The piece of the given kind around `offset`, found in a window around it.
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                       int* end) const override {
    const int count = characterCount();
    // Offsets past the end are read as the end, and negative ones as 0.
    offset = std::clamp(offset, 0, count);
    QTextBoundaryFinder::BoundaryType finder;
    switch (type) {
      case QAccessible::CharBoundary:
        finder = QTextBoundaryFinder::Grapheme;
        break;
      case QAccessible::WordBoundary:
        finder = QTextBoundaryFinder::Word;
        break;
      case QAccessible::SentenceBoundary:
        finder = QTextBoundaryFinder::Sentence;
        break;
      // The box holds a single line.
      default:  // a line, a paragraph, no boundary: the one line
        *start = 0;
        *end = count;
        return text(0, count);
    }
    // Only about 1000 characters around `offset` are copied and scanned, whatever the text's
    // length. A piece longer than that is cut at the window's edges. For example, offset 10 in
    // 2000 characters gives the window 0..510.
    constexpr int kWindow = 500;
    const int from = std::max(0, offset - kWindow);
    const int to = std::min(count, offset + kWindow);
    const QString window = text(from, to);
    QTextBoundaryFinder boundaries(finder, window);
    boundaries.setPosition(offset - from);
    // On a boundary, the piece starts at `offset` itself. toPreviousBoundary gives -1 when none
    // lies before, and the std::max below turns that into the window's start.
    int s = boundaries.isAtBoundary() ? offset - from : int(boundaries.toPreviousBoundary());
    boundaries.setPosition(offset - from);
    // toNextBoundary gives -1 when no boundary follows, and then the piece runs to the window's
    // end.
    int e = int(boundaries.toNextBoundary());
    *start = from + std::max(0, s);
    *end = e < 0 ? to : from + e;
    return text(*start, *end);
  }
  // The index is ignored, as only one selection exists.
  void removeSelection(int) override { box()->deselect(); }
  void setCursorPosition(int position) override { box()->setCursorPosition(position); }
  // Converts the end into a length: start 2, end 5 selects 3 characters.
  void setSelection(int, int start, int end) override { box()->setSelection(start, end - start); }
  int characterCount() const override { return clampInt(box()->length()); }
  // The cursor goes to the end and then to the start, so the box has had it at both ends of the
  // piece and leaves it at the start.
  void scrollToSubstring(int start, int end) override {
    box()->setCursorPosition(end);
    box()->setCursorPosition(start);
  }

  // --- QAccessibleEditableTextInterface
  void deleteText(int start, int end) override {
    // Selecting the range first lets the box's own deletion make the change, with its undo history
    // and events.
    box()->setSelection(start, end - start);
    box()->del();
  }
  void insertText(int offset, const QString& text) override {
    // The cursor is placed first because insert puts the text at the cursor.
    box()->setCursorPosition(offset);
    box()->insert(text);
  }
  void replaceText(int start, int end, const QString& text) override {
    // The range is selected first, so the inserted text takes its place as one edit of the box.
    box()->setSelection(start, end - start);
    box()->insert(text);
  }

 private:
  // The widget is always an EntryBox, because the factory below only makes this interface for one.
  EntryBox* box() const { return static_cast<EntryBox*>(widget()); }
  // Qt's accessibility calls use int. Sizes above INT_MAX are capped, so 3,000,000,000 gives
  // 2,147,483,647.
  static int clampInt(qsizetype n) {
    return static_cast<int>(std::min<qsizetype>(n, std::numeric_limits<int>::max()));
  }
};

namespace {

// Matches the exact class name, so a subclass, whose name differs, is not matched. nullptr leaves
// the object to the other factories.
QAccessibleInterface* entryBoxAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String(EntryBox::staticMetaObject.className()) && object->isWidgetType())
    return new EntryBoxAccessible(static_cast<EntryBox*>(object));
  return nullptr;
}

}  // namespace

void installEntryBoxAccessibility() {
  // The static local is initialized once, even across threads, so the factory is installed only
  // once however often this is called.
  static const bool installed = [] {
    QAccessible::installFactory(entryBoxAccessible);
    return true;
  }();
  Q_UNUSED(installed);
}

}  // namespace velmora::ui
