// The window's entry box against QLineEdit: the same editing on a short text
// gives the same text, cursor, selection, undo and clipboard, the same
// editing inside a text of 5,000,000 characters gives the same around it,
// and the box looks like QLineEdit and shows the end of a long result.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "address_limit.h"
#include "entry_box/entry_box.h"

using velmora::ui::EntryBox;
using velmora::ui::EntryText;

namespace {

// The state an edit leaves, read the same way from either widget.
struct Line {
  QString text;
  qsizetype cursor = 0;
  qsizetype selectionStart = -1;
  QString selected;
  bool undo = false;
  bool redo = false;
  QString clipboard;

  bool operator==(const Line&) const = default;
};

template <class Edit>
Line lineOf(const Edit& edit) {
  return {edit.text(),
          edit.cursorPosition(),
          edit.selectionStart(),
          edit.selectedText(),
          edit.isUndoAvailable(),
          edit.isRedoAvailable(),
          QApplication::clipboard()->text()};
}

char* toString(const Line& line) {
  return QTest::toString(
      QStringLiteral("text \"%1\" cursor %2 selection %3 \"%4\" undo %5 redo %6 clip \"%7\"")
          .arg(line.text.size() > 80 ? line.text.left(40) + "…" + line.text.right(40) : line.text)
          .arg(line.cursor)
          .arg(line.selectionStart)
          .arg(line.selected.left(40))
          .arg(line.undo)
          .arg(line.redo)
          .arg(line.clipboard.left(40)));
}

// One step of a user's editing, written as in the table:
//   "type:TEXT"      typed key by key
//   "key:SEQUENCE"   a key with its modifiers ("Shift+Left", "Ctrl+Z")
//   "select:S,N"     setSelection(S, N), S counted from the line's start
//   "clip:TEXT"      the clipboard set by another program
//   "commit:TEXT"    an input method commits TEXT
//   "preedit:TEXT"   an input method shows TEXT being composed
//   "drop:TEXT"      TEXT dropped at the cursor from another program
template <class Edit>
void act(Edit& edit, const QString& step, qsizetype offset) {
  const QString what = step.section(u':', 0, 0);
  const QString arg = step.section(u':', 1);
  if (what == QLatin1String("type")) {
    QTest::keyClicks(&edit, arg);
  } else if (what == QLatin1String("key")) {
    QTest::keySequence(&edit, QKeySequence(arg));
  } else if (what == QLatin1String("select")) {
    edit.setSelection(offset + arg.section(u',', 0, 0).toLongLong(),
                      arg.section(u',', 1).toLongLong());
  } else if (what == QLatin1String("clip")) {
    QApplication::clipboard()->setText(arg);
  } else if (what == QLatin1String("commit") || what == QLatin1String("preedit")) {
    QInputMethodEvent event(what == QLatin1String("preedit") ? arg : QString(), {});
    if (what == QLatin1String("commit")) event.setCommitString(arg);
    QApplication::sendEvent(&edit, &event);
  } else if (what == QLatin1String("drop")) {
    QMimeData data;
    data.setText(arg);
    const QPoint at = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &drop);
  } else {
    qFatal("unknown step %s", qPrintable(step));
  }
}

// A widget of 585 x 21 pixels in the window's font, shown and focused.
template <class Edit>
std::unique_ptr<Edit> shown() {
  auto edit = std::make_unique<Edit>();
  QFont font = edit->font();
  font.setPixelSize(11);
  edit->setFont(font);
  edit->resize(585, 21);
  edit->show();
  QApplication::setActiveWindow(edit.get());
  if (!QTest::qWaitForWindowActive(edit.get())) qWarning("not active");
  return edit;
}

// Millions of digits, set apart from the short text by a blank on each side.
QString filler(qsizetype n, char16_t first) {
  QString text(n, u'7');
  text[0] = first;
  for (qsizetype i = 1000; i < n; i += 1000) text[i] = u'3';
  return text;
}

