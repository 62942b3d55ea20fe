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

#include "entry_box/entry_box.h"

namespace velmora::ui {

namespace {

// The tab puts the shortcut into the menu's shortcut column. The text is empty when the
// application asks for shortcuts to be hidden from context menus.
QString menuShortcut(QKeySequence::StandardKey key) {
  if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus)) return {};
  return u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
}

// The clipboard's, the X selection's or a drag's text: a piece of the box's
// text, written out only when another program (or a paste) asks for it.
class TextMime : public QMimeData {
 public:
  // Holds its own copy of the piece, so the clipboard keeps its text after the box changes or is
  // destroyed.
  TextMime(EntryText text, EntryBox* owner) : text_(std::move(text)), owner_(owner) {}
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }
  bool hasFormat(const QString& mimeType) const override {
    return mimeType == QLatin1String("text/plain");
  }

 protected:
  // Qt calls this only when the data is actually read, so a big text is converted only at that
  // time and only into the form asked for.
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (!hasFormat(mimeType)) return {};
    // Written out for the program that asks; without the memory for it, that
    // program gets nothing and the box says why.
    try {
      if (type.id() == QMetaType::QByteArray) {
        // Made once: ASCII is its own UTF-8, a UTF-16 text is converted.
        if (!text_.isAscii()) return text_.toQString().toUtf8();
        // ASCII bytes are already valid UTF-8, so they are copied straight across.
        const std::string_view bytes = text_.ascii();
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
      }
      return text_.toQString();
    } catch (const std::bad_alloc&) {
      // The QPointer becomes null if the box is destroyed while the clipboard still holds this
      // data.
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
  // Read from the bindings at each call, so a change of platform theme is followed.
  return QKeySequence::keyBindings(QKeySequence::Redo)
      .contains(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Backspace));
}

bool x11Keys() {
  return QKeySequence::keyBindings(QKeySequence::Paste)
      .contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert));
}

}  // namespace

// --- the model's changes, told to the widget --------------------------------

void EntryBox::ModelView::textChangedAt(qsizetype pos, qsizetype removed, qsizetype inserted) {
  // The text blocks are updated with the same position and counts the model reports, and are
  // measured with the box's measurer.
  box_.blocks_.update(box_.model_.text(), pos, removed, inserted, box_.measurer());
}

// What an assistive tool is told of a change; it reads a long text itself
// through the text interface, so that is not copied into the event.
void EntryBox::ModelView::willInsert(qsizetype pos, const EntryText& text) {
  // No event is built, and no text copied, unless an assistive tool is listening.
  if (!QAccessible::isActive()) return;
  // Texts longer than kSurrounding are sent as an empty string; the tool reads them through the
  // text interface instead.
  QAccessibleTextInsertEvent event(&box_, static_cast<int>(pos),
                                   text.size() <= kSurrounding ? text.toQString() : QString());
  QAccessible::updateAccessibility(&event);
}

void EntryBox::ModelView::willRemove(qsizetype pos, qsizetype n) {
  if (!QAccessible::isActive()) return;
  // Runs before the removal, so the characters can still be read from the model.
  QAccessibleTextRemoveEvent event(
      &box_, static_cast<int>(pos), n <= kSurrounding ? box_.model_.text().mid(pos, n) : QString());
  QAccessible::updateAccessibility(&event);
}

// Preedit text is committed before the cursor leaves it.
void EntryBox::ModelView::willMoveCursor() { box_.commitPreedit(); }

// textEdited is emitted only for changes from editing, and it sets edited_. textChanged is emitted
// for every change.
void EntryBox::ModelView::textChanged(bool edited, bool inserted) {
  box_.update();
  if (edited) {
    box_.edited_ = true;
    emit box_.textEdited(inserted);
  }
  emit box_.textChanged();
}

void EntryBox::ModelView::selectionChanged() { box_.selectionChange(); }

void EntryBox::ModelView::cursorMoved(qsizetype oldPos, qsizetype newPos) {
  box_.update();
  emit box_.cursorPositionChanged(oldPos, newPos);
  box_.updateMicroFocus();
  // With a selection, no cursor event is sent; selectionChange's event carries the cursor position
  // instead.
  if (!box_.hasSelectedText() && QAccessible::isActive()) {
    QAccessibleTextCursorEvent event(&box_, static_cast<int>(newPos));
    QAccessible::updateAccessibility(&event);
  }
}

