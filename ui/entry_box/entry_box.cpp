// The entry box: its line measured and laid out in blocks, its geometry and
// painting as QLineEdit's, the focus and the cursor's blinking, and every
// event guarded against a failed allocation.
#include "entry_box/entry_box.h"

#include <algorithm>
#include <new>

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTimer>

namespace velmora::ui {

// Called before any other setup, so assistive tools can find this box's accessible interface from
// the start.
void installEntryBoxAccessibility();  // entry_box_accessible.cpp

namespace {

// Block layouts kept between paints: the blocks in view and a few around.
constexpr std::size_t kLaidKept = 8;
// The characters of numbers: measured one by one when they keep their
// widths next to each other (no kerning between them).
constexpr char kNumberCharacters[] = "0123456789,.+- ";

// The text as the line shows it: control characters as blanks, as QLineEdit
// shows them (a font has no glyph for them).
QString displayedOf(const EntryText& text, qsizetype pos, qsizetype n) {
  // Only the n characters from pos are copied, so laying out one block never touches the rest of a
  // long text. The swap is one character for one, which keeps the length at n, so an index into
  // the layout is the same offset from pos in the text. Tab (0x09) is kept as it is.
  QString shown = text.mid(pos, n);
  for (QChar& c : shown)
    if ((c.unicode() < 0x20 && c.unicode() != 0x09) || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      c = QChar(0x20);
  return shown;
}

// Every block and every measured run uses this option. Trailing spaces count in the natural width,
// so a block ending in blanks measures as wide as it draws, and blocks placed end to end line up.
QTextOption lineOption() {
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  return option;
}

// Widths are kept as integers in 1/64 pixel, so sums over many blocks stay exact; for example,
// 7.25 px becomes 464 units, and dividing by 64 gives it back.
qint64 toUnits(qreal pixels) { return qRound64(pixels * 64); }

}  // namespace

EntryBox::EntryBox(QWidget* parent) : QWidget(parent) {
  installEntryBoxAccessibility();
#ifndef QT_NO_CURSOR
  setCursor(Qt::IBeamCursor);
#endif
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // The box grows in width and keeps a fixed height, and the LineEdit control type lets layouts
  // space it as a line edit.
  setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
  setBackgroundRole(QPalette::Base);
  // With key compression, several typed characters may arrive in one key event.
  setAttribute(Qt::WA_KeyCompression);
  setMouseTracking(true);
  setAcceptDrops(true);
  setAttribute(Qt::WA_MacShowFocusRect);
  // Read again on each StyleChange in handleEvent.
  mouseYThreshold_ = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
  // The number widths must exist before any block is measured, since measure() reads advance_.
  measureFont();
}

EntryBox::~EntryBox() = default;

// --- text, measured ----------------------------------------------------------

void EntryBox::measureFont() {
  const QFontMetricsF metrics(font());
  // -1 marks a character that is never summed alone. Every character outside kNumberCharacters
  // stays -1, so it always goes to a text layout.
  advance_.fill(-1);
  for (const char* c = kNumberCharacters; *c != '\0'; ++c)
    advance_[static_cast<unsigned char>(*c)] = toUnits(metrics.horizontalAdvance(QLatin1Char(*c)));
  // Measure, do not assume: a pair whose width is not the sum of its two
  // (kerning) sends both characters to the text layout.
  for (const char* a = kNumberCharacters; *a != '\0'; ++a)
    for (const char* b = kNumberCharacters; *b != '\0'; ++b) {
      const auto ia = static_cast<unsigned char>(*a);
      const auto ib = static_cast<unsigned char>(*b);
      // A character already sent to the layout by an earlier pair needs no further pairs checked.
      if (advance_[ia] < 0 || advance_[ib] < 0) continue;
      const QString pair = QString(QLatin1Char(*a)) + QLatin1Char(*b);
      // For example, if '1' is 448 units and '.' is 192 but "1." measures 620, both become -1, and
      // every run holding either is laid out.
      if (toUnits(metrics.horizontalAdvance(pair)) != advance_[ia] + advance_[ib])
        advance_[ia] = advance_[ib] = -1;
    }
  // Every cached layout used the old font and every block width the old advances, so both are
  // rebuilt.
  laid_.clear();
  blocks_.reset(model_.text(), measurer());
}

LineBlocks::Measure EntryBox::measurer() const {
  // The lambda captures this, so the blocks may call it only while the box lives.
  return
      [this](const EntryText& text, qsizetype pos, qsizetype n) { return measure(text, pos, n); };
}

// Sums table widths while every character in the run has one. At the first that has none, it lays
// the whole run out once and reads its natural width, so kerning around that character counts too.
qint64 EntryBox::measure(const EntryText& text, qsizetype pos, qsizetype n) const {
  qint64 width = 0;
  bool summed = true;
  if (text.isAscii()) {
    for (const char c :
         text.ascii().substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(n))) {
      // The mask keeps the index inside the 128 entries; a byte with the high bit set still fails
      // the next test, so it is never summed.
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
      // Characters from 128 up have no entry, so any of them sends the run to the layout.
      const qint64 w = c < 128 ? advance_[c] : -1;
      if (w < 0) {
        summed = false;
        break;
      }
      width += w;
    }
  }
  if (summed) return width;
  // For example, "12a" sums '1' and '2', then meets 'a' at -1, and the whole three-character run
  // is measured by QTextLayout instead.
  QTextLayout layout(displayedOf(text, pos, n), font());
  layout.setTextOption(lineOption());
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  return toUnits(line.naturalTextWidth());
}

QString EntryBox::displayed(qsizetype pos, qsizetype n) const { return displayedOf(model_.text(), pos, n); }

// An input method composes at the cursor, so the preedit lives in the cursor's block.
qsizetype EntryBox::preeditBlock() const { return blocks_.blockOf(model_.cursor()); }

// Returns the cached layout for block b and moves it to the front, or else builds it and keeps
// only the kLaidKept most recently used. A returned reference holds only until a later call adds a
// layout, since that may drop the oldest one.
QTextLayout& EntryBox::laidOut(qsizetype b) const {
  const LineBlocks::Block& block = blocks_.block(b);
  const bool withPreedit = composing() && b == preeditBlock();
  // Generation 0 means no preedit, so a block laid out with and without a preedit is cached apart,
  // and a change of preeditGeneration_ makes the older entry miss.
  const quint64 preedit = withPreedit ? preeditGeneration_ : 0;
  for (auto it = laid_.begin(); it != laid_.end(); ++it)
    if (it->id == block.id && it->preedit == preedit) {
      // splice relinks the node, so no layout is copied and the other entries stay where they are.
      laid_.splice(laid_.begin(), laid_, it);
      return *laid_.front().layout;
    }
  const qsizetype start = blocks_.start(b);
  auto layout = std::make_unique<QTextLayout>(displayed(start, block.length), font());
  layout->setCacheEnabled(true);
  layout->setTextOption(lineOption());
  if (withPreedit) {
    // The preedit area is placed at the cursor's offset inside this block, not in the whole text.
    layout->setPreeditArea(static_cast<int>(model_.cursor() - start), preedit_);
    QList<QTextLayout::FormatRange> formats = preeditFormats_;
    // The formats hold positions in the whole text; they are made relative to the block's start.
    for (QTextLayout::FormatRange& f : formats) f.start -= static_cast<int>(start);
    layout->setFormats(formats);
  }
  layout->beginLayout();
  // One line with no width set, so it runs as long as the block's text.
  layout->createLine();
  layout->endLayout();
  laid_.push_front(Laid{block.id, preedit, std::move(layout)});
  if (laid_.size() > kLaidKept) laid_.pop_back();
  return *laid_.front().layout;
}

// Gives how much wider the preedit makes its block: the laid-out width with the preedit, minus the
// measured width without it. For example, a block of 6400 units laid out at 7040 shifts every
// later block by 640 units.
qint64 EntryBox::preeditShift() const {
  if (!composing()) return 0;
  const qsizetype b = preeditBlock();
  return toUnits(laidOut(b).lineAt(0).naturalTextWidth()) - blocks_.block(b).width;
}

qreal EntryBox::blockLeft(qsizetype b) const {
  qint64 left = blocks_.left(b);
  // Only blocks after the preedit's block move right; the ones before it keep their measured
  // place.
  if (composing() && b > preeditBlock()) left += preeditShift();
  return static_cast<qreal>(left) / 64;
}

qreal EntryBox::naturalWidth() const {
  return static_cast<qreal>(blocks_.width() + preeditShift()) / 64;
}

qreal EntryBox::xOf(qsizetype pos) const {
  const qsizetype b = blocks_.blockOf(pos);
  qsizetype at = pos - blocks_.start(b);
  // Inside the preedit's block the preedit's own cursor offset is added, as the paint code adds it
  // when drawing the cursor.
  if (composing() && b == preeditBlock()) at += preeditCursor_;
  return blockLeft(b) + laidOut(b).lineAt(0).cursorToX(static_cast<int>(at));
}

qreal EntryBox::cursorX() const { return xOf(model_.cursor()); }

// Maps a text x in pixels to a character position. blockAt knows only the measured widths without
// the preedit, so an x past the widened preedit block is looked up with the shift taken off. For
// example, with a 640-unit shift, 7000 units is looked up as 6360.
qsizetype EntryBox::positionAt(qreal x, QTextLine::CursorPosition how) const {
  qsizetype b = blocks_.blockAt(toUnits(x));
  if (composing()) {
    const qsizetype p = preeditBlock();
    const qint64 units = toUnits(x);
    const qint64 preeditEnd = blocks_.left(p) + blocks_.block(p).width + preeditShift();
    // The x lies past the widened preedit block, and a later block exists.
    if (units >= preeditEnd && p + 1 < blocks_.count())
      b = std::max(p + 1, blocks_.blockAt(units - preeditShift()));
    else if (units >= blocks_.left(p))
      b = p;
  }
  const qsizetype at = laidOut(b).lineAt(0).xToCursor(x - blockLeft(b), how);
  // The clamp keeps the answer inside block b, so a position never spills into the next block's
  // start.
  return blocks_.start(b) + std::clamp<qsizetype>(at, 0, blocks_.block(b).length);
}

// --- geometry, as QLineEdit computes it --------------------------------------

void EntryBox::initStyleOption(QStyleOptionFrame* option) const {
  option->initFrom(this);
  option->rect = contentsRect();
  option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
  option->midLineWidth = 0;
  option->state |= QStyle::State_Sunken;
  if (model_.isReadOnly()) option->state |= QStyle::State_ReadOnly;
  // No features are set, so the style draws a normal framed line edit.
  option->features = QStyleOptionFrame::None;
}

QRect EntryBox::contentsRectForText() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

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
  // The rectangle is padded 5 px to the left and 9 px wider than the cursor, so an update covers
  // its edges. y is 0 here; rectForPosInBox adds vscroll_.
  return QRect(static_cast<int>(cix - hscroll_) - 5, 0, width + 9, height);
}

