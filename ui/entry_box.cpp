/*
 * A single-line text entry widget that follows QLineEdit's behaviour but keeps its text in an
 * EntryText and splits it into measured blocks (LineBlocks), so that only the blocks in view are
 * laid out with QTextLayout and drawn. Every change goes through internalInsert, internalDelete or
 * removeSelectedText. These record the edit in EditHistory, update the blocks through
 * textChangedAt and set dirty flags, and finishChange then emits the change signals in a fixed
 * order. An input method's preedit is kept apart from the text and spliced only into the layout of
 * the block holding the cursor. Blocks after that block are shifted right by the preedit's width.
 * Each event passes through event(), and each menu action through guarded, which catch
 * std::bad_alloc and call recover so the box's state is made consistent again.
 */
#include "ui/entry_box.h"

#include <algorithm>
#include <limits>
#include <new>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace velmora::ui {

// Called first in the constructor, so each box runs it before any other setup.
void installEntryBoxAccessibility();  // entry_box_accessible.cpp

namespace {

// QLineEdit's margins around the text inside the frame's contents.
constexpr int kVerticalMargin = 1;
// Applied on both sides of the line: widget-to-text x conversions subtract it together with the
// content rect's left edge.
constexpr int kHorizontalMargin = 2;
// Block layouts kept between paints: the blocks in view and a few around.
constexpr std::size_t kLaidKept = 8;
// What an input method sees around the cursor.
constexpr qsizetype kSurrounding = 1000;
// The characters of numbers: measured one by one when they keep their
// widths next to each other (no kerning between them).
constexpr char kNumberCharacters[] = "0123456789,.+- ";

// The text as the line shows it: control characters as blanks, as QLineEdit
// shows them (a font has no glyph for them).
QString displayedOf(const EntryText& text, qsizetype pos, qsizetype n) {
  // Replaces one character with one blank, so positions in the shown string equal positions in the
  // text; layouts and cursorToX rely on that. Tab (0x09) is kept as it is.
  QString shown = text.mid(pos, n);
  for (QChar& c : shown)
    if ((c.unicode() < 0x20 && c.unicode() != 0x09) || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      c = QChar(0x20);
  return shown;
}

// Trailing spaces are counted in naturalTextWidth; without IncludeTrailingSpaces, a block ending
// in blanks would measure short, and the blocks after it would be placed too far left.
QTextOption lineOption() {
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  return option;
}

// Widths are kept as integer 1/64 pixels so that block widths add up exactly; for example 7.25 px
// becomes 464 units.
qint64 toUnits(qreal pixels) { return qRound64(pixels * 64); }

// The tab puts the shortcut text in QMenu's shortcut column; the result is empty when the
// application hides shortcuts in context menus.
QString menuShortcut(QKeySequence::StandardKey key) {
  if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus)) return {};
  return u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
}

// The clipboard's, the X selection's or a drag's text: a piece of the box's
// text, written out only when another program (or a paste) asks for it.
class TextMime : public QMimeData {
 public:
  // The text is held as a slice, and the owner as a QPointer, so that data left on the clipboard
  // after the box is destroyed does not signal a deleted widget.
  TextMime(EntryText text, EntryBox* owner) : text_(std::move(text)), owner_(owner) {}
  // Plain text is the only format offered, both here and in hasFormat.
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }
  bool hasFormat(const QString& mimeType) const override {
    return mimeType == QLatin1String("text/plain");
  }

 protected:
  // A QByteArray request gets UTF-8 bytes; any other requested type gets a QString.
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (!hasFormat(mimeType)) return {};
    // Written out for the program that asks; without the memory for it, that
    // program gets nothing and the box says why.
    try {
      if (type.id() == QMetaType::QByteArray) {
        const std::string utf8 = text_.toUtf8();
        return QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
      }
      return text_.toQString();
    } catch (const std::bad_alloc&) {
      // Queued, so the box gets the signal from its event loop rather than from inside the
      // clipboard's request.
      if (owner_ != nullptr) QMetaObject::invokeMethod(owner_, &EntryBox::outOfMemory, Qt::QueuedConnection);
      return {};
    }
  }

 private:
  EntryText text_;
  QPointer<EntryBox> owner_;
};

// The platform theme's keyboard scheme, as QLineEdit follows it, read from
// the key bindings that only one scheme has: Alt+Shift+Backspace redoes only
// in the Windows scheme, Ctrl+Shift+Insert pastes only in the X11 one.
bool windowsKeys() {
  return QKeySequence::keyBindings(QKeySequence::Redo)
      .contains(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Backspace));
}

// Like windowsKeys, the bindings are looked up on each call, so a change of theme is picked up by
// the next key press.
bool x11Keys() {
  return QKeySequence::keyBindings(QKeySequence::Paste)
      .contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert));
}

}  // namespace

// Set up as QLineEdit sets itself up: an I-beam cursor, strong focus, input method enabled,
// expanding width with fixed height, a Base background, and mouse tracking for moves during
// selection.
EntryBox::EntryBox(QWidget* parent) : QWidget(parent) {
  installEntryBoxAccessibility();
#ifndef QT_NO_CURSOR
  setCursor(Qt::IBeamCursor);
#endif
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
  setBackgroundRole(QPalette::Base);
  setAttribute(Qt::WA_KeyCompression);
  setMouseTracking(true);
  setAcceptDrops(true);
  setAttribute(Qt::WA_MacShowFocusRect);
  // Read again on each StyleChange in handleEvent.
  mouseYThreshold_ = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
  // Builds the advance table and the blocks for the empty text, so they exist before the first
  // paint or query.
  measureFont();
}

EntryBox::~EntryBox() = default;

// --- text, measured -------------------------------------------------------

void EntryBox::measureFont() {
  // Fills advance_ with per-character widths for the number characters only; measure sums these
  // instead of laying out text.
  const QFontMetricsF metrics(font());
  // -1 marks a character that cannot be summed; every character outside kNumberCharacters keeps it
  // and sends measure to the text layout.
  advance_.fill(-1);
  for (const char* c = kNumberCharacters; *c != '\0'; ++c)
    advance_[static_cast<unsigned char>(*c)] = toUnits(metrics.horizontalAdvance(QLatin1Char(*c)));
  // Measure, do not assume: a pair whose width is not the sum of its two
  // (kerning) sends both characters to the text layout.
  for (const char* a = kNumberCharacters; *a != '\0'; ++a)
    for (const char* b = kNumberCharacters; *b != '\0'; ++b) {
      const auto ia = static_cast<unsigned char>(*a);
      const auto ib = static_cast<unsigned char>(*b);
      // A character already dropped by an earlier pair is skipped, so one kerned pair removes both
      // characters for good.
      if (advance_[ia] < 0 || advance_[ib] < 0) continue;
      // Example: if "1" is 320 units and "," is 160, but "1," measures 467 instead of 480, both
      // "1" and "," are set to -1.
      const QString pair = QString(QLatin1Char(*a)) + QLatin1Char(*b);
      if (toUnits(metrics.horizontalAdvance(pair)) != advance_[ia] + advance_[ib])
        advance_[ia] = advance_[ib] = -1;
    }
  // Cached layouts were built with the old font, so all of them are dropped.
  laid_.clear();
  // Every block is measured again with the new advances.
  blocks_.reset(text_, measurer());
}

// The returned function captures this, so LineBlocks can call back into measure; it is valid only
// while the box lives.
LineBlocks::Measure EntryBox::measurer() const {
  return [this](const EntryText& text, qsizetype pos, qsizetype n) { return measure(text, pos, n); };
}

// Fast path: for a piece made only of summable characters, the width is the sum of their advances.
// Example: "12.5" with advances 320, 320, 160 and 320 gives 1120 units, which is 17.5 px. Any
// other character stops the sum, and the piece is laid out instead.
qint64 EntryBox::measure(const EntryText& text, qsizetype pos, qsizetype n) const {
  qint64 width = 0;
  bool summed = true;
  if (text.isAscii()) {
    for (const char c : text.ascii().substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(n))) {
      // The mask keeps the index within 0..127; a byte with its high bit set is caught on the next
      // line and leaves the sum.
      const qint64 w = advance_[static_cast<unsigned char>(c) & 0x7f];
      if (w < 0 || (static_cast<unsigned char>(c) & 0x80) != 0) {
        summed = false;
        break;
      }
      width += w;
    }
  } else {
    for (qsizetype i = pos; i < pos + n; ++i) {
      const char16_t c = text.at(i).unicode();
      // Characters from 128 up have no entry in the table and always take the layout path.
      const qint64 w = c < 128 ? advance_[c] : -1;
      if (w < 0) {
        summed = false;
        break;
      }
      width += w;
    }
  }
  if (summed) return width;
  // One unwrapped line of the displayed piece; its natural width, in units, is the piece's width.
  QTextLayout layout(displayedOf(text, pos, n), font());
  layout.setTextOption(lineOption());
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  return toUnits(line.naturalTextWidth());
}