void EntryBox::ModelView::cursorKept() { box_.updateMicroFocus(); }

void EntryBox::selectionChange() {
  // While composing, the cursor's visibility is left alone. Otherwise it shows with a selection
  // only if cursorShownWithSelection, and without one only while the box has focus.
  if (!composing()) setCursorVisible(hasSelectedText() ? cursorShownWithSelection() : hasFocus());
  update();
  emit selectionChanged();
  QWidget::updateMicroFocus();
  if (QAccessible::isActive()) {
    QAccessibleTextSelectionEvent event(this, static_cast<int>(selectionStart()),
                                        static_cast<int>(selectionEnd()));
    event.setCursorPosition(static_cast<int>(model_.cursor()));
    QAccessible::updateAccessibility(&event);
  }
}

// --- the text and its changes ------------------------------------------------

QString EntryBox::text() const { return model_.text().toQString(); }

QString EntryBox::selectedText() const {
  // Length is end minus start: a selection from 2 to 5 gives 3 characters.
  return hasSelectedText() ? model_.text().mid(model_.selStart(), model_.selEnd() - model_.selStart())
                           : QString();
}

void EntryBox::setText(const EntryText& text) {
  // The blocks first: should their memory fail, the box keeps its old text.
  blocks_.reset(text, measurer());
  // Resetting the input method drops a preedit that belonged to the old text.
  if (composing() || hasFocus()) QGuiApplication::inputMethod()->reset();
  // Taken before the change, to choose between an insert event and an update event below.
  const bool wasEmpty = model_.text().isEmpty();
  // A new text starts unscrolled (QLineEdit keeps the old scroll, which can
  // leave a shorter text's end in view with the cursor out of it).
  hscroll_ = 0;
  laid_.clear();
  // Returns whether the text actually changed; with no change, no event is sent.
  const bool changed = model_.setText(text);
  if (changed && QAccessible::isActive()) {
    // What an assistive tool is told; it reads the text itself through the
    // text interface, so a long text is not copied into the event.
    if (wasEmpty) {
      QAccessibleTextInsertEvent event(this, 0, QString());
      event.setCursorPosition(static_cast<int>(model_.cursor()));
      QAccessible::updateAccessibility(&event);
    } else {
      QAccessibleTextUpdateEvent event(this, 0, QString(), QString());
      event.setCursorPosition(static_cast<int>(model_.cursor()));
      QAccessible::updateAccessibility(&event);
    }
  }
}

void EntryBox::setCursorPosition(qsizetype pos) {
  // Positions past the end are ignored, and negative ones become 0. With 4 characters, 7 does
  // nothing and -2 moves to 0.
  if (pos <= length()) model_.moveCursor(std::max<qsizetype>(0, pos), false);
}

void EntryBox::setCursorPositionCentred(qsizetype pos) {
  setCursorPosition(pos);
  // The cursor is moved first; the flag is set and a repaint asked for after.
  centreCursor_ = true;
  update();
}

void EntryBox::setSelection(qsizetype start, qsizetype length) {
  // The cursor is hidden only when a selection was actually made and the cursor is not to show
  // with one.
  if (model_.setSelection(start, length) && hasSelectedText() && !cursorShownWithSelection())
    setCursorVisible(false);
}

void EntryBox::clear() {
  // The input method is reset before the text changes under it, here and in undo and redo.
  if (hasFocus()) QGuiApplication::inputMethod()->reset();
  model_.clear();
}

void EntryBox::undo() {
  if (hasFocus()) QGuiApplication::inputMethod()->reset();
  model_.undo();
}

void EntryBox::redo() {
  if (hasFocus()) QGuiApplication::inputMethod()->reset();
  model_.redo();
}

void EntryBox::setReadOnly(bool readOnly) {
  if (model_.isReadOnly() == readOnly) return;
  model_.setReadOnly(readOnly);
  updateCursorBlinking();
  setAttribute(Qt::WA_MacShowFocusRect, !readOnly);
  // A read-only box takes no input method input.
  setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
#ifndef QT_NO_CURSOR
  setCursor(readOnly ? Qt::ArrowCursor : Qt::IBeamCursor);
#endif
  update();
}

// --- clipboard ---------------------------------------------------------------

