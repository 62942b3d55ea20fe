// The entry box's editing, as QLineEdit's line control does it: the text
// and its changes, cursor moves, the clipboard, the context menu and keys.
#include <algorithm>
#include <new>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTextBoundaryFinder>

#include "entry_box/entry_box.h"

namespace velmora::ui {

namespace {

QString menuShortcut(QKeySequence::StandardKey key) {
  if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus)) return {};
  return u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
}

// The clipboard's, the X selection's or a drag's text: a piece of the box's
// text, written out only when another program (or a paste) asks for it.
class TextMime : public QMimeData {
 public:
  TextMime(EntryText text, EntryBox* owner) : text_(std::move(text)), owner_(owner) {}
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }
  bool hasFormat(const QString& mimeType) const override {
    return mimeType == QLatin1String("text/plain");
  }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (!hasFormat(mimeType)) return {};
    // Written out for the program that asks; without the memory for it, that
    // program gets nothing and the box says why.
    try {
      if (type.id() == QMetaType::QByteArray) {
        // Made once: ASCII is its own UTF-8, a UTF-16 text is converted.
        if (!text_.isAscii()) return text_.toQString().toUtf8();
        const std::string_view bytes = text_.ascii();
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
      }
      return text_.toQString();
    } catch (const std::bad_alloc&) {
      if (owner_ != nullptr)
        QMetaObject::invokeMethod(owner_, &EntryBox::outOfMemory, Qt::QueuedConnection);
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

bool x11Keys() {
  return QKeySequence::keyBindings(QKeySequence::Paste)
      .contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert));
}

}  // namespace

// --- the text and its changes ------------------------------------------------

QString EntryBox::text() const { return text_.toQString(); }

QString EntryBox::selectedText() const {
  return hasSelectedText() ? text_.mid(selStart_, selEnd_ - selStart_) : QString();
}

void EntryBox::textChangedAt(qsizetype pos, qsizetype removed, qsizetype inserted) {
  blocks_.update(text_, pos, removed, inserted, measurer());
  if (inserted > 0) inserted_ = true;
  textDirty_ = true;
}