QString EntryBox::displayed(qsizetype pos, qsizetype n) const { return displayedOf(text_, pos, n); }

// The preedit is shown at the cursor, so the preedit block is the block LineBlocks assigns to the
// cursor position.
qsizetype EntryBox::preeditBlock() const { return blocks_.blockOf(cursor_); }

// Returns a QTextLayout from a small cache ordered by most recent use. The cache key is the block
// id plus the preedit generation, which is 0 for layouts without a preedit. A hit is moved to the
// front; a miss builds the layout and may evict the oldest entry. A returned reference stays valid
// while its entry remains among the kept ones, because splicing moves the list node but not the
// layout.
QTextLayout& EntryBox::laidOut(qsizetype b) const {
  const LineBlocks::Block& block = blocks_.block(b);
  const bool withPreedit = composing() && b == preeditBlock();
  // preeditGeneration_ is bumped on every preedit change, so a layout built with an older preedit
  // is never matched again.
  const quint64 preedit = withPreedit ? preeditGeneration_ : 0;
  for (auto it = laid_.begin(); it != laid_.end(); ++it)
    if (it->id == block.id && it->preedit == preedit) {
      laid_.splice(laid_.begin(), laid_, it);
      return *laid_.front().layout;
    }
  const qsizetype start = blocks_.start(b);
  auto layout = std::make_unique<QTextLayout>(displayed(start, block.length), font());
  layout->setCacheEnabled(true);
  layout->setTextOption(lineOption());
  if (withPreedit) {
    // The preedit area's position is the cursor's offset inside the block.
    layout->setPreeditArea(static_cast<int>(cursor_ - start), preedit_);
    QList<QTextLayout::FormatRange> formats = preeditFormats_;
    // Preedit formats are stored in text positions; the layout needs block positions. For example,
    // 105 in a block starting at 100 becomes 5.
    for (QTextLayout::FormatRange& f : formats) f.start -= static_cast<int>(start);
    layout->setFormats(formats);
  }
  layout->beginLayout();
  layout->createLine();
  layout->endLayout();
  laid_.push_front(Laid{block.id, preedit, std::move(layout)});
  // At most kLaidKept layouts are kept; the entry just built is at the front, so it is never the
  // one evicted.
  if (laid_.size() > kLaidKept) laid_.pop_back();
  return *laid_.front().layout;
}

// The width the preedit adds: the preedit block's laid-out width minus its measured width. It is 0
// when nothing is being composed.
qint64 EntryBox::preeditShift() const {
  if (!composing()) return 0;
  const qsizetype b = preeditBlock();
  return toUnits(laidOut(b).lineAt(0).naturalTextWidth()) - blocks_.block(b).width;
}

// Converts units to pixels and moves blocks after the preedit block right by the shift. For
// example, a left of 6400 units with a shift of 640 gives 110 px.
qreal EntryBox::blockLeft(qsizetype b) const {
  qint64 left = blocks_.left(b);
  if (composing() && b > preeditBlock()) left += preeditShift();
  return static_cast<qreal>(left) / 64;
}

qreal EntryBox::naturalWidth() const { return static_cast<qreal>(blocks_.width() + preeditShift()) / 64; }

// x in text coordinates: the block's left edge plus the cursor x inside the block's layout. In the
// preedit block, the input method's preedit cursor offset is added.
qreal EntryBox::xOf(qsizetype pos) const {
  const qsizetype b = blocks_.blockOf(pos);
  qsizetype at = pos - blocks_.start(b);
  if (composing() && b == preeditBlock()) at += preeditCursor_;
  return blockLeft(b) + laidOut(b).lineAt(0).cursorToX(static_cast<int>(at));
}

qreal EntryBox::cursorX() const { return xOf(cursor_); }

// Maps a text x (pixels) to a position in the text. While composing, blocks after the preedit
// block sit preeditShift further right. An x past the widened block's right end is looked up with
// the shift taken off, and in no block before p+1. An x from that block's left edge up to its end
// belongs to it. Example: block p at 0 with width 3200 units and a 640 shift: 55 px (3520) stays
// in p, and 70 px (4480) is looked up as 3840.
qsizetype EntryBox::positionAt(qreal x, QTextLine::CursorPosition how) const {
  qsizetype b = blocks_.blockAt(toUnits(x));
  if (composing()) {
    const qsizetype p = preeditBlock();
    const qint64 units = toUnits(x);
    const qint64 preeditEnd = blocks_.left(p) + blocks_.block(p).width + preeditShift();
    if (units >= preeditEnd && p + 1 < blocks_.count())
      b = std::max(p + 1, blocks_.blockAt(units - preeditShift()));
    else if (units >= blocks_.left(p))
      b = p;
  }
  const qsizetype at = laidOut(b).lineAt(0).xToCursor(x - blockLeft(b), how);
  // Clamped to the block's own length, so a hit inside the preedit's extra characters cannot give
  // a position past the block.
  return blocks_.start(b) + std::clamp<qsizetype>(at, 0, blocks_.block(b).length);
}

// --- geometry, as QLineEdit computes it --------------------------------------

void EntryBox::initStyleOption(QStyleOptionFrame* option) const {
  option->initFrom(this);
  option->rect = contentsRect();
  option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
  option->midLineWidth = 0;
  option->state |= QStyle::State_Sunken;
  if (readOnly_) option->state |= QStyle::State_ReadOnly;
  option->features = QStyleOptionFrame::None;
}

QRect EntryBox::contentsRectForText() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

// A rect around the position, 5 px to the left of the cursor and 9 px wider than it. y is 0;
// callers add vscroll_ and the content left edge.
QRect EntryBox::rectForPos(qsizetype pos) const {
  const qsizetype b = blocks_.blockOf(pos);
  const QTextLine line = laidOut(b).lineAt(0);
  // Relative to the scroll: in text coordinates the left edge of a cursor
  // ten million digits in lies past what an int holds at a hundred million.
  const qint64 cix = qRound64(xOf(pos));
  QStyleOptionFrame option;
  initStyleOption(&option);
  const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, this);
  const int height = qRound(line.height()) + 1;
  // The scroll is subtracted while the value is still 64-bit; only the on-screen offset is
  // narrowed to int.
  return QRect(static_cast<int>(cix - hscroll_) - 5, 0, width + 9, height);
}

// In widget coordinates; vscroll_ is the value the last paint computed.
QRect EntryBox::cursorRect() const {
  const QRect cr = contentsRectForText();
  return rectForPos(cursor_).translated(cr.x() + kHorizontalMargin, vscroll_);
}

// Example: content left 3, margin 2, hscroll_ 100 and widget x 25 give text x 120 px.
qsizetype EntryBox::xToPos(int x, QTextLine::CursorPosition how) const {
  const QRect cr = contentsRectForText();
  const qreal textX = static_cast<qreal>(x - cr.x() - kHorizontalMargin) + static_cast<qreal>(hscroll_);
  return positionAt(textX, how);
}

qsizetype EntryBox::cursorPositionAt(const QPoint& pos) const { return xToPos(pos.x()); }

// CursorOnCharacter gives the character under x, so a click on either half of the last selected
// character counts as inside the selection.
bool EntryBox::inSelection(int x) const {
  if (selStart_ >= selEnd_) return false;
  const qsizetype pos = xToPos(x, QTextLine::CursorOnCharacter);
  return pos >= selStart_ && pos < selEnd_;
}

// The positions at the left and right edges of the text area at the current scroll.
std::pair<qsizetype, qsizetype> EntryBox::visibleRange() const {
  const QRect cr = contentsRectForText();
  const int width = cr.width() - 2 * kHorizontalMargin;
  return {positionAt(static_cast<qreal>(hscroll_)),
          positionAt(static_cast<qreal>(hscroll_ + width))};
}