QMimeData* EntryBox::mimeFor(qsizetype pos, qsizetype n) const {
  // const_cast because TextMime keeps a non-const owner, which it needs in order to queue
  // outOfMemory.
  return new TextMime(model_.text().slice(pos, n), const_cast<EntryBox*>(this));
}

void EntryBox::copyTo(int mode) const {
  if (!hasSelectedText()) return;
  // Nothing is copied without a selection. The int mode is cast back to a QClipboard::Mode.
  QGuiApplication::clipboard()->setMimeData(mimeFor(model_.selStart(), model_.selEnd() - model_.selStart()),
                                            static_cast<QClipboard::Mode>(mode));
}

void EntryBox::copy() const { copyTo(QClipboard::Clipboard); }

void EntryBox::pasteFrom(int mode) {
  const QString clip = QGuiApplication::clipboard()->text(static_cast<QClipboard::Mode>(mode));
  // An empty clipboard still replaces a selection, since inserting the empty text removes it.
  if (!clip.isEmpty() || hasSelectedText()) {
    // Separators before and after make the paste its own undo group, apart from any typing around
    // it.
    model_.separate();
    insert(clip);
    model_.separate();
  }
}

void EntryBox::paste() { pasteFrom(QClipboard::Clipboard); }

void EntryBox::cut() {
  // Copied before it is deleted, so the clipboard gets the text that is removed.
  if (hasSelectedText()) {
    copy();
    del();
  }
}

QMenu* EntryBox::createStandardContextMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("qt_edit_menu"));
  // Uses QLineEdit's translation context, so the menu picks up QLineEdit's translations.
  const auto tr = [](const char* text) { return QCoreApplication::translate("QLineEdit", text); };
  const auto icon = [](QAction* action, const QString& name) {
    const QIcon themed = QIcon::fromTheme(name);
    // The icon is set only when the theme has one for that name.
    if (!themed.isNull()) action->setIcon(themed);
  };
  QAction* action = nullptr;
  // A read-only box gets only Copy and Select All.
  if (!model_.isReadOnly()) {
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
  if (!model_.isReadOnly()) {
    action = menu->addAction(tr("&Paste") + menuShortcut(QKeySequence::Paste));
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    // Paste is enabled only when the clipboard holds non-empty text.
    action->setEnabled(clip != nullptr && clip->hasText() && !clip->text().isEmpty());
    icon(action, QStringLiteral("edit-paste"));
    connect(action, &QAction::triggered, this, [this] { guarded([this] { paste(); }); });
    action = menu->addAction(tr("Delete"));
    action->setEnabled(!model_.text().isEmpty() && hasSelectedText());
    icon(action, QStringLiteral("edit-delete"));
    connect(action, &QAction::triggered, this, [this] {
      guarded([this] {
        // Checked again when triggered, since the selection can change while the menu is open.
        if (!hasSelectedText()) return;
        if (hasFocus()) QGuiApplication::inputMethod()->reset();
        model_.removeSelectedText();
        // The separator keeps this removal apart from the edits that follow it in the undo
        // history.
        model_.separate();
        model_.finishChange();
      });
    });
  }
  if (!menu->isEmpty()) menu->addSeparator();
  action = menu->addAction(tr("Select All") + menuShortcut(QKeySequence::SelectAll));
  // Disabled for an empty text or when everything is already selected.
  action->setEnabled(!model_.text().isEmpty() && !(model_.selStart() == 0 && model_.selEnd() == model_.text().size()));
  icon(action, QStringLiteral("edit-select-all"));
  connect(action, &QAction::triggered, this, [this] { guarded([this] { selectAll(); }); });
  return menu;
}

void EntryBox::contextMenuEvent(QContextMenuEvent* event) {
  if (QMenu* menu = createStandardContextMenu()) {
    // The menu deletes itself when it closes; popup does not block.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
  }
}

// --- keys --------------------------------------------------------------------

bool EntryBox::isAcceptableInput(const QKeyEvent* event) const {
  const QString text = event->text();
  // Keys that produce no text are never inserted.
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
  // A character outside the BMP arrives as a high surrogate followed by a low one, and only a
  // complete pair is accepted.
  return c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}