QRect EntryBox::rectForPosInBox(qsizetype pos) const {
  const QRect cr = contentsRectForText();
  // vscroll_ is set by paintEvent, so the rectangle follows the last paint.
  return rectForPos(pos).translated(cr.x() + kHorizontalMargin, vscroll_);
}

QRect EntryBox::cursorRect() const { return rectForPosInBox(model_.cursor()); }

qsizetype EntryBox::xToPos(int x, QTextLine::CursorPosition how) const {
  const QRect cr = contentsRectForText();
  // Widget x becomes text x: the contents' left edge and the margin come off, and the scroll goes
  // on.
  const qreal textX =
      static_cast<qreal>(x - cr.x() - kHorizontalMargin) + static_cast<qreal>(hscroll_);
  return positionAt(textX, how);
}

qsizetype EntryBox::cursorPositionAt(const QPoint& pos) const { return xToPos(pos.x()); }

bool EntryBox::inSelection(int x) const {
  if (model_.selStart() >= model_.selEnd()) return false;
  // CursorOnCharacter gives the character under x, so a click on the right half of a selected
  // character still counts as inside.
  const qsizetype pos = xToPos(x, QTextLine::CursorOnCharacter);
  return pos >= model_.selStart() && pos < model_.selEnd();
}

std::pair<qsizetype, qsizetype> EntryBox::visibleRange() const {
  const QRect cr = contentsRectForText();
  const int width = cr.width() - 2 * kHorizontalMargin;
  // Both ends come from hscroll_ and the contents width as they stood at the last paint.
  return {positionAt(static_cast<qreal>(hscroll_)),
          positionAt(static_cast<qreal>(hscroll_ + width))};
}