// QLineEdit's hint: 17 widths of 'x' wide, and as tall as the font (at least 14, or the small icon
// size minus 2), plus margins; the style then adds its frame.
QSize EntryBox::sizeHint() const {
  ensurePolished();
  const QFontMetrics fm(font());
  const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  const int h = qMax(fm.height(), qMax(14, iconSize - 2)) + 2 * kVerticalMargin;
  const int w = fm.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin;
  QStyleOptionFrame option;
  initStyleOption(&option);
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

// The minimum is one widest character across and one line high.
QSize EntryBox::minimumSizeHint() const {
  ensurePolished();
  const QFontMetrics fm = fontMetrics();
  const int h = fm.height() + qMax(2 * kVerticalMargin, fm.leading());
  const int w = fm.maxWidth() + 2 * kHorizontalMargin;
  QStyleOptionFrame option;
  initStyleOption(&option);
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

// QLineEdit's horizontal scrolling: the cursor stays in view, a text that
// fits stays at the left, a text that ends inside the view ends at its right.
void EntryBox::updateScroll(const QRect& lineRect) {
  // A worked case: the view is 200 wide and the text 500, with hscroll_ 0. A cursor at 250 gives
  // 250-0 >= 200, so hscroll_ becomes 51 and the cursor sits at 199. Moving it back to 30 gives
  // 30-51 < 0, so hscroll_ becomes 30. Shrinking the text to 220 (widthUsed) with the cursor at
  // 210 gives 220-30 < 200, so hscroll_ becomes 21 and the text's end meets the right edge.
  const qint64 cix = qRound64(cursorX());
  // The +1 leaves room for the cursor after the last character.
  const qint64 widthUsed = qRound64(naturalWidth()) + 1;
  const qint64 width = lineRect.width();
  // The request is consumed on every call. It centres the cursor only when the text is wider than
  // the view, and the rules below still run afterwards.
  if (std::exchange(centreCursor_, false) && widthUsed > width)
    hscroll_ = std::clamp<qint64>(cix - width / 2, 0, widthUsed - width + 1);
  if (widthUsed <= width)
    hscroll_ = 0;
  else if (cix - hscroll_ >= width)
    hscroll_ = cix - width + 1;
  else if (cix - hscroll_ < 0 && hscroll_ < widthUsed)
    hscroll_ = cix;
  else if (widthUsed - hscroll_ < width)
    hscroll_ = widthUsed - width + 1;
  else
    hscroll_ = std::max<qint64>(0, hscroll_);
}

// The style draws the frame. Drawing is clipped to the contents, the line is centred vertically,
// and the scroll is brought up to date before anything is placed.
void EntryBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette colours = palette();
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
  const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
  painter.setClipRect(r);

  const QFontMetrics fm = fontMetrics();
  // Stored for cursorRect and input method queries. Example: content y 2, height 20 and font
  // height 15 give 2 + 3 = 5.
  vscroll_ = r.y() + (r.height() - fm.height() + 1) / 2;
  const QRect lineRect(r.x() + kHorizontalMargin, vscroll_, r.width() - 2 * kHorizontalMargin,
                       fm.height());
  updateScroll(lineRect);
  painter.setPen(colours.text().color());

  // Only the blocks in view are laid out and drawn, each at its place.
  const qsizetype first = blocks_.blockAt(hscroll_ * 64);
  qsizetype last = blocks_.blockAt((hscroll_ + lineRect.width()) * 64);
  if (composing()) last = std::min(last + 1, blocks_.count() - 1);  // the preedit widens one
  // x places the block at its left edge less the scroll. y shifts the layout up by the difference
  // between its line's ascent and the font's, so every block's baseline lines up with the font
  // metrics.
  const auto origin = [&](qsizetype b) {
    const QTextLine line = laidOut(b).lineAt(0);
    return QPointF(static_cast<qreal>(lineRect.x() - hscroll_) + blockLeft(b),
                   lineRect.y() - (qRound(line.ascent()) - fm.ascent()));
  };
  for (qsizetype b = first; b <= last; ++b) {
    QList<QTextLayout::FormatRange> selections;
    const qsizetype start = blocks_.start(b);
    const qsizetype end = start + blocks_.block(b).length;
    // The selection is cut to this block and made block-relative. Example: a selection of 95..130
    // in block 100..120 gives start 0 and length 20.
    if (hasSelectedText() && selStart_ < end && selEnd_ > start) {
      QTextLayout::FormatRange range;
      range.start = static_cast<int>(std::max(selStart_, start) - start);
      range.length = static_cast<int>(std::min(selEnd_, end) - start) - range.start;
      range.format.setBackground(colours.brush(QPalette::Highlight));
      range.format.setForeground(colours.brush(QPalette::HighlightedText));
      selections.append(range);
    }
    laidOut(b).draw(&painter, origin(b), selections, r);
  }
  // The cursor is drawn only when visible, editable, not hidden by the input method's cursor
  // attribute, and in the on phase of its blink.
  if (cursorVisible_ && !readOnly_ && !hideCursor_ && blinkStatus_) {
    const qsizetype b = blocks_.blockOf(cursor_);
    qsizetype at = cursor_ - blocks_.start(b);
    if (composing() && b == preeditBlock()) at += preeditCursor_;
    laidOut(b).drawCursor(&painter, origin(b), static_cast<int>(at),
                          style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel, this));
  }
}

// --- the text and its changes ---------------------------------------------------

QString EntryBox::text() const { return text_.toQString(); }

// Copied out of the text; an empty QString when nothing is selected.
QString EntryBox::selectedText() const {
  return hasSelectedText() ? text_.mid(selStart_, selEnd_ - selStart_) : QString();
}

// Every text change ends here, including those EditHistory replays through line(): the blocks are
// re-measured around the change, and the flags tell finishChange what to emit.
void EntryBox::textChangedAt(qsizetype pos, qsizetype removed, qsizetype inserted) {
  blocks_.update(text_, pos, removed, inserted,
                 measurer());
  if (inserted > 0) inserted_ = true;
  textDirty_ = true;
}

// Replaces the whole text, outside the undo history: the history is cleared and the cursor goes to
// the end.
void EntryBox::setText(const EntryText& text) {
  // The blocks first: should their memory fail, the box keeps its old text.
  blocks_.reset(text, measurer());
  // The input method is reset so a pending preedit or its context does not refer to the old text.
  if (composing() || hasFocus()) QGuiApplication::inputMethod()->reset();
  internalDeselect();
  // Setting the same text again leaves textDirty_ false, so finishChange emits no textChanged.
  const bool changed = !(text_ == text);
  const bool wasEmpty = text_.isEmpty();
  text_ = text;
  history_.clear();
  cursor_ = text_.size();
  // A new text starts unscrolled (QLineEdit keeps the old scroll, which can
  // leave a shorter text's end in view with the cursor out of it).
  hscroll_ = 0;
  // The old text's cached layouts are dropped.
  laid_.clear();
  textDirty_ = changed;
  inserted_ = false;
  // false: setText emits textChanged but not textEdited, and edited_ is left as it was.
  finishChange(false);
  if (changed && QAccessible::isActive()) {
    // What an assistive tool is told; it reads the text itself through the
    // text interface, so a long text is not copied into the event.
    if (wasEmpty) {
      // An insertion at 0 when the old text was empty; otherwise an update of the whole text.
      QAccessibleTextInsertEvent event(this, 0, QString());
      event.setCursorPosition(static_cast<int>(cursor_));
      QAccessible::updateAccessibility(&event);
    } else {
      QAccessibleTextUpdateEvent event(this, 0, QString(), QString());
      event.setCursorPosition(static_cast<int>(cursor_));
      QAccessible::updateAccessibility(&event);
    }
  }
}

// selDirty_ is set only when a selection existed, so deselecting nothing emits no
// selectionChanged.
void EntryBox::internalDeselect() {
  selDirty_ |= selEnd_ > selStart_;
  selStart_ = selEnd_ = 0;
}

// Inserts at the cursor and leaves the cursor after the text. A selection that is still there is
// recorded first so undo can restore it. The accessibility event, sent before the text changes,
// carries the text only up to kSurrounding characters.
void EntryBox::internalInsert(const EntryText& text) {
  if (text.isEmpty()) return;
  if (hasSelectedText()) history_.addSetSelection(line());
  if (QAccessible::isActive()) {
    QAccessibleTextInsertEvent event(this, static_cast<int>(cursor_),
                                     text.size() <= kSurrounding ? text.toQString() : QString());
    QAccessible::updateAccessibility(&event);
  }
  const qsizetype at = cursor_;
  text_.insert(at, text);
  history_.addInsert(line(), at, text);
  cursor_ += text.size();
  textChangedAt(at, 0, text.size());
}

// Removes the single QChar at the cursor; the cursor stays where it is, and nothing happens at the
// end of the text. wasBackspace selects the kind of history command.
void EntryBox::internalDelete(bool wasBackspace) {
  if (cursor_ >= text_.size()) return;
  if (hasSelectedText()) history_.addSetSelection(line());
  history_.addRemoval(line(), wasBackspace ? EditHistory::Remove : EditHistory::Delete, cursor_, -1,
                      text_.slice(cursor_, 1), -1, -1);
  if (QAccessible::isActive()) {
    QAccessibleTextRemoveEvent event(this, static_cast<int>(cursor_), text_.mid(cursor_, 1));
    QAccessible::updateAccessibility(&event);
  }
  text_.remove(cursor_, 1);
  textChangedAt(cursor_, 1, 0);
}

