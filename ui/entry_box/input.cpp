// The entry box's input besides keys: input methods, the mouse, drag and
// drop.
#include <algorithm>
#include <limits>

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>

#include "entry_box/entry_box.h"

namespace velmora::ui {

// --- input methods -----------------------------------------------------------

void EntryBox::commitPreedit() {
  // A commit is asked of the input method only while a composition is under way; the input method
  // delivers it as a commit string through inputMethodEvent.
  if (!composing()) return;
  QGuiApplication::inputMethod()->commit();
  if (!composing()) return;
  // If the commit left the composition in place, it is dropped here: its text, cursor and formats
  // cleared, the generation counter bumped as on every preedit change, and the box repainted.
  preeditCursor_ = 0;
  preedit_.clear();
  preeditFormats_.clear();
  ++preeditGeneration_;
  update();
}

void EntryBox::inputMethodEvent(QInputMethodEvent* event) {
  // A read-only box ignores the event, so the input method's text goes nowhere.
  if (model_.isReadOnly()) {
    event->ignore();
    return;
  }
  // Input arrives when there is a commit string, a preedit that differs from the one shown, or a
  // replacement. Only then is the selection taken out first and the change finished at the end; a
  // cursor or format change alone leaves the text as it is.
  const bool gettingInput = !event->commitString().isEmpty() ||
                            event->preeditString() != preedit_ || event->replacementLength() > 0;
  bool cursorMoved = false;
  bool selectionChange = false;
  if (gettingInput) model_.removeSelectedText();

  qsizetype c = model_.cursor();  // the cursor after the commit string goes in
  // With the cursor at 10, replacementStart -3, replacementLength 3 and a commit of 3 characters,
  // c = 10 + 3 - 3 = 10: the three characters before the cursor become three new ones. A
  // replacement starting after the cursor leaves c at the cursor.
  if (event->replacementStart() <= 0)
    c += event->commitString().size() -
         std::min<qsizetype>(-event->replacementStart(), event->replacementLength());
  // The cursor goes to the replacement's start, never below 0. The replaced range, cut at the
  // text's end, is selected and taken out with the model's piecewise removal.
  model_.placeCursor(std::max<qsizetype>(0, model_.cursor() + event->replacementStart()));
  if (event->replacementLength() > 0) {
    model_.placeSelection(model_.cursor(), std::min(model_.cursor() + event->replacementLength(),
                                                    model_.text().size()));
    model_.removeSelectedText();
  }
  // The commit string goes in at that start and leaves the cursor after it. Without one, the
  // cursor returns to c, kept inside the text.
  if (!event->commitString().isEmpty()) {
    model_.internalInsert(EntryText(event->commitString()));
    cursorMoved = true;
  } else {
    model_.placeCursor(std::clamp<qsizetype>(c, 0, model_.text().size()));
  }
  // A Selection attribute puts the cursor at start + length and the anchor at start, both clamped
  // to the text. A negative length puts the cursor before the anchor, and the stored range is
  // ordered. A zero length clears the selection, which counts as a change only if one existed.
  for (const QInputMethodEvent::Attribute& a : event->attributes()) {
    if (a.type != QInputMethodEvent::Selection) continue;
    model_.placeCursor(std::clamp<qsizetype>(a.start + a.length, 0, model_.text().size()));
    if (a.length != 0) {
      const qsizetype anchor = std::clamp<qsizetype>(a.start, 0, model_.text().size());
      model_.placeSelection(std::min(anchor, model_.cursor()), std::max(anchor, model_.cursor()));
      selectionChange = true;
    } else {
      if (model_.selStart() != model_.selEnd()) selectionChange = true;
      model_.placeSelection(0, 0);
    }
    cursorMoved = true;
  }
  // Every event replaces the preedit. Its cursor defaults to the preedit's end and is shown,
  // unless a Cursor attribute of length 0 hides it.
  preedit_ = event->preeditString();
  ++preeditGeneration_;
  const qsizetype oldPreeditCursor = preeditCursor_;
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
        // Format ranges come relative to the preedit, which is drawn at the model cursor, so they
        // are shifted into text positions.
        range.start = static_cast<int>(a.start + model_.cursor());
        range.length = a.length;
        range.format = format;
        preeditFormats_.append(range);
      }
    }
  }
  update();
  // A moved cursor is told through the model. Otherwise, a preedit cursor that moved still needs
  // updateMicroFocus so the input method learns the new cursor rectangle.
  if (cursorMoved)
    model_.emitCursorPositionChanged();
  else if (preeditCursor_ != oldPreeditCursor)
    QWidget::updateMicroFocus();
  // finishChange tells the View of the text first. placeSelection marks nothing dirty, so the
  // selection change is told separately afterwards.
  if (gettingInput) model_.finishChange();
  if (selectionChange) this->selectionChange();
}

QVariant EntryBox::inputMethodQuery(Qt::InputMethodQuery query) const {
  return inputMethodQuery(query, QVariant());
}