QSize EntryBox::sizeHint() const {
  ensurePolished();
  const QFontMetrics fm(font());
  const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  // The height is the larger of the font height and the small icon size less 2, at least 14, plus
  // the margins.
  const int h = qMax(fm.height(), qMax(14, iconSize - 2)) + 2 * kVerticalMargin;
  // Seventeen 'x' widths plus the margins; for a 7 px 'x' that is 7*17+4 = 123 px, before the
  // style adds its frame.
  const int w = fm.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin;
  QStyleOptionFrame option;
  initStyleOption(&option);
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

QSize EntryBox::minimumSizeHint() const {
  ensurePolished();
  const QFontMetrics fm = fontMetrics();
  const int h = fm.height() + qMax(2 * kVerticalMargin, fm.leading());
  // The widest glyph in the font, so at least one character always fits.
  const int w = fm.maxWidth() + 2 * kHorizontalMargin;
  QStyleOptionFrame option;
  initStyleOption(&option);
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

// QLineEdit's horizontal scrolling: the cursor stays in view, a text that
// fits stays at the left, a text that ends inside the view ends at its right.
void EntryBox::updateScroll(const QRect& lineRect) {
  const qint64 cix = qRound64(cursorX());
  // The +1 leaves room for the cursor after the last character.
  const qint64 widthUsed = qRound64(naturalWidth()) + 1;
  const qint64 width = lineRect.width();
  // exchange clears the flag, so centring happens on one paint only. The clamp keeps the left edge
  // between 0 and the end of the text.
  if (std::exchange(centreCursor_, false) && widthUsed > width)
    hscroll_ = std::clamp<qint64>(cix - width / 2, 0, widthUsed - width + 1);
  // Trace: width 100, widthUsed 300, hscroll_ 0, cursor at 150. Since 150 >= 100, hscroll_ becomes
  // 51 and the cursor sits at view x 99.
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

void EntryBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette colours = palette();
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
  const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
  painter.setClipRect(r);

  const QFontMetrics fm = fontMetrics();
  // Centres the font's height in the contents; for example, 24 px of contents and a 17 px font
  // give (24-17+1)/2 = 4.
  vscroll_ = r.y() + (r.height() - fm.height() + 1) / 2;
  const QRect lineRect(r.x() + kHorizontalMargin, vscroll_, r.width() - 2 * kHorizontalMargin,
                       fm.height());
  // This must run before the blocks in view are chosen, since it changes hscroll_.
  updateScroll(lineRect);
  painter.setPen(colours.text().color());

  // Only the blocks in view are laid out and drawn, each at its place.
  const qsizetype first = blocks_.blockAt(hscroll_ * 64);
  qsizetype last = blocks_.blockAt((hscroll_ + lineRect.width()) * 64);
  if (composing()) last = std::min(last + 1, blocks_.count() - 1);  // the preedit widens one
  const auto origin = [&](qsizetype b) {
    const QTextLine line = laidOut(b).lineAt(0);
    // The line is lifted by the difference between its rounded ascent and the font's, so every
    // block's baseline matches fm.
    return QPointF(static_cast<qreal>(lineRect.x() - hscroll_) + blockLeft(b),
                   lineRect.y() - (qRound(line.ascent()) - fm.ascent()));
  };
  for (qsizetype b = first; b <= last; ++b) {
    QList<QTextLayout::FormatRange> selections;
    const qsizetype start = blocks_.start(b);
    const qsizetype end = start + blocks_.block(b).length;
    if (hasSelectedText() && model_.selStart() < end && model_.selEnd() > start) {
      QTextLayout::FormatRange range;
      // The selection is cut to this block and made block-relative. For example, a selection of
      // 90..130 over a block of 100..200 gives start 0 and length 30.
      range.start = static_cast<int>(std::max(model_.selStart(), start) - start);
      range.length = static_cast<int>(std::min(model_.selEnd(), end) - start) - range.start;
      range.format.setBackground(colours.brush(QPalette::Highlight));
      range.format.setForeground(colours.brush(QPalette::HighlightedText));
      selections.append(range);
    }
    // Clipped to the contents, so no block is drawn over the frame.
    laidOut(b).draw(&painter, origin(b), selections, r);
  }
  // The cursor is drawn only while all four hold; blinkStatus_ flips on each blink tick.
  if (cursorVisible_ && !model_.isReadOnly() && !hideCursor_ && blinkStatus_) {
    const qsizetype b = blocks_.blockOf(model_.cursor());
    qsizetype at = model_.cursor() - blocks_.start(b);
    if (composing() && b == preeditBlock()) at += preeditCursor_;
    laidOut(b).drawCursor(&painter, origin(b), static_cast<int>(at),
                          style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel, this));
  }
}

// --- focus, blinking and the rest --------------------------------------------

void EntryBox::setCursorVisible(bool visible) {
  if (cursorVisible_ == visible) return;
  cursorVisible_ = visible;
  // Only the cursor's padded rectangle is repainted.
  update(cursorRect());
}

void EntryBox::updateCursorBlinking() {
  // Restarting shows the cursor solid at once; each tick then flips it every half flash period. A
  // flash time under 2 ms leaves it unblinking.
  blinkTimer_.stop();
  if (blinkEnabled_ && !model_.isReadOnly()) {
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash >= 2) blinkTimer_.start(flash / 2, this);
  }
  blinkStatus_ = true;
  update(cursorRect());
}