// Removes the selection as an undo step of its own (separate), with the selection recorded first
// so undo can restore it. Nothing happens without a selection or when it reaches past the text.
void EntryBox::removeSelectedText() {
  if (selStart_ >= selEnd_ || selEnd_ > text_.size()) return;
  history_.separate();
  history_.addSetSelection(line());
  const qsizetype n = selEnd_ - selStart_;
  if (selStart_ <= cursor_ && cursor_ < selEnd_) {
    // The cursor inside the selection: QLineEdit splits the commands so that
    // undo puts the cursor back where it stood.
    history_.addRemoval(line(), EditHistory::DeleteSelection, cursor_, -1,
                        text_.slice(selStart_, cursor_ - selStart_ + 1), -1, 1);
    // Example: a selection of 2..6 with the cursor at 4 records characters 2..4 with position 4,
    // then character 5 with position 6-2-4+2 = 2.
    if (selEnd_ - 1 > cursor_)
      history_.addRemoval(line(), EditHistory::DeleteSelection, selEnd_ - 2 - cursor_ + selStart_,
                          -1, text_.slice(cursor_ + 1, selEnd_ - cursor_ - 1), -1, -1);
  } else {
    history_.addRemoval(line(), EditHistory::RemoveSelection, selEnd_ - 1, -1,
                        text_.slice(selStart_, n), -1, -1);
  }
  if (QAccessible::isActive()) {
    QAccessibleTextRemoveEvent event(this, static_cast<int>(selStart_),
                                     n <= kSurrounding ? text_.mid(selStart_, n) : QString());
    QAccessible::updateAccessibility(&event);
  }
  text_.remove(selStart_, n);
  textChangedAt(selStart_, n, 0);
  // A cursor after the selection moves left by its length; one inside it moves to its start.
  // Example: a selection of 2..6 with the cursor at 8 gives 4, and with the cursor at 4 gives 2.
  if (cursor_ > selStart_) cursor_ -= std::min(cursor_, selEnd_) - selStart_;
  internalDeselect();
}

// The one place where an edit's signals are emitted, after its internal steps: textEdited (only
// for user edits) then textChanged, then the selection, then the cursor. edited_ is remembered for
// editingFinished when focus is lost.
void EntryBox::finishChange(bool edited) {
  if (textDirty_) {
    textDirty_ = false;
    const bool inserted = std::exchange(inserted_, false);
    update();
    if (edited) {
      edited_ = true;
      emit textEdited(inserted);
    }
    emit textChanged();
  }
  if (selDirty_) {
    selDirty_ = false;
    selectionChange();
  }
  // When the cursor did not move, emitCursorPositionChanged returns early, but the text around the
  // cursor may have changed, so the micro focus is updated here.
  if (cursor_ == lastCursorPos_) QWidget::updateMicroFocus();
  emitCursorPositionChanged();
}

// Emits (old, new) only when the cursor moved since the last emission. The accessibility cursor
// event is skipped while a selection exists, because selection events carry the cursor.
void EntryBox::emitCursorPositionChanged() {
  if (cursor_ == lastCursorPos_) return;
  const qsizetype old = lastCursorPos_;
  lastCursorPos_ = cursor_;
  update();
  emit cursorPositionChanged(old, cursor_);
  QWidget::updateMicroFocus();
  if (!hasSelectedText() && QAccessible::isActive()) {
    QAccessibleTextCursorEvent event(this, static_cast<int>(cursor_));
    QAccessible::updateAccessibility(&event);
  }
}

// Gives EditHistory the text, the cursor, the selection bounds and a callback into textChangedAt,
// so the edits it records or replays keep the blocks and dirty flags in step.
EditHistory::Line EntryBox::line() {
  return {text_, cursor_, selStart_, selEnd_,
          [this](qsizetype pos, qsizetype removed, qsizetype inserted) {
            textChangedAt(pos, removed, inserted);
          }};
}

// Without a preedit, the cursor shows during a selection as the style decides, and otherwise only
// while focused.
void EntryBox::selectionChange() {
  if (!composing()) {
    QStyleOptionFrame option;
    initStyleOption(&option);
    setCursorVisible(hasSelectedText()
                         ? style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this)
                         : hasFocus());
  }
  update();
  emit selectionChanged();
  QWidget::QWidget::updateMicroFocus();
  if (QAccessible::isActive()) {
    QAccessibleTextSelectionEvent event(this, static_cast<int>(selectionStart()),
                                        static_cast<int>(selectionEnd()));
    event.setCursorPosition(static_cast<int>(cursor_));
    QAccessible::updateAccessibility(&event);
  }
}