QVariant EntryBox::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const {
  // An input method reads the text around the cursor, not all of it: the
  // positions it gets are counted from the start of that window.
  const qsizetype from =
      model_.text().size() <= 2 * kSurrounding ? 0 : std::max<qsizetype>(0, model_.cursor() - kSurrounding);
  const qsizetype to = model_.text().size() <= 2 * kSurrounding
                           ? model_.text().size()
                           : std::min(model_.text().size(), model_.cursor() + kSurrounding);
  // Positions go out relative to the window's start and are clamped into it. A text no longer than
  // 2 * kSurrounding is sent whole, so from is 0 and positions are absolute. In a longer text with
  // the cursor far from both ends, the cursor is reported as kSurrounding.
  const auto local = [from, to](qsizetype pos) {
    return QVariant(int(std::clamp(pos, from, to) - from));
  };
  switch (query) {
    case Qt::ImCursorRectangle:
      return cursorRect();
    case Qt::ImAnchorRectangle: {
      // The anchor is the end of the selection away from the cursor, or the cursor itself when
      // nothing is selected.
      const qsizetype anchor = !hasSelectedText()     ? model_.cursor()
                               : model_.cursor() == model_.selStart() ? model_.selEnd()
                                                      : model_.selStart();
      return rectForPosInBox(anchor);
    }
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition: {
      // With a point as argument, the query asks which position lies under it; only its x is used.
      const QPointF point = argument.toPointF();
      if (!point.isNull()) return local(xToPos(qRound(point.x())));
      return local(model_.cursor());
    }
    case Qt::ImSurroundingText:
      return model_.text().mid(from, to - from);
    case Qt::ImCurrentSelection: {
      if (!hasSelectedText()) return QString();
      // Only the part of the selection inside the window is returned; a selection wholly outside
      // it gives an empty string.
      const qsizetype a = std::max(model_.selStart(), from);
      const qsizetype b = std::min(model_.selEnd(), to);
      return b > a ? model_.text().mid(a, b - a) : QString();
    }
    case Qt::ImMaximumTextLength:
      return std::numeric_limits<int>::max();
    case Qt::ImAnchorPosition:
      if (selectionStart() == selectionEnd()) return local(model_.cursor());
      return local(selectionStart() == model_.cursor() ? selectionEnd() : selectionStart());
    case Qt::ImAbsolutePosition:
      // The one position given in whole-text terms rather than relative to the window.
      return QVariant(static_cast<qlonglong>(model_.cursor()));
    case Qt::ImTextBeforeCursor:
      return model_.text().mid(from, model_.cursor() - from);
    case Qt::ImTextAfterCursor:
      return model_.text().mid(model_.cursor(), to - model_.cursor());
    default:
      return QWidget::inputMethodQuery(query);
  }
}

// --- mouse -------------------------------------------------------------------

void EntryBox::mousePressEvent(QMouseEvent* event) {
  // Kept for the drag distance and the vertical threshold in mouseMoveEvent.
  mousePressPos_ = event->position().toPoint();
  if (composing()) {
    // A press over the composing text, which is drawn after the cursor, is left to the input
    // method and moves nothing.
    const qsizetype at = xToPos(mousePressPos_.x()) - model_.cursor();
    if (at >= 0 && at <= preedit_.size()) return;  // the input method's click
  }
  if (event->button() == Qt::RightButton) return;
  // A press within the double-click interval after a double click, and near its point, is a triple
  // click and selects everything.
  if (tripleClickTimer_.isActive() &&
      (mousePressPos_ - tripleClick_).manhattanLength() < QApplication::startDragDistance()) {
    selectAll();
    return;
  }
  const bool mark = event->modifiers() & Qt::ShiftModifier;
  const qsizetype cursor = xToPos(mousePressPos_.x());
  // A plain left press inside the selection, with dragging enabled, only arms the drag timer.
  // Moving past the drag distance then starts a drag, and releasing first drops the selection.
  // Every other press moves the cursor, extending the selection with Shift.
  if (!mark && dragEnabled_ && event->button() == Qt::LeftButton &&
      inSelection(mousePressPos_.x())) {
    if (!dragTimer_.isActive()) dragTimer_.start(QApplication::startDragTime(), this);
  } else {
    model_.moveCursor(cursor, mark);
  }
}

void EntryBox::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint at = event->position().toPoint();
  // While the drag timer runs, a move either starts the drag or does nothing.
  if (dragTimer_.isActive()) {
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
    model_.moveCursor(xToPos(at.x()), true);
}