Line shiftedBy(Line line, qsizetype offset, const QString& before, const QString& after) {
  line.text = before + line.text + after;
  line.cursor += offset;
  if (line.selectionStart >= 0) line.selectionStart += offset;
  return line;
}

}  // namespace

class EntryBoxTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void editsAsQLineEdit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QStringList>("steps");

    const QString number = QStringLiteral("12 345,678 9");
    QTest::newRow("typing") << number << 3 << QStringList{"type:ab5"};
    QTest::newRow("typing over a selection") << number << 0 << QStringList{"select:3,4", "type:x"};
    QTest::newRow("backspace and delete")
        << number << 6 << QStringList{"key:Backspace", "key:Backspace", "key:Delete"};
    QTest::newRow("word moves") << number << 5
                                << QStringList{"key:Ctrl+Left", "key:Ctrl+Right", "key:Ctrl+Right",
                                               "type:|"};
    QTest::newRow("word selection")
        << number << 4 << QStringList{"key:Ctrl+Shift+Right", "key:Ctrl+Shift+Right"};
    QTest::newRow("word deletion")
        << number << 9 << QStringList{"key:Ctrl+Backspace", "key:Ctrl+Delete"};
    // The selection's cursor end moves by a word first, then all of it goes.
    QTest::newRow("word deletion over a selection")
        << number << 0 << QStringList{"select:4,4", "key:Ctrl+Backspace", "select:5,-3",
                                      "key:Ctrl+Delete", "key:Ctrl+Z"};
    QTest::newRow("word deletion over a selection, the other ends")
        << number << 0 << QStringList{"select:8,-4", "key:Ctrl+Backspace", "select:1,2",
                                      "key:Ctrl+Delete"};
    QTest::newRow("character selection")
        << number << 4 << QStringList{"key:Shift+Right", "key:Shift+Right", "key:Shift+Left"};
    QTest::newRow("collapse to the left end")
        << number << 4 << QStringList{"key:Shift+Right", "key:Shift+Right", "key:Left"};
    QTest::newRow("collapse to the right end")
        << number << 6 << QStringList{"key:Shift+Left", "key:Shift+Left", "key:Right"};
    QTest::newRow("undo typing, at once") << number << 2 << QStringList{"type:abc", "key:Ctrl+Z"};
    QTest::newRow("undo stops where the cursor moved")
        << number << 2 << QStringList{"type:ab", "key:Right", "type:cd", "key:Ctrl+Z"};
    QTest::newRow("undo and redo a deletion")
        << number << 7
        << QStringList{"key:Backspace", "key:Backspace", "key:Ctrl+Z", "key:Ctrl+Shift+Z"};
    QTest::newRow("undo a typed-over selection")
        << number << 0 << QStringList{"select:2,5", "type:q", "key:Ctrl+Z", "key:Ctrl+Z"};
    QTest::newRow("undo a selection deleted from its right")
        << number << 0 << QStringList{"select:8,-4", "key:Delete", "key:Ctrl+Z"};
    QTest::newRow("redo after undo, then typing ends redo")
        << number << 3
        << QStringList{"type:xy", "key:Ctrl+Z", "key:Ctrl+Shift+Z", "key:Ctrl+Z", "type:z"};
    QTest::newRow("copy and paste")
        << number << 0 << QStringList{"select:3,3", "key:Ctrl+C", "key:Right", "key:Ctrl+V"};
    QTest::newRow("cut and paste back")
        << number << 0 << QStringList{"select:4,4", "key:Ctrl+X", "key:Ctrl+V", "key:Ctrl+Z"};
    QTest::newRow("paste from another program")
        << number << 5 << QStringList{"clip:ЮЯ 1", "key:Ctrl+V", "key:Left", "key:Backspace"};
    QTest::newRow("paste with a line end and blanks, kept")
        << number << 2 << QStringList{"clip: 2\r\n", "key:Ctrl+V", "key:Ctrl+Left", "type:|"};
    QTest::newRow("paste over a selection, undone")
        << number << 0 << QStringList{"clip:55", "select:0,2", "key:Ctrl+V", "key:Ctrl+Z"};
    // (Ctrl+K reaches the end of the line: in the long text, past the text.)
    QTest::newRow("delete to the end of the line") << number << 4 << QStringList{"key:Ctrl+K"};
    QTest::newRow("input method commits") << number << 2 << QStringList{"commit:ю8", "type:1"};
    QTest::newRow("input method composes, then commits")
        << number << 2 << QStringList{"preedit:ab", "commit:c"};
    QTest::newRow("drop from another program") << number << 3 << QStringList{"drop:42"};
    QTest::newRow("surrogate pair put in and taken out")
        << QStringLiteral("1,5") << 1
        << QStringList{"commit:😀", "key:Left", "key:Shift+Right", "key:Backspace", "key:Ctrl+Z"};
    QTest::newRow("control characters are blanks to word moves")
        << QStringLiteral("12\t34\u000135") << 7
        << QStringList{"key:Ctrl+Left", "key:Ctrl+Left", "type:|"};
  }

  // Each step sequence on the short text, in QLineEdit and in the box; then
  // on the same text between two runs of 2,500,000 characters: the same
  // result, moved by the characters in front.
  void editsAsQLineEdit() {
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QStringList, steps);

    QApplication::clipboard()->clear();
    auto reference = shown<QLineEdit>();
    reference->setText(text);
    reference->setCursorPosition(cursor);
    for (const QString& step : steps) act(*reference, step, 0);
    const Line expected = lineOf(*reference);
    reference.reset();

    QApplication::clipboard()->clear();
    auto box = shown<EntryBox>();
    box->setText(text);
    box->setCursorPosition(cursor);
    for (const QString& step : steps) act(*box, step, 0);
    QCOMPARE(lineOf(*box), expected);

    if (steps.contains(QStringLiteral("key:Ctrl+K"))) return;
    const QString before = filler(2500000, u'1') + u' ';
    const QString after = u' ' + filler(2500000, u'9');
    QApplication::clipboard()->clear();
    box->setText(before + text + after);
    box->setCursorPosition(before.size() + cursor);
    for (const QString& step : steps) act(*box, step, before.size());
    QCOMPARE(lineOf(*box), shiftedBy(expected, before.size(), before, after));
  }

  // The keys that reach the ends and the whole of a long text.
  void longTextEndsAndWhole() {
    auto box = shown<EntryBox>();
    const QString text = filler(5000000, u'1');
    box->setText(text);
    QTest::keyClick(box.get(), Qt::Key_Home);
    QCOMPARE(box->cursorPosition(), 0);
    QTest::keyClick(box.get(), Qt::Key_End);
    QCOMPARE(box->cursorPosition(), text.size());
    QTest::keyClick(box.get(), Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(box->selectedText(), text);
    QTest::keyClick(box.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), text);
    // The X selection has it too, as QLineEdit puts it there.
    if (QApplication::clipboard()->supportsSelection())
      QCOMPARE(QApplication::clipboard()->text(QClipboard::Selection), text);
    QTest::keyClicks(box.get(), "2");
    QCOMPARE(box->text(), "2");
    QTest::keySequence(box.get(), QKeySequence::Undo);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->selectedText(), text);
    QTest::keySequence(box.get(), QKeySequence::Cut);
    QCOMPARE(box->text(), "");
    QTest::keySequence(box.get(), QKeySequence::Paste);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->cursorPosition(), text.size());
  }

  void mouseAsQLineEdit_data() {
    QTest::addColumn<QList<int>>("xs");    // the clicks' places, in order
    QTest::addColumn<QString>("gesture");  // click, shift-click, double, triple, drag
    QTest::newRow("click") << QList<int>{40} << "click";
    QTest::newRow("click, then shift-click") << QList<int>{30, 75} << "shift";
    QTest::newRow("double click selects a word") << QList<int>{45} << "double";
    QTest::newRow("triple click selects all") << QList<int>{45} << "triple";
    QTest::newRow("drag selects") << QList<int>{20, 70} << "drag";
    QTest::newRow("drag past the right end scrolls") << QList<int>{20, 700} << "drag";
  }

  void mouseAsQLineEdit() {
    QFETCH(QList<int>, xs);
    QFETCH(QString, gesture);
    const QString text =
        QStringLiteral("1,25 99 210,49 8948731647672106072782283505702514647015079800819751");
    const auto drive = [&](QWidget& edit) {
      const auto at = [](int x) { return QPoint(x, 10); };
      if (gesture == QLatin1String("click") || gesture == QLatin1String("shift")) {
        QTest::mouseClick(&edit, Qt::LeftButton, {}, at(xs[0]));
        if (xs.size() > 1) QTest::mouseClick(&edit, Qt::LeftButton, Qt::ShiftModifier, at(xs[1]));
      } else if (gesture == QLatin1String("double") || gesture == QLatin1String("triple")) {
        QTest::mouseDClick(&edit, Qt::LeftButton, {}, at(xs[0]));
        if (gesture == QLatin1String("triple"))
          QTest::mousePress(&edit, Qt::LeftButton, {}, at(xs[0]));
      } else {
        QTest::mousePress(&edit, Qt::LeftButton, {}, at(xs[0]));
        QTest::mouseMove(&edit, at(xs[1]));
        QTest::mouseRelease(&edit, Qt::LeftButton, {}, at(xs[1]));
      }
    };
    auto reference = shown<QLineEdit>();
    reference->setText(text);
    reference->setCursorPosition(0);
    drive(*reference);
    const Line expected = lineOf(*reference);
    reference.reset();
    auto box = shown<EntryBox>();
    box->setText(text);
    box->setCursorPosition(0);
    drive(*box);
    QCOMPARE(lineOf(*box), expected);
  }

  // Same font, same frame, same text: the same pixels, with the cursor at
  // the start, with a selection, and scrolled to the end of a text wider than
  // the box; each grabbed while its window is active and it has the focus.
  void looksAsQLineEdit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("steps");
    const QString root = QStringLiteral(
        "1,"
        "259921049894873164767210607278228350570251464701507980081975112155299676513959483729396562"
        "4");
    QTest::newRow("start") << root << QStringList{"key:Home"};
    QTest::newRow("selection") << root << QStringList{"select:3,10"};
    QTest::newRow("end") << root << QStringList{"key:End"};
    QTest::newRow("letters, kerned") << QStringLiteral("AV To Wa, Ёж 2") << QStringList{"key:End"};
    QTest::newRow("empty") << QString() << QStringList{};
  }

  void looksAsQLineEdit() {
    QFETCH(QString, text);
    QFETCH(QStringList, steps);
    const auto grabbed = [&](auto edit) {
      edit->setText(text);
      for (const QString& step : steps) act(*edit, step, 0);
      // The cursor blinks: grabbed right after a key, as it shows then.
      QTest::keyClick(edit.get(), Qt::Key_Shift);
      return edit->grab().toImage();
    };
    const QImage expected = grabbed(shown<QLineEdit>());
    const QImage box = grabbed(shown<EntryBox>());
    if (box != expected) {
      expected.save(QStringLiteral("entry_box_expected.png"));
      box.save(QStringLiteral("entry_box_drawn.png"));
      QFAIL("the box is drawn unlike QLineEdit (entry_box_expected.png, entry_box_drawn.png)");
    }
  }

  // After End, a long result shows its last digits as a short text of the
  // same digits shows them. (The short text starts "1," and keeps the long
  // one's fraction of a pixel at its end: 64 digits make whole pixels.)
  void endOfALongResultIsDrawn() {
    const qsizetype digits = 2000000;
    std::string result = "1,";
    for (qsizetype i = 0; i < digits; ++i) result += static_cast<char>('0' + (i * 7 + i / 13) % 10);
    auto bytes = std::make_shared<const std::string>(result);
    auto box = shown<EntryBox>();
    box->setText(EntryText(bytes, static_cast<qsizetype>(bytes->size())));
    box->home(false);
    box->grab();
    box->end(false);
    const QImage longGrab = box->grab().toImage();
    const qsizetype tail = 256 + digits % 64;
    box->setText(QStringLiteral("1,") +
                 QString::fromStdString(result.substr(result.size() - tail)));
    box->home(false);
    box->grab();
    box->end(false);
    const QImage shortGrab = box->grab().toImage();
    if (longGrab != shortGrab) {
      longGrab.save(QStringLiteral("entry_box_long_end.png"));
      shortGrab.save(QStringLiteral("entry_box_short_end.png"));
      QFAIL("the end of the long result is drawn unlike the same digits as a short text");
    }
    QVERIFY(box->visibleRange().second == box->length());
  }

  // The name an assistive tool reads, and the text through its interface.
  void accessibleAsAnEditableText() {
    auto box = shown<EntryBox>();
    box->setAccessibleName(QStringLiteral("Radicand and result"));
    box->setText(QStringLiteral("1,25 99"));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box.get());
    QVERIFY(face != nullptr);
    QCOMPARE(face->role(), QAccessible::EditableText);
    QCOMPARE(face->text(QAccessible::Name), "Radicand and result");
    QCOMPARE(face->text(QAccessible::Value), "1,25 99");
    QVERIFY(face->state().editable && face->state().focusable);
    QAccessibleTextInterface* text = face->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->characterCount(), 7);
    QCOMPARE(text->text(2, 4), "25");
    int start = 0, end = 0;
    QCOMPARE(text->textAtOffset(6, QAccessible::WordBoundary, &start, &end), "99");
    text->setSelection(0, 5, 7);
    QCOMPARE(box->selectedText(), "99");
    face->editableTextInterface()->replaceText(0, 1, QStringLiteral("3"));
    QCOMPARE(box->text(), "3,25 99");
  }

  // An edit that finds no memory (the first keystroke makes a shared long
  // text the box's own copy) ends, says so, and leaves the box as it was.
  void editWithoutMemoryIsRefused() {
    auto box = shown<EntryBox>();
    // Larger than any block the allocator has kept free: a copy of it needs
    // new address space.
    auto bytes = std::make_shared<const std::string>(std::string(64 << 20, '4'));
    box->setText(EntryText(bytes, static_cast<qsizetype>(bytes->size())));
    box->setCursorPosition(10);
    QSignalSpy refused(box.get(), &EntryBox::outOfMemory);
    {
      velmora::test::AddressSpaceLimit limit(2ul << 20);
      QVERIFY(limit.set());
      QTest::keyClicks(box.get(), "5");
    }
    QTRY_COMPARE(refused.count(), 1);
    QVERIFY(box->content().shares(bytes.get()));
    QCOMPARE(box->length(), 64 << 20);
    QTest::keyClicks(box.get(), "5");
    QCOMPARE(box->text().left(12), "444444444454");
  }

  // Only the program's setText is silent; the user's edits say whether they
  // put characters in.
  void editsAreTold() {
    auto box = shown<EntryBox>();
    QSignalSpy changed(box.get(), &EntryBox::textChanged);
    QSignalSpy edited(box.get(), &EntryBox::textEdited);
    box->setText(QStringLiteral("12"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(edited.count(), 0);
    QTest::keyClick(box.get(), Qt::Key_Backspace);
    QCOMPARE(edited.takeFirst().at(0).toBool(), false);
    QTest::keyClicks(box.get(), "3");
    QCOMPARE(edited.takeFirst().at(0).toBool(), true);
    box->clear();
    QCOMPARE(edited.count(), 0);
    QCOMPARE(changed.count(), 4);
  }
};

QTEST_MAIN(EntryBoxTest)
#include "entry_box_test.moc"