// The preedit is committed before any move. A real move also closes the current history group, so
// edits before and after the move are kept apart.
void EntryBox::moveCursor(qsizetype pos, bool mark) {
  commitPreedit();
  if (pos != cursor_) history_.separate();
  if (mark) {
    // The anchor is the end of the selection that the cursor is not at. Example: a selection of
    // 3..7 with the cursor at 7, moved to 6, gives 3..6; with the cursor at 3, moved to 9, it
    // gives 7..9.
    qsizetype anchor;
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

void EntryBox::setCursorPosition(qsizetype pos) {
  // Positions past the end are ignored; negative ones go to 0.
  if (pos <= text_.size()) moveCursor(std::max<qsizetype>(0, pos), false);
}

void EntryBox::setCursorPositionCentred(qsizetype pos) {
  setCursorPosition(pos);
  // Consumed by the next paint's updateScroll.
  centreCursor_ = true;
  update();
}

// A positive length selects forward with the cursor at the end. A negative length selects backward
// with the cursor at the start; for example, start 5 with length -3 gives 2..5 and cursor 2. Zero
// clears the selection and moves the cursor. Calls that would change nothing return early, and the
// end is clamped to the text.
void EntryBox::setSelection(qsizetype start, qsizetype length) {
  if (start < 0 || start > text_.size()) {
    qWarning("EntryBox::setSelection: Invalid start position (%lld)", static_cast<long long>(start));
    return;
  }
  commitPreedit();
  if (length > 0) {
    if (start == selStart_ && start + length == selEnd_ && cursor_ == selEnd_) return;
    selStart_ = start;
    selEnd_ = std::min(start + length, text_.size());
    cursor_ = selEnd_;
  } else if (length < 0) {
    if (start == selEnd_ && start + length == selStart_ && cursor_ == selStart_) return;
    selStart_ = std::max<qsizetype>(start + length, 0);
    selEnd_ = start;
    cursor_ = selStart_;
  } else if (selStart_ != selEnd_) {
    selStart_ = selEnd_ = 0;
    cursor_ = start;
  } else {
    cursor_ = start;
    emitCursorPositionChanged();
    return;
  }
  selectionChange();
  emitCursorPositionChanged();
  if (hasSelectedText()) {
    QStyleOptionFrame option;
    initStyleOption(&option);
    if (!style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this))
      setCursorVisible(false);
  }
}

// A cursor at 0 without a selection makes 0 the anchor for moveCursor.
void EntryBox::selectAll() {
  selStart_ = selEnd_ = cursor_ = 0;
  moveCursor(text_.size(), true);
}

void EntryBox::deselect() {
  internalDeselect();
  finishChange();
}

// Typed or pasted text replaces the selection.
void EntryBox::insert(const QString& text) {
  removeSelectedText();
  internalInsert(EntryText(text));
  finishChange();
}

// Selecting everything and removing it keeps the clearing undoable. The separation afterwards
// starts a new history group, and false means no textEdited is emitted.
void EntryBox::clear() {
  if (hasFocus()) QGuiApplication::inputMethod()->reset();
  selStart_ = 0;
  selEnd_ = text_.size();
  removeSelectedText();
  history_.separate();
  finishChange(false);
}

// Backspace removes one QChar, or both halves of a surrogate pair; unlike del, it does not remove
// a whole grapheme.
void EntryBox::backspace() {
  if (hasSelectedText()) {
    removeSelectedText();
  } else if (cursor_ > 0) {
    --cursor_;
    const QChar c = text_.at(cursor_);
    if (cursor_ > 0 && c.isLowSurrogate() && text_.at(cursor_ - 1).isHighSurrogate()) {
      // Both halves of a surrogate pair at once.
      internalDelete(true);
      --cursor_;
    }
    internalDelete(true);
  }
  finishChange();
}

// Removes every QChar up to the next grapheme boundary; at the end of the text n is 0.
void EntryBox::del() {
  if (hasSelectedText()) {
    removeSelectedText();
  } else {
    qsizetype n = nextCursorStop(cursor_) - cursor_;
    while (n-- > 0) internalDelete(false);
  }
  finishChange();
}

// The preedit is reset first. The undone change reaches the blocks through line(), and textDirty_
// makes finishChange report it.
void EntryBox::undo() {
  if (hasFocus()) QGuiApplication::inputMethod()->reset();
  if (isUndoAvailable()) {
    internalDeselect();
    history_.undo(line());
    textDirty_ = true;
    emitCursorPositionChanged();
  }
  finishChange();
}

void EntryBox::redo() {
  if (hasFocus()) QGuiApplication::inputMethod()->reset();
  if (isRedoAvailable()) {
    internalDeselect();
    history_.redo(line());
    textDirty_ = true;
    emitCursorPositionChanged();
  }
  finishChange();
}

// Read-only also disables the input method and the I-beam, and stops the blink, because
// updateCursorBlinking checks readOnly_.
void EntryBox::setReadOnly(bool readOnly) {
  if (readOnly_ == readOnly) return;
  readOnly_ = readOnly;
  updateCursorBlinking();
  setAttribute(Qt::WA_MacShowFocusRect, !readOnly);
  setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
#ifndef QT_NO_CURSOR
  setCursor(readOnly ? Qt::ArrowCursor : Qt::IBeamCursor);
#endif
  update();
}

// --- cursor stops and words, as QTextLayout finds them -----------------------

bool EntryBox::atSpace(qsizetype pos) const {
  // Used by word stepping together with atWordSeparator.
  const char16_t c = text_.at(pos).unicode();
  // Control characters are shown, and so taken, as blanks.
  return c == u' ' || c == u'\t' || c == 0xa0 || c == 0x2028 || c == 0x2029 || c < 0x20;
}

// A run of these ASCII punctuation marks forms a word of its own when stepping by words.
bool EntryBox::atWordSeparator(qsizetype pos) const {
  switch (text_.at(pos).unicode()) {
    case u'.': case u',': case u'?': case u'!': case u'@': case u'#': case u'$': case u':':
    case u';': case u'-': case u'<': case u'>': case u'[': case u']': case u'(': case u')':
    case u'{': case u'}': case u'=': case u'/': case u'+': case u'%': case u'&': case u'^':
    case u'*': case u'\'': case u'"': case u'`': case u'~': case u'|':
      return true;
    default:
      return false;
  }
}

// ASCII text steps one QChar at a time. Other text searches for a grapheme boundary in a window
// from 32 characters back to 64 ahead, so the cost does not grow with the length of the text.
// Example: pos 100 gives a window of 68..164 with the finder at 32. With no boundary in the
// window, the step goes to the window's end. Out-of-range positions come back unchanged.
qsizetype EntryBox::nextCursorStop(qsizetype pos) const {
  const qsizetype n = text_.size();
  if (pos < 0 || pos >= n) return pos;
  if (text_.isAscii()) return pos + 1;
  const qsizetype from = std::max<qsizetype>(0, pos - 32);
  const QString window = text_.mid(from, pos - from + 64);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
  finder.setPosition(pos - from);
  const qsizetype next = finder.toNextBoundary();
  return next < 0 ? std::min(n, from + window.size()) : from + next;
}

// The mirror of nextCursorStop: the window reaches 64 back and 32 ahead, and with no boundary
// found the step goes to the window's start.
qsizetype EntryBox::previousCursorStop(qsizetype pos) const {
  if (pos <= 0 || pos > text_.size()) return pos;
  if (text_.isAscii()) return pos - 1;
  const qsizetype from = std::max<qsizetype>(0, pos - 64);
  const QString window = text_.mid(from, pos - from + 32);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
  finder.setPosition(pos - from);
  const qsizetype previous = finder.toPreviousBoundary();
  return previous < 0 ? from : from + previous;
}

// In "foo.bar  baz": from 0 the step is 3 (the end of "foo"), from 3 it is 4 (after the '.' run),
// and from 4 it is 9 (past "bar" and both spaces).
qsizetype EntryBox::nextWordStop(qsizetype pos) const {
  const qsizetype n = text_.size();
  if (pos < 0 || pos >= n) return pos;
  if (atWordSeparator(pos)) {
    ++pos;
    while (pos < n && atWordSeparator(pos)) ++pos;
  } else {
    while (pos < n && !atSpace(pos) && !atWordSeparator(pos)) ++pos;
  }
  while (pos < n && atSpace(pos)) ++pos;
  return pos;
}

// In "foo.bar  baz": from 12 the step is 9, from 9 it is 4 (back over the spaces and "bar"), and
// from 4 it is 3 (the '.').
qsizetype EntryBox::previousWordStop(qsizetype pos) const {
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

// Positive steps move forward and negative ones back, each by one grapheme.
void EntryBox::cursorForward(bool mark, int steps) {
  qsizetype c = cursor_;
  for (; steps > 0; --steps) c = nextCursorStop(c);
  for (; steps < 0; ++steps) c = previousCursorStop(c);
  moveCursor(c, mark);
}

void EntryBox::cursorWordForward(bool mark) { moveCursor(nextWordStop(cursor_), mark); }

void EntryBox::cursorWordBackward(bool mark) { moveCursor(previousWordStop(cursor_), mark); }

// Starting the search from cursor+1 finds the start of the word that holds the cursor. Trailing
// whitespace is trimmed, but never back past the click. Example: in "foo bar", a click at 1
// selects 0..3, and a click at 5 selects 4..7.
void EntryBox::selectWordAtPos(qsizetype cursor) {
  qsizetype next = cursor + 1;
  if (next > text_.size()) --next;
  const qsizetype c = previousWordStop(next);
  moveCursor(c, false);
  qsizetype end = nextWordStop(c);
  while (end > cursor && text_.at(end - 1).isSpace()) --end;
  moveCursor(end, true);
}

// --- clipboard ----------------------------------------------------------------

QMimeData* EntryBox::mimeFor(qsizetype pos, qsizetype n) const {
  return new TextMime(text_.slice(pos, n), const_cast<EntryBox*>(this));
}

void EntryBox::copyTo(int mode) const {
  if (!hasSelectedText()) return;
  QGuiApplication::clipboard()->setMimeData(mimeFor(selStart_, selEnd_ - selStart_),
                                            static_cast<QClipboard::Mode>(mode));
}

void EntryBox::copy() const { copyTo(QClipboard::Clipboard); }

// An empty clipboard with a selection still replaces (removes) the selection. The separations make
// the paste a single undo step.
void EntryBox::pasteFrom(int mode) {
  const QString clip = QGuiApplication::clipboard()->text(static_cast<QClipboard::Mode>(mode));
  if (!clip.isEmpty() || hasSelectedText()) {
    history_.separate();
    insert(clip);
    history_.separate();
  }
}

void EntryBox::paste() { pasteFrom(QClipboard::Clipboard); }

void EntryBox::cut() {
  if (hasSelectedText()) {
    copy();
    del();
  }
}

// QLineEdit's menu: its actions are translated in the QLineEdit context so that Qt's own
// translations apply. The actions fire from the menu's events, outside the box's event(), so each
// runs through guarded for the same recovery.
QMenu* EntryBox::createStandardContextMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("qt_edit_menu"));
  const auto tr = [](const char* text) { return QCoreApplication::translate("QLineEdit", text); };
  const auto icon = [](QAction* action, const QString& name) {
    const QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull()) action->setIcon(themed);
  };
  QAction* action = nullptr;
  if (!readOnly_) {
    action = menu->addAction(tr("&Undo") + menuShortcut(QKeySequence::Undo));
    action->setEnabled(isUndoAvailable());
    icon(action, QStringLiteral("edit-undo"));
    connect(action, &QAction::triggered, this, [this] { guarded([this] { undo(); }); });
    action = menu->addAction(tr("&Redo") + menuShortcut(QKeySequence::Redo));
    action->setEnabled(isRedoAvailable());
    icon(action, QStringLiteral("edit-redo"));
    connect(action, &QAction::triggered, this, [this] { guarded([this] { redo(); }); });
    menu->addSeparator();
    action = menu->addAction(tr("Cu&t") + menuShortcut(QKeySequence::Cut));
    action->setEnabled(hasSelectedText());
    icon(action, QStringLiteral("edit-cut"));
    connect(action, &QAction::triggered, this, [this] { guarded([this] { cut(); }); });
  }
  action = menu->addAction(tr("&Copy") + menuShortcut(QKeySequence::Copy));
  action->setEnabled(hasSelectedText());
  icon(action, QStringLiteral("edit-copy"));
  connect(action, &QAction::triggered, this, [this] { guarded([this] { copy(); }); });
  if (!readOnly_) {
    action = menu->addAction(tr("&Paste") + menuShortcut(QKeySequence::Paste));
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    // Paste is enabled only when the clipboard holds non-empty text.
    action->setEnabled(clip != nullptr && clip->hasText() && !clip->text().isEmpty());
    icon(action, QStringLiteral("edit-paste"));
    connect(action, &QAction::triggered, this, [this] { guarded([this] { paste(); }); });
    action = menu->addAction(tr("Delete"));
    action->setEnabled(!text_.isEmpty() && hasSelectedText());
    icon(action, QStringLiteral("edit-delete"));
    connect(action, &QAction::triggered, this, [this] {
      guarded([this] {
        if (!hasSelectedText()) return;
        if (hasFocus()) QGuiApplication::inputMethod()->reset();
        removeSelectedText();
        history_.separate();
        finishChange();
      });
    });
  }
  if (!menu->isEmpty()) menu->addSeparator();
  action = menu->addAction(tr("Select All") + menuShortcut(QKeySequence::SelectAll));
  action->setEnabled(!text_.isEmpty() && !(selStart_ == 0 && selEnd_ == text_.size()));
  icon(action, QStringLiteral("edit-select-all"));
  connect(action, &QAction::triggered, this, [this] { guarded([this] { selectAll(); }); });
  return menu;
}