void EntryBox::setBlinkingCursorEnabled(bool enabled) {
  if (blinkEnabled_ == enabled) return;
  blinkEnabled_ = enabled;
  updateCursorBlinking();
}

bool EntryBox::cursorShownWithSelection() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  return style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this);
}

void EntryBox::showCursorWithFocus() {
  setBlinkingCursorEnabled(true);
  // With a selection or a preedit, the cursor shows only if the style shows it beside a selection.
  if ((!hasSelectedText() && !composing()) || cursorShownWithSelection()) setCursorVisible(true);
}

void EntryBox::focusInEvent(QFocusEvent* event) {
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
      event->reason() == Qt::ShortcutFocusReason) {
    // Tabbing or a shortcut into the box selects all, unless a selection is already there.
    if (!hasSelectedText()) selectAll();
  } else if (event->reason() == Qt::MouseFocusReason) {
    clickCausedFocus_ = true;
  }
  showCursorWithFocus();
  update();
}

void EntryBox::focusOutEvent(QFocusEvent* event) {
  const Qt::FocusReason reason = event->reason();
  // Switching windows or opening a popup keeps the selection for when the focus comes back.
  if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) deselect();
  setCursorVisible(false);
  setBlinkingCursorEnabled(false);
  // editingFinished is held back only when the focus goes to a popup whose parent is this box,
  // such as its own menu.
  if (reason != Qt::PopupFocusReason ||
      !(QApplication::activePopupWidget() &&
        QApplication::activePopupWidget()->parentWidget() == this)) {
    // Sent once per run of edits; edited_ is cleared until the next edit.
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
      // Repaints only when the palette looks different between active and inactive.
      if (!palette().isEqual(QPalette::Active, QPalette::Inactive)) update();
      break;
    case QEvent::FontChange:
      // New font, new widths: the number advances and every block are measured again.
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
  bool handled = true;  // an event that ran out of memory counts as handled
  guarded([&] { handled = handleEvent(event); });
  return handled;
}