void EntryBox::processShortcutOverride(QKeyEvent* event) {
  // Accepting a ShortcutOverride gives the key to the box instead of a matching application
  // shortcut. Moves and copying are taken even when read-only; edits only when editable.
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
    if (!model_.isReadOnly()) event->accept();
  } else if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ShiftModifier ||
             event->modifiers() == Qt::KeypadModifier) {
    // Character keys have codes below Key_Escape, so typing overrides shortcuts only when the box
    // is editable.
    if (event->key() < Qt::Key_Escape) {
      if (!model_.isReadOnly()) event->accept();
    } else {
      switch (event->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
          if (!model_.isReadOnly()) event->accept();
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
    // Ignored, so the parent widget gets the Return or Enter press too.
    event->ignore();
    return;
  }
  bool unknown = false;
  if (event == QKeySequence::Undo) {
    if (!model_.isReadOnly()) undo();
  } else if (event == QKeySequence::Redo) {
    if (!model_.isReadOnly()) redo();
  } else if (event == QKeySequence::SelectAll) {
    selectAll();
  } else if (event == QKeySequence::Copy) {
    copy();
  } else if (event == QKeySequence::Paste) {
    if (!model_.isReadOnly()) {
      // In the X11 scheme, Ctrl+Shift+Insert pastes from the X selection rather than the
      // clipboard.
      const bool selection = x11Keys() && event->modifiers() == (Qt::CTRL | Qt::SHIFT) &&
                             event->key() == Qt::Key_Insert;
      pasteFrom(selection ? QClipboard::Selection : QClipboard::Clipboard);
    }
  } else if (event == QKeySequence::Cut) {
    if (!model_.isReadOnly()) cut();
  } else if (event == QKeySequence::DeleteEndOfLine) {
    if (!model_.isReadOnly()) {
      // Selects from the cursor to the end, then copies and deletes it.
      setSelection(model_.cursor(), model_.text().size());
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
    // Outside the Windows scheme, the arrow with a selection moves to the selection's end instead
    // of one character on. The same applies to the start below.
    if (hasSelectedText() && !windowsKeys())
      model_.moveCursor(selectionEnd(), false);
    else
      cursorForward(false, 1);
  } else if (event == QKeySequence::SelectNextChar) {
    cursorForward(true, 1);
  } else if (event == QKeySequence::MoveToPreviousChar) {
    if (hasSelectedText() && !windowsKeys())
      model_.moveCursor(selectionStart(), false);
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
    if (!model_.isReadOnly()) del();
  } else if (event == QKeySequence::DeleteEndOfWord) {
    // With a selection too, the QLineEdit of Qt 6.4 (Debian 12's) first moves
    // the selection's cursor end by a word, then deletes what is selected.
    // Later Qt deletes the selection alone; the comparison with QLineEdit in
    // the tests says so on a system that has it.
    if (!model_.isReadOnly()) {
      cursorWordForward(true);
      if (hasSelectedText()) del();
    }
  } else if (event == QKeySequence::DeleteStartOfWord) {
    if (!model_.isReadOnly()) {
      cursorWordBackward(true);
      if (hasSelectedText()) del();
    }
  } else if (event == QKeySequence::DeleteCompleteLine) {
    if (!model_.isReadOnly()) {
      setSelection(0, model_.text().size());
      copy();
      del();
    }
  } else if (event->modifiers() & Qt::ControlModifier) {
    // Ctrl+Backspace selects back to the start of the word and deletes it.
    if (event->key() == Qt::Key_Backspace) {
      if (!model_.isReadOnly()) {
        cursorWordBackward(true);
        del();
      }
    } else {
      unknown = true;
    }
  } else if (event->key() == Qt::Key_Backspace) {
    if (!model_.isReadOnly()) backspace();
  } else {
    unknown = true;
  }

  // A key no command claimed is typed in when the box is editable and the key makes an acceptable
  // character.
  if (unknown && !model_.isReadOnly() && isAcceptableInput(event)) {
    insert(event->text());
    event->accept();
    updateCursorBlinking();
    return;
  }
  if (unknown) {
    // Ignored, so the parent can handle the key.
    event->ignore();
    return;
  }
  // After any handled key, the selected text goes to the X selection where the platform has one.
  // copyTo does nothing without a selection.
  if (QGuiApplication::clipboard()->supportsSelection()) copyTo(QClipboard::Selection);
  event->accept();
  updateCursorBlinking();
}

}  // namespace velmora::ui