void EntryBox::contextMenuEvent(QContextMenuEvent* event) {
  if (QMenu* menu = createStandardContextMenu()) {
    // The menu deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
  }
}

// --- keys -----------------------------------------------------------------------

bool EntryBox::isAcceptableInput(const QKeyEvent* event) const {
  const QString text = event->text();
  if (text.isEmpty()) return false;
  const QChar c = text.at(0);
  // Formatting characters (ZWNJ, ZWJ, RLM) come with Ctrl+Shift on some systems.
  if (c.category() == QChar::Other_Format) return true;
  // Ctrl and Ctrl+Shift make no characters; AltGr (Ctrl+Alt) does.
  if (event->modifiers() == Qt::ControlModifier ||
      event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
    return false;
  if (c.isPrint()) return true;
  if (c.category() == QChar::Other_PrivateUse) return true;
  // A character outside the BMP arrives as a surrogate pair and is accepted only when both halves
  // are present.
  return c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}

// Accepting a ShortcutOverride makes Qt deliver the key to the box as a key press instead of
// firing an application shortcut. Editing keys are claimed only when the box is editable.
void EntryBox::processShortcutOverride(QKeyEvent* event) {
  if (event == QKeySequence::Copy || event == QKeySequence::MoveToNextWord ||
      event == QKeySequence::MoveToPreviousWord || event == QKeySequence::MoveToStartOfLine ||
      event == QKeySequence::MoveToEndOfLine || event == QKeySequence::MoveToStartOfDocument ||
      event == QKeySequence::MoveToEndOfDocument || event == QKeySequence::SelectNextWord ||
      event == QKeySequence::SelectPreviousWord || event == QKeySequence::SelectStartOfLine ||
      event == QKeySequence::SelectEndOfLine || event == QKeySequence::SelectStartOfBlock ||
      event == QKeySequence::SelectEndOfBlock || event == QKeySequence::SelectStartOfDocument ||
      event == QKeySequence::SelectAll || event == QKeySequence::SelectEndOfDocument) {
    event->accept();
  } else if (event == QKeySequence::Paste || event == QKeySequence::Cut ||
             event == QKeySequence::Redo || event == QKeySequence::Undo ||
             event == QKeySequence::DeleteCompleteLine) {
    if (!readOnly_) event->accept();
  } else if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ShiftModifier ||
             event->modifiers() == Qt::KeypadModifier) {
    // Qt's key codes for printable keys lie below Key_Escape, so any plain or shifted character
    // key is claimed for typing.
    if (event->key() < Qt::Key_Escape) {
      if (!readOnly_) event->accept();
    } else {
      switch (event->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
          if (!readOnly_) event->accept();
          break;
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
          event->accept();
          break;
        default:
          break;
      }
    }
  }
}

// Enter or Return commits the preedit and is ignored, so a parent such as a dialog still sees it.
// Standard key sequences are tested first so the platform's bindings win. Keys that match none of
// them are typed when acceptable; otherwise they are ignored.
void EntryBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
    QGuiApplication::inputMethod()->commit();
    QGuiApplication::inputMethod()->hide();
    emit returnPressed();
    emit editingFinished();
    event->ignore();
    return;
  }
  bool unknown = false;
  if (event == QKeySequence::Undo) {
    if (!readOnly_) undo();
  } else if (event == QKeySequence::Redo) {
    if (!readOnly_) redo();
  } else if (event == QKeySequence::SelectAll) {
    selectAll();
  } else if (event == QKeySequence::Copy) {
    copy();
  } else if (event == QKeySequence::Paste) {
    if (!readOnly_) {
      // In the X11 scheme, Ctrl+Shift+Insert pastes the X selection rather than the clipboard.
      const bool selection = x11Keys() && event->modifiers() == (Qt::CTRL | Qt::SHIFT) &&
                             event->key() == Qt::Key_Insert;
      pasteFrom(selection ? QClipboard::Selection : QClipboard::Clipboard);
    }
  } else if (event == QKeySequence::Cut) {
    if (!readOnly_ && hasSelectedText()) {
      copy();
      del();
    }
  } else if (event == QKeySequence::DeleteEndOfLine) {
    if (!readOnly_) {
      // The length is clamped to the end of the text, so this cuts from the cursor to the end onto
      // the clipboard.
      setSelection(cursor_, text_.size());
      copy();
      del();
    }
  } else if (event == QKeySequence::MoveToStartOfLine || event == QKeySequence::MoveToStartOfBlock) {
    home(false);
  } else if (event == QKeySequence::MoveToEndOfLine || event == QKeySequence::MoveToEndOfBlock) {
    end(false);
  } else if (event == QKeySequence::SelectStartOfLine || event == QKeySequence::SelectStartOfBlock) {
    home(true);
  } else if (event == QKeySequence::SelectEndOfLine || event == QKeySequence::SelectEndOfBlock) {
    end(true);
  } else if (event == QKeySequence::MoveToNextChar) {
    // Outside the Windows scheme, Right with a selection collapses it to its end instead of
    // stepping.
    if (hasSelectedText() && !windowsKeys())
      moveCursor(selectionEnd(), false);
    else
      cursorForward(false, 1);
  } else if (event == QKeySequence::SelectNextChar) {
    cursorForward(true, 1);
  } else if (event == QKeySequence::MoveToPreviousChar) {
    if (hasSelectedText() && !windowsKeys())
      moveCursor(selectionStart(), false);
    else
      cursorForward(false, -1);
  } else if (event == QKeySequence::SelectPreviousChar) {
    cursorForward(true, -1);
  } else if (event == QKeySequence::MoveToNextWord) {
    cursorWordForward(false);
  } else if (event == QKeySequence::MoveToPreviousWord) {
    cursorWordBackward(false);
  } else if (event == QKeySequence::SelectNextWord) {
    cursorWordForward(true);
  } else if (event == QKeySequence::SelectPreviousWord) {
    cursorWordBackward(true);
  } else if (event == QKeySequence::Delete) {
    if (!readOnly_) del();
  } else if (event == QKeySequence::DeleteEndOfWord) {
    if (!readOnly_) {
      // With no selection, the word is selected first; at the end of the text nothing gets
      // selected, so nothing is deleted.
      if (!hasSelectedText()) cursorWordForward(true);
      if (hasSelectedText()) del();
    }
  } else if (event == QKeySequence::DeleteStartOfWord) {
    if (!readOnly_) {
      if (!hasSelectedText()) cursorWordBackward(true);
      if (hasSelectedText()) del();
    }
  } else if (event == QKeySequence::DeleteCompleteLine) {
    if (!readOnly_) {
      setSelection(0, text_.size());
      copy();
      del();
    }
  } else if (event->modifiers() & Qt::ControlModifier) {
    if (event->key() == Qt::Key_Backspace) {
      if (!readOnly_) {
        // Ctrl+Backspace not bound as a standard key: selects back to the previous word stop and
        // deletes it.
        cursorWordBackward(true);
        del();
      }
    } else {
      unknown = true;
    }
  } else if (event->key() == Qt::Key_Backspace) {
    if (!readOnly_) backspace();
  } else {
    unknown = true;
  }

  if (unknown && !readOnly_ && isAcceptableInput(event)) {
    insert(event->text());
    event->accept();
    updateCursorBlinking();
    return;
  }
  if (unknown) {
    event->ignore();
    return;
  }
  // After a handled key, the X selection is updated to the current selection when the platform has
  // one.
  if (QGuiApplication::clipboard()->supportsSelection()) copyTo(QClipboard::Selection);
  event->accept();
  updateCursorBlinking();
}

// --- input methods ------------------------------------------------------------------

void EntryBox::commitPreedit() {
  // Asks the input method to commit; if a preedit is still left afterwards, it is dropped here and
  // the bumped generation invalidates its cached layout.
  if (!composing()) return;
  QGuiApplication::inputMethod()->commit();
  if (!composing()) return;
  preeditCursor_ = 0;
  preedit_.clear();
  preeditFormats_.clear();
  ++preeditGeneration_;
  update();
}