void EntryBox::recover(bool changed) {
  // What the failed edit left half done is made whole: the undo history
  // (which may no longer match the text) dropped, the cursor and the
  // selection inside the text, the blocks measured afresh.
  model_.recover();
  laid_.clear();
  preedit_.clear();
  preeditFormats_.clear();
  try {
    // Measuring may itself run out of memory; then the box is left with no blocks rather than
    // throwing again.
    blocks_.reset(model_.text(), measurer());
  } catch (const std::bad_alloc&) {
    blocks_.clear();
  }
  update();
  // changed comes from guarded, which compares the text's size and byte pointer before and after
  // the edit.
  if (changed) {
    emit textEdited(true);
    emit textChanged();
  }
  // Queued, so the handler runs after the failed event has fully unwound, not inside it.
  QMetaObject::invokeMethod(this, &EntryBox::outOfMemory, Qt::QueuedConnection);
}

bool EntryBox::handleEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Timer: {
      const int id = static_cast<QTimerEvent*>(event)->timerId();
      if (id == blinkTimer_.timerId()) {
        // Flipped on each tick; paintEvent draws the cursor only while it is true.
        blinkStatus_ = !blinkStatus_;
        update(cursorRect());
        return true;
      }
      if (id == dragTimer_.timerId()) {
        drag();
        return true;
      }
      if (id == tripleClickTimer_.timerId()) {
        // The triple-click window has passed, so a later press counts as a single click.
        tripleClickTimer_.stop();
        return true;
      }
      break;
    }
    case QEvent::ContextMenu:
      // No context menu is shown while an input method is composing.
      if (composing()) return true;
      break;
    case QEvent::WindowActivate:
      // Deferred to the event loop, so the check sees the focus as it stands after the activation
      // settles.
      QTimer::singleShot(0, this, [this] {
        if (!hasFocus() && hasSelectedText()) deselect();
      });
      break;
    case QEvent::ShortcutOverride:
      processShortcutOverride(static_cast<QKeyEvent*>(event));
      break;
    case QEvent::KeyRelease:
      // Each key release restarts blinking, so the cursor stays solid while typing.
      updateCursorBlinking();
      break;
    case QEvent::Show:
      if (hasFocus()) showCursorWithFocus();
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