void EntryBox::mouseReleaseEvent(QMouseEvent* event) {
  // A press in the selection was released before any drag: the timer is stopped and the selection
  // dropped.
  if (event->button() == Qt::LeftButton && dragTimer_.isActive()) {
    dragTimer_.stop();
    deselect();
    return;
  }
  // Where the system has a selection clipboard, a left release copies the selection into it. A
  // middle release deselects, then pastes from it.
  if (QGuiApplication::clipboard()->supportsSelection()) {
    if (event->button() == Qt::LeftButton) {
      copyTo(QClipboard::Selection);
    } else if (!model_.isReadOnly() && event->button() == Qt::MiddleButton) {
      deselect();
      pasteFrom(QClipboard::Selection);
    }
  }
  if (!model_.isReadOnly() && rect().contains(event->position().toPoint()) &&
      event->button() == Qt::LeftButton) {
    const auto behaviour =
        QStyle::RequestSoftwareInputPanel(style()->styleHint(QStyle::SH_RequestSoftwareInputPanel));
    // The software input panel is shown on a left release inside an editable box. It is skipped
    // after the click that gave the box focus, unless the style asks for the panel on every click.
    if (!clickCausedFocus_ || behaviour == QStyle::RSIP_OnMouseClick)
      QGuiApplication::inputMethod()->show();
  }
  clickCausedFocus_ = false;
}

void EntryBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  qsizetype position = xToPos(event->position().toPoint().x());
  // A double click during a composition commits it first, which changes the text by grown
  // characters. The position, measured with the preedit drawn at the cursor, is then mapped onto
  // the new text. A click inside the preedit lands in the committed text, or selects nothing if
  // nothing was committed. A click after it shifts by grown minus the preedit's length: a
  // 3-character preedit that commits 2 moves position 10 to 9.
  if (composing()) {
    const qsizetype preeditAt = model_.cursor();
    const qsizetype inPreedit = position - model_.cursor();
    const qsizetype preeditLength = preedit_.size();
    const qsizetype before = model_.text().size();
    commitPreedit();
    const qsizetype grown = model_.text().size() - before;
    if (inPreedit >= 0 && inPreedit <= preeditLength)
      position = grown == 0 ? -1 : std::clamp(position, preeditAt, preeditAt + grown);
    else if (position > preeditAt)
      position += grown - preeditLength;
  }
  if (position >= 0) model_.selectWordAtPos(position);
  // The timer and point let a third press in mousePressEvent select everything.
  tripleClickTimer_.start(QApplication::doubleClickInterval(), this);
  tripleClick_ = event->position().toPoint();
}

// --- drag and drop -----------------------------------------------------------

void EntryBox::drag() {
  // The timer's work is done once the drag starts; without a selection there is nothing to drag.
  dragTimer_.stop();
  if (!hasSelectedText()) return;
  const qsizetype start = model_.selStart();
  // The selection's bounds are read before exec, which runs the drag to its end and may deliver
  // this box's own drop events.
  const qsizetype n = model_.selEnd() - model_.selStart();
  auto* dragging = new QDrag(this);
  dragging->setMimeData(mimeFor(start, n));
  const Qt::DropAction action = dragging->exec(Qt::CopyAction | Qt::MoveAction);
  // A move into another program takes the text out of the box; a move
  // inside the box was done by the drop.
  if (action == Qt::MoveAction && !model_.isReadOnly() && dragging->target() != this) {
    model_.removeSelectedText();
    model_.finishChange();
  }
}

void EntryBox::dragMoveEvent(QDragMoveEvent* event) {
  // Only an editable box takes plain text; anything else is left unaccepted.
  if (model_.isReadOnly() || !event->mimeData()->hasFormat(QStringLiteral("text/plain"))) return;
  event->acceptProposedAction();
  // The cursor follows the pointer to show where the text would go. It stays visible until the
  // drag leaves or drops.
  model_.moveCursor(xToPos(event->position().toPoint().x()), false);
  cursorVisible_ = true;
  update();
}

void EntryBox::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void EntryBox::dragLeaveEvent(QDragLeaveEvent*) {
  if (cursorVisible_) {
    cursorVisible_ = false;
    update();
  }
}

void EntryBox::dropEvent(QDropEvent* event) {
  const QString dropped = event->mimeData()->text();
  if (dropped.isNull() || model_.isReadOnly()) {
    event->ignore();
    update();
    return;
  }
  qsizetype at = xToPos(event->position().toPoint().x());
  const bool self = event->source() == this;
  // A move within the box that is dropped inside its own selection changes nothing. A drop after
  // the selection moves back by the selection's length, since taking the selection out shifts what
  // follows: with [2, 5) selected, a drop at 8 lands at 5.
  if (self && event->dropAction() == Qt::MoveAction && hasSelectedText()) {
    // Moved inside the box: out of its place, into the new one.
    if (at >= model_.selStart() && at <= model_.selEnd()) {
      event->acceptProposedAction();
      return;
    }
    const qsizetype n = model_.selEnd() - model_.selStart();
    if (at > model_.selEnd()) at -= n;
    model_.removeSelectedText();
  } else if (self) {
    // A copy within the box drops the selection before the insertion.
    deselect();
  }
  model_.moveCursor(at, false);
  cursorVisible_ = false;
  // The drag must not take the text out again once it returns.
  event->setDropAction(self ? Qt::CopyAction : event->dropAction());
  event->accept();
  insert(dropped);
  // Text dropped from this box is left selected at its new place.
  if (self) setSelection(at, dropped.size());
}

}  // namespace velmora::ui