// Applies an input method event: the replacement, the commit string, the selection and cursor
// attributes, and then the new preedit and its formats. Signals go out only at the end, through
// finishChange and selectionChange.
void EntryBox::inputMethodEvent(QInputMethodEvent* event) {
  if (readOnly_) {
    event->ignore();
    return;
  }
  const bool gettingInput = !event->commitString().isEmpty() ||
                            event->preeditString() != preedit_ || event->replacementLength() > 0;
  bool cursorMoved = false;
  bool selectionChange = false;
  // Any real input replaces the current selection first.
  if (gettingInput) removeSelectedText();

  qsizetype c = cursor_;  // the cursor after the commit string goes in
  // c is the cursor after the commit. Example: cursor 10, replacement start -2, length 2 and
  // commit "xy" give 10 + 2 - 2 = 10; with an empty commit they give 8.
  if (event->replacementStart() <= 0)
    c += event->commitString().size() -
         std::min<qsizetype>(-event->replacementStart(), event->replacementLength());
  cursor_ = std::max<qsizetype>(0, cursor_ + event->replacementStart());
  if (event->replacementLength() > 0) {
    selStart_ = cursor_;
    // The replaced range is cut to the end of the text and removed as a selection.
    selEnd_ = std::min(selStart_ + event->replacementLength(), text_.size());
    removeSelectedText();
  }
  if (!event->commitString().isEmpty()) {
    internalInsert(EntryText(event->commitString()));
    cursorMoved = true;
  } else {
    cursor_ = std::clamp<qsizetype>(c, 0, text_.size());
  }
  for (const QInputMethodEvent::Attribute& a : event->attributes()) {
    if (a.type != QInputMethodEvent::Selection) continue;
    // Selection attributes are in text positions; their end becomes the cursor.
    cursor_ = std::clamp<qsizetype>(a.start + a.length, 0, text_.size());
    if (a.length != 0) {
      selStart_ = std::clamp<qsizetype>(a.start, 0, text_.size());
      selEnd_ = cursor_;
      if (selEnd_ < selStart_) std::swap(selStart_, selEnd_);
      selectionChange = true;
    } else {
      if (selStart_ != selEnd_) selectionChange = true;
      selStart_ = selEnd_ = 0;
    }
    cursorMoved = true;
  }
  preedit_ = event->preeditString();
  ++preeditGeneration_;
  const qsizetype oldPreeditCursor = preeditCursor_;
  // The preedit cursor defaults to the preedit's end; a Cursor attribute overrides it, and a
  // Cursor attribute with length 0 hides the cursor.
  preeditCursor_ = event->preeditString().size();
  hideCursor_ = false;
  preeditFormats_.clear();
  for (const QInputMethodEvent::Attribute& a : event->attributes()) {
    if (a.type == QInputMethodEvent::Cursor) {
      preeditCursor_ = a.start;
      hideCursor_ = a.length == 0;
    } else if (a.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
      if (format.isValid()) {
        QTextLayout::FormatRange range;
        // Stored in text positions (the cursor plus the offset); laidOut turns them back into
        // block positions.
        range.start = static_cast<int>(a.start + cursor_);
        range.length = a.length;
        range.format = format;
        preeditFormats_.append(range);
      }
    }
  }
  update();
  if (cursorMoved)
    emitCursorPositionChanged();
  else if (preeditCursor_ != oldPreeditCursor)
    QWidget::updateMicroFocus();
  if (gettingInput) finishChange();
  if (selectionChange) this->selectionChange();
}

QVariant EntryBox::inputMethodQuery(Qt::InputMethodQuery query) const {
  return inputMethodQuery(query, QVariant());
}

QVariant EntryBox::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const {
  // An input method reads the text around the cursor, not all of it: the
  // positions it gets are counted from the start of that window.
  const qsizetype from = text_.size() <= 2 * kSurrounding ? 0 : std::max<qsizetype>(0, cursor_ - kSurrounding);
  const qsizetype to = text_.size() <= 2 * kSurrounding ? text_.size() : std::min(text_.size(), cursor_ + kSurrounding);
  const auto local = [from, to](qsizetype pos) { return QVariant(int(std::clamp(pos, from, to) - from)); };
  switch (query) {
    case Qt::ImCursorRectangle:
      return cursorRect();
    case Qt::ImAnchorRectangle: {
      // The anchor is the selection end the cursor is not at, or the cursor itself.
      const qsizetype anchor = !hasSelectedText() ? cursor_ : cursor_ == selStart_ ? selEnd_ : selStart_;
      const QRect r = rectForPos(anchor);
      const QRect cr = contentsRectForText();
      return r.translated(cr.x() + kHorizontalMargin, vscroll_);
    }
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition: {
      const QPointF point = argument.toPointF();
      // A point argument asks for the position under that x.
      if (!point.isNull()) return local(xToPos(qRound(point.x())));
      return local(cursor_);
    }
    case Qt::ImSurroundingText:
      return text_.mid(from, to - from);
    case Qt::ImCurrentSelection: {
      if (!hasSelectedText()) return QString();
      const qsizetype a = std::max(selStart_, from);
      const qsizetype b = std::min(selEnd_, to);
      return b > a ? text_.mid(a, b - a) : QString();
    }
    case Qt::ImMaximumTextLength:
      return std::numeric_limits<int>::max();
    case Qt::ImAnchorPosition:
      if (selectionStart() == selectionEnd()) return local(cursor_);
      return local(selectionStart() == cursor_ ? selectionEnd() : selectionStart());
    case Qt::ImAbsolutePosition:
      // The one position not counted from the window: the cursor's place in the whole text.
      return QVariant(static_cast<qlonglong>(cursor_));
    case Qt::ImTextBeforeCursor:
      return text_.mid(from, cursor_ - from);
    case Qt::ImTextAfterCursor:
      return text_.mid(cursor_, to - cursor_);
    default:
      return QWidget::inputMethodQuery(query);
  }
}

// --- mouse --------------------------------------------------------------------------------

void EntryBox::mousePressEvent(QMouseEvent* event) {
  mousePressPos_ = event->position().toPoint();
  if (composing()) {
    // A press inside the preedit is left to the input method.
    const qsizetype at = xToPos(mousePressPos_.x()) - cursor_;
    if (at >= 0 && at <= preedit_.size()) return;  // the input method's click
  }
  // The right button only opens the context menu.
  if (event->button() == Qt::RightButton) return;
  // A press near the double-click point within the double-click interval is a triple click and
  // selects everything.
  if (tripleClickTimer_.isActive() &&
      (mousePressPos_ - tripleClick_).manhattanLength() < QApplication::startDragDistance()) {
    selectAll();
    return;
  }
  const bool mark = event->modifiers() & Qt::ShiftModifier;
  const qsizetype cursor = xToPos(mousePressPos_.x());
  // A plain left press inside a selection may start a drag, so the cursor stays put; the drag
  // starts on movement or when the timer fires.
  if (!mark && dragEnabled_ && event->button() == Qt::LeftButton && inSelection(mousePressPos_.x())) {
    // The timer is started only if it is not already running.
    if (!dragTimer_.isActive()) dragTimer_.start(QApplication::startDragTime(), this);
  } else {
    moveCursor(cursor, mark);
  }
}

void EntryBox::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint at = event->position().toPoint();
  if (dragTimer_.isActive()) {
    // A drag starts only after the mouse leaves the start-drag distance.
    if ((mousePressPos_ - at).manhattanLength() > QApplication::startDragDistance()) drag();
    return;
  }
  // Selecting, the view following the mouse past either end. A drag far
  // below or above selects to the end or the start at once.
  if (mouseYThreshold_ > 0 && at.y() > mousePressPos_.y() + mouseYThreshold_)
    end(true);
  else if (mouseYThreshold_ > 0 && at.y() + mouseYThreshold_ < mousePressPos_.y())
    home(true);
  else
    moveCursor(xToPos(at.x()), true);
}

void EntryBox::mouseReleaseEvent(QMouseEvent* event) {
  // A release before a pending drag started was a click in the selection, which deselects.
  if (event->button() == Qt::LeftButton && dragTimer_.isActive()) {
    dragTimer_.stop();
    deselect();
    return;
  }
  if (QGuiApplication::clipboard()->supportsSelection()) {
    if (event->button() == Qt::LeftButton) {
      // The middle-button press already moved the cursor to the click, so the X selection is
      // pasted there, after deselecting so it replaces nothing.
      copyTo(QClipboard::Selection);
    } else if (!readOnly_ && event->button() == Qt::MiddleButton) {
      deselect();
      pasteFrom(QClipboard::Selection);
    }
  }
  if (!readOnly_ && rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton) {
    const auto behaviour = QStyle::RequestSoftwareInputPanel(
        style()->styleHint(QStyle::SH_RequestSoftwareInputPanel));
    // The software input panel opens on a click, unless this same click gave the focus and the
    // style does not ask for it on every click.
    if (!clickCausedFocus_ || behaviour == QStyle::RSIP_OnMouseClick)
      QGuiApplication::inputMethod()->show();
  }
  clickCausedFocus_ = false;
}

// A double click selects the word under it. A pending preedit is committed first and the click
// position remapped to the committed text.
void EntryBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  qsizetype position = xToPos(event->position().toPoint().x());
  if (composing()) {
    const qsizetype preeditAt = cursor_;
    const qsizetype inPreedit = position - cursor_;
    const qsizetype preeditLength = preedit_.size();
    const qsizetype before = text_.size();
    commitPreedit();
    const qsizetype grown = text_.size() - before;
    // Example: a preedit of 3 at 10 that commits 2 characters. A click inside it is clamped to
    // 10..12; a click at 15, after it, becomes 15 + 2 - 3 = 14. With nothing committed, no word is
    // selected.
    if (inPreedit >= 0 && inPreedit <= preeditLength)
      position = grown == 0 ? -1 : std::clamp(position, preeditAt, preeditAt + grown);
    else if (position > preeditAt)
      position += grown - preeditLength;
  }
  if (position >= 0) selectWordAtPos(position);
  // A press within this interval counts as a triple click.
  tripleClickTimer_.start(QApplication::doubleClickInterval(), this);
  tripleClick_ = event->position().toPoint();
}