void EntryBox::setText(const EntryText& text) {
  // The blocks first: should their memory fail, the box keeps its old text.
  blocks_.reset(text, measurer());
  if (composing() || hasFocus()) QGuiApplication::inputMethod()->reset();
  internalDeselect();
  const bool changed = !(text_ == text);
  const bool wasEmpty = text_.isEmpty();
  text_ = text;
  history_.clear();
  cursor_ = text_.size();
  // A new text starts unscrolled (QLineEdit keeps the old scroll, which can
  // leave a shorter text's end in view with the cursor out of it).
  hscroll_ = 0;
  laid_.clear();
  textDirty_ = changed;
  inserted_ = false;
  finishChange(false);
  if (changed && QAccessible::isActive()) {
    // What an assistive tool is told; it reads the text itself through the
    // text interface, so a long text is not copied into the event.
    if (wasEmpty) {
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

void EntryBox::internalDeselect() {
  selDirty_ |= selEnd_ > selStart_;
  selStart_ = selEnd_ = 0;
}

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
  if (cursor_ > selStart_) cursor_ -= std::min(cursor_, selEnd_) - selStart_;
  internalDeselect();
}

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
  if (cursor_ == lastCursorPos_) QWidget::updateMicroFocus();
  emitCursorPositionChanged();
}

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

EditHistory::Line EntryBox::line() {
  return {text_, cursor_, selStart_, selEnd_,
          [this](qsizetype pos, qsizetype removed, qsizetype inserted) {
            textChangedAt(pos, removed, inserted);
          }};
}

void EntryBox::selectionChange() {
  if (!composing()) setCursorVisible(hasSelectedText() ? cursorShownWithSelection() : hasFocus());
  update();
  emit selectionChanged();
  QWidget::updateMicroFocus();
  if (QAccessible::isActive()) {
    QAccessibleTextSelectionEvent event(this, static_cast<int>(selectionStart()),
                                        static_cast<int>(selectionEnd()));
    event.setCursorPosition(static_cast<int>(cursor_));
    QAccessible::updateAccessibility(&event);
  }
}

void EntryBox::moveCursor(qsizetype pos, bool mark) {
  commitPreedit();
  if (pos != cursor_) history_.separate();
  if (mark) {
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
  if (pos <= text_.size()) moveCursor(std::max<qsizetype>(0, pos), false);
}

void EntryBox::setCursorPositionCentred(qsizetype pos) {
  setCursorPosition(pos);
  centreCursor_ = true;
  update();
}

void EntryBox::setSelection(qsizetype start, qsizetype length) {
  if (start < 0 || start > text_.size()) {
    qWarning("EntryBox::setSelection: Invalid start position (%lld)",
             static_cast<long long>(start));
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
  if (hasSelectedText() && !cursorShownWithSelection()) setCursorVisible(false);
}

void EntryBox::selectAll() {
  selStart_ = selEnd_ = cursor_ = 0;
  moveCursor(text_.size(), true);
}

void EntryBox::deselect() {
  internalDeselect();
  finishChange();
}

void EntryBox::insert(const QString& text) {
  removeSelectedText();
  internalInsert(EntryText(text));
  finishChange();
}

void EntryBox::clear() {
  if (hasFocus()) QGuiApplication::inputMethod()->reset();
  selStart_ = 0;
  selEnd_ = text_.size();
  removeSelectedText();
  history_.separate();
  finishChange(false);
}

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

void EntryBox::del() {
  if (hasSelectedText()) {
    removeSelectedText();
  } else {
    qsizetype n = nextCursorStop(cursor_) - cursor_;
    while (n-- > 0) internalDelete(false);
  }
  finishChange();
}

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
  const char16_t c = text_.at(pos).unicode();
  // Control characters are shown, and so taken, as blanks.
  return c == u' ' || c == u'\t' || c == 0xa0 || c == 0x2028 || c == 0x2029 || c < 0x20;
}

bool EntryBox::atWordSeparator(qsizetype pos) const {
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

void EntryBox::cursorForward(bool mark, int steps) {
  qsizetype c = cursor_;
  for (; steps > 0; --steps) c = nextCursorStop(c);
  for (; steps < 0; ++steps) c = previousCursorStop(c);
  moveCursor(c, mark);
}

void EntryBox::cursorWordForward(bool mark) { moveCursor(nextWordStop(cursor_), mark); }

void EntryBox::cursorWordBackward(bool mark) { moveCursor(previousWordStop(cursor_), mark); }

void EntryBox::selectWordAtPos(qsizetype cursor) {
  qsizetype next = cursor + 1;
  if (next > text_.size()) --next;
  const qsizetype c = previousWordStop(next);
  moveCursor(c, false);
  qsizetype end = nextWordStop(c);
  while (end > cursor && text_.at(end - 1).isSpace()) --end;
  moveCursor(end, true);
}

// --- clipboard ---------------------------------------------------------------

QMimeData* EntryBox::mimeFor(qsizetype pos, qsizetype n) const {
  return new TextMime(text_.slice(pos, n), const_cast<EntryBox*>(this));
}

void EntryBox::copyTo(int mode) const {
  if (!hasSelectedText()) return;
  QGuiApplication::clipboard()->setMimeData(mimeFor(selStart_, selEnd_ - selStart_),
                                            static_cast<QClipboard::Mode>(mode));
}

void EntryBox::copy() const { copyTo(QClipboard::Clipboard); }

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
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
  }
}

// --- keys --------------------------------------------------------------------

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
  return c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}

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
      const bool selection = x11Keys() && event->modifiers() == (Qt::CTRL | Qt::SHIFT) &&
                             event->key() == Qt::Key_Insert;
      pasteFrom(selection ? QClipboard::Selection : QClipboard::Clipboard);
    }
  } else if (event == QKeySequence::Cut) {
    if (!readOnly_) cut();
  } else if (event == QKeySequence::DeleteEndOfLine) {
    if (!readOnly_) {
      setSelection(cursor_, text_.size());
      copy();
      del();
    }
  } else if (event == QKeySequence::MoveToStartOfLine ||
             event == QKeySequence::MoveToStartOfBlock) {
    home(false);
  } else if (event == QKeySequence::MoveToEndOfLine || event == QKeySequence::MoveToEndOfBlock) {
    end(false);
  } else if (event == QKeySequence::SelectStartOfLine ||
             event == QKeySequence::SelectStartOfBlock) {
    home(true);
  } else if (event == QKeySequence::SelectEndOfLine || event == QKeySequence::SelectEndOfBlock) {
    end(true);
  } else if (event == QKeySequence::MoveToNextChar) {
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
    // With a selection too, QLineEdit (Qt 6.4) first moves the selection's
    // cursor end by a word, then deletes what is selected.
    if (!readOnly_) {
      cursorWordForward(true);
      if (hasSelectedText()) del();
    }
  } else if (event == QKeySequence::DeleteStartOfWord) {
    if (!readOnly_) {
      cursorWordBackward(true);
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
  if (QGuiApplication::clipboard()->supportsSelection()) copyTo(QClipboard::Selection);
  event->accept();
  updateCursorBlinking();
}

}  // namespace velmora::ui