// --- drag and drop ---------------------------------------------------------------------------

void EntryBox::drag() {
  // Called from a mouse move or from the drag timer; the timer is stopped either way.
  dragTimer_.stop();
  if (!hasSelectedText()) return;
  const qsizetype start = selStart_;
  const qsizetype n = selEnd_ - selStart_;
  auto* dragging = new QDrag(this);
  dragging->setMimeData(mimeFor(start, n));
  // exec runs until the drop ends.
  const Qt::DropAction action = dragging->exec(Qt::CopyAction | Qt::MoveAction);
  // A move into another program takes the text out of the box; a move
  // inside the box was done by the drop.
  if (action == Qt::MoveAction && !readOnly_ && dragging->target() != this) {
    removeSelectedText();
    finishChange();
  }
}

// Only editable boxes accept plain text; the cursor follows the drop point and is shown as the
// insertion mark.
void EntryBox::dragMoveEvent(QDragMoveEvent* event) {
  if (readOnly_ || !event->mimeData()->hasFormat(QStringLiteral("text/plain"))) return;
  event->acceptProposedAction();
  moveCursor(xToPos(event->position().toPoint().x()), false);
  cursorVisible_ = true;
  update();
}

void EntryBox::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

// The insertion mark is hidden when the drag leaves.
void EntryBox::dragLeaveEvent(QDragLeaveEvent*) {
  if (cursorVisible_) {
    cursorVisible_ = false;
    update();
  }
}

void EntryBox::dropEvent(QDropEvent* event) {
  const QString dropped = event->mimeData()->text();
  // A drop without text is refused.
  if (dropped.isNull() || readOnly_) {
    event->ignore();
    update();
    return;
  }
  qsizetype at = xToPos(event->position().toPoint().x());
  const bool self = event->source() == this;
  if (self && event->dropAction() == Qt::MoveAction && hasSelectedText()) {
    // Moved inside the box: out of its place, into the new one.
    if (at >= selStart_ && at <= selEnd_) {
      event->acceptProposedAction();
      return;
    }
    const qsizetype n = selEnd_ - selStart_;
    // Example: with a selection of 2..5 and a drop at 9, the text goes to 6 once the selection is
    // removed.
    if (at > selEnd_) at -= n;
    removeSelectedText();
  } else if (self) {
    deselect();
  }
  moveCursor(at, false);
  cursorVisible_ = false;
  // The drag must not take the text out again once it returns.
  event->setDropAction(self ? Qt::CopyAction : event->dropAction());
  event->accept();
  insert(dropped);
  // Text moved or copied within the box is selected at its new place.
  if (self) setSelection(at, dropped.size());
}

// --- focus, blinking and the rest -------------------------------------------------------------

void EntryBox::setCursorVisible(bool visible) {
  // Only the cursor's area is repainted.
  if (cursorVisible_ == visible) return;
  cursorVisible_ = visible;
  update(cursorRect());
}

void EntryBox::updateCursorBlinking() {
  blinkTimer_.stop();
  if (blinkEnabled_ && !readOnly_) {
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // Half the flash time per phase, so one on-and-off cycle takes the whole flash time; a flash
    // time below 2 means no blinking.
    if (flash >= 2) blinkTimer_.start(flash / 2, this);
  }
  // The cursor shows at once after any key or change of state.
  blinkStatus_ = true;
  update(cursorRect());
}

void EntryBox::setBlinkingCursorEnabled(bool enabled) {
  // Nothing is restarted when the state is already the requested one.
  if (blinkEnabled_ == enabled) return;
  blinkEnabled_ = enabled;
  updateCursorBlinking();
}

void EntryBox::focusInEvent(QFocusEvent* event) {
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
      event->reason() == Qt::ShortcutFocusReason) {
    // Tab and shortcut focus select everything, as QLineEdit does, unless a selection already
    // exists.
    if (!hasSelectedText()) selectAll();
  } else if (event->reason() == Qt::MouseFocusReason) {
    // Remembered for the software input panel choice in mouseReleaseEvent.
    clickCausedFocus_ = true;
  }
  setBlinkingCursorEnabled(true);
  QStyleOptionFrame option;
  initStyleOption(&option);
  if ((!hasSelectedText() && !composing()) ||
      style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this))
    setCursorVisible(true);
  update();
}

void EntryBox::focusOutEvent(QFocusEvent* event) {
  const Qt::FocusReason reason = event->reason();
  // The selection is kept when the window is deactivated or a popup opens.
  if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) deselect();
  setCursorVisible(false);
  setBlinkingCursorEnabled(false);
  // editingFinished is emitted only after an edit, and not when focus goes to a popup that is the
  // box's own child, such as its context menu.
  if (reason != Qt::PopupFocusReason ||
      !(QApplication::activePopupWidget() && QApplication::activePopupWidget()->parentWidget() == this)) {
    if (edited_) {
      emit editingFinished();
      edited_ = false;
    }
  }
  QWidget::focusOutEvent(event);
}

void EntryBox::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::ActivationChange:
      if (!palette().isEqual(QPalette::Active, QPalette::Inactive)) update();
      break;
    case QEvent::FontChange:
      // New advances and blocks for the new font.
      measureFont();
      update();
      break;
    case QEvent::StyleChange:
      update();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

// Every event of the box, its edits among them, runs here: an allocation that
// fails (a copy of a long text made the box's own, say) ends the edit, not
// the program.
bool EntryBox::event(QEvent* event) {
  // The size and the address of the ASCII storage are taken before the event, to tell after a
  // failure whether the text was touched.
  const qsizetype size = text_.size();
  const char* bytes = text_.ascii().data();
  try {
    return handleEvent(event);
  } catch (const std::bad_alloc&) {
    recover(text_.size() != size || text_.ascii().data() != bytes);
    // The failed event counts as handled.
    return true;
  }
}

// The same recovery as event(), for code run outside the box's own events, such as menu actions.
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

void EntryBox::recover(bool changed) {
  // What the failed edit left half done is made whole: the undo history
  // (which may no longer match the text) dropped, the cursor and the
  // selection inside the text, the blocks measured afresh.
  history_.clear();
  laid_.clear();
  preedit_.clear();
  preeditFormats_.clear();
  selStart_ = selEnd_ = 0;
  cursor_ = std::clamp<qsizetype>(cursor_, 0, text_.size());
  textDirty_ = selDirty_ = inserted_ = false;
  try {
    // If re-measuring fails too, the blocks are emptied.
    blocks_.reset(text_, measurer());
  } catch (const std::bad_alloc&) {
    blocks_.clear();
  }
  update();
  // Listeners hear of a text the failure left changed.
  if (changed) {
    emit textEdited(true);
    emit textChanged();
  }
  // Queued, so outOfMemory reaches listeners from the event loop, after the failed call has
  // unwound.
  QMetaObject::invokeMethod(this, &EntryBox::outOfMemory, Qt::QueuedConnection);
}

// Timers are matched by id. The blink flips the cursor's phase, the drag timer starts the drag,
// and the triple-click timer simply ends. These and a context menu while composing are consumed;
// every other event also goes to QWidget::event.
bool EntryBox::handleEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Timer: {
      const int id = static_cast<QTimerEvent*>(event)->timerId();
      if (id == blinkTimer_.timerId()) {
        blinkStatus_ = !blinkStatus_;
        update(cursorRect());
        return true;
      }
      if (id == dragTimer_.timerId()) {
        drag();
        return true;
      }
      if (id == tripleClickTimer_.timerId()) {
        tripleClickTimer_.stop();
        return true;
      }
      break;
    }
    case QEvent::ContextMenu:
      if (composing()) return true;
      break;
    case QEvent::WindowActivate:
      // Run on the next pass of the event loop, once focus has settled: an unfocused box loses its
      // selection when its window becomes active.
      QTimer::singleShot(0, this, [this] {
        if (!hasFocus() && hasSelectedText()) deselect();
      });
      break;
    case QEvent::ShortcutOverride:
      processShortcutOverride(static_cast<QKeyEvent*>(event));
      break;
    case QEvent::KeyRelease:
      // Each key release restarts the blink with the cursor shown.
      updateCursorBlinking();
      break;
    case QEvent::Show:
      // A box shown with focus gets its blinking and visible cursor, as on focus in.
      if (hasFocus()) {
        setBlinkingCursorEnabled(true);
        QStyleOptionFrame option;
        initStyleOption(&option);
        if ((!hasSelectedText() && !composing()) ||
            style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this))
          setCursorVisible(true);
      }
      break;
    case QEvent::StyleChange:
      mouseYThreshold_ = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

}  // namespace velmora::ui
