// The entry box's editing model on its own, with no widget, window or
// display (it links QtCore alone): what its edits tell the widget and in
// which order, where word and character moves stop, and random edits of a
// long shared text that undo and redo take back exactly while the shared
// bytes stay as they were.
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include <QTest>

#include "entry_box/entry_model.h"

using velmora::ui::EntryModel;
using velmora::ui::EntryText;

namespace {

// Writes down what the model tells the widget, one line a notice.
class Notices final : public EntryModel::View {
 public:
  QStringList log;
  const EntryModel* model = nullptr;

  void textChangedAt(qsizetype pos, qsizetype removed, qsizetype inserted) override {
    log << QStringLiteral("at %1 -%2 +%3").arg(pos).arg(removed).arg(inserted);
  }
  void willInsert(qsizetype pos, const EntryText& text) override {
    log << QStringLiteral("will insert %1 \"%2\"").arg(pos).arg(text.toQString());
  }
  void willRemove(qsizetype pos, qsizetype n) override {
    // The characters are still there to be read.
    log << QStringLiteral("will remove %1 \"%2\"").arg(pos).arg(model->text().mid(pos, n));
  }
  void willMoveCursor() override {}
  void textChanged(bool edited, bool inserted) override {
    log << QStringLiteral("text edited %1 inserted %2").arg(edited).arg(inserted);
  }
  void selectionChanged() override {
    log << QStringLiteral("selection %1,%2").arg(model->selStart()).arg(model->selEnd());
  }
  void cursorMoved(qsizetype oldPos, qsizetype newPos) override {
    log << QStringLiteral("cursor %1 -> %2").arg(oldPos).arg(newPos);
  }
  void cursorKept() override { log << QStringLiteral("cursor kept"); }
};

// A model showing `text` with the cursor at `cursor`, its notices so far forgotten.
struct Line {
  Notices notices;
  EntryModel model{notices};

  Line(const QString& text, qsizetype cursor) {
    notices.model = &model;
    model.setText(EntryText(text));
    model.moveCursor(cursor, false);
    notices.log.clear();
  }
};

// The bytes a run's result is held in; the model shares them until an edit.
std::shared_ptr<const std::string> digits(std::size_t n, std::mt19937_64& random) {
  std::string text(n, '0');
  for (char& c : text) c = static_cast<char>('0' + random() % 10);
  text[1] = ',';
  return std::make_shared<const std::string>(std::move(text));
}

}  // namespace

class EntryModelTest : public QObject {
  Q_OBJECT
 private slots:
  // Each edit tells the widget the pieces as they change, then the text, the
  // selection and the cursor, in QLineEdit's order.
  void editsTellTheirChangesInOrder_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("typing") << "insert:x" << "12x345"
                            << QStringList{"will insert 2 \"x\"", "at 2 -0 +1",
                                           "text edited 1 inserted 1", "cursor 2 -> 3"};
    QTest::newRow("typing over a selection")
        << "select:1,3 insert:x" << "1x5"
        << QStringList{"selection 1,4",       "cursor 2 -> 4",
                       "will remove 1 \"234\"", "at 1 -3 +0",
                       "will insert 1 \"x\"",   "at 1 -0 +1",
                       "text edited 1 inserted 1", "selection 0,0",
                       "cursor 4 -> 2"};
    QTest::newRow("backspace") << "backspace" << "1345"
                               << QStringList{"will remove 1 \"2\"", "at 1 -1 +0",
                                              "text edited 1 inserted 0", "cursor 2 -> 1"};
    QTest::newRow("delete at the end: nothing")
        << "end del" << "12345" << QStringList{"cursor 2 -> 5", "cursor kept"};
    QTest::newRow("undo a typed character")
        << "insert:x undo" << "12345"
        << QStringList{"will insert 2 \"x\"", "at 2 -0 +1", "text edited 1 inserted 1",
                       "cursor 2 -> 3", "at 2 -1 +0", "cursor 3 -> 2",
                       "text edited 1 inserted 0", "cursor kept"};
    QTest::newRow("the same text again: no change")
        << "set:12345" << "12345" << QStringList{"cursor 2 -> 5"};
    QTest::newRow("a new text: changed, not edited")
        << "set:9" << "9" << QStringList{"text edited 0 inserted 0", "cursor 2 -> 1"};
  }

  void editsTellTheirChangesInOrder() {
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QStringList, notices);
    Line line(QStringLiteral("12345"), 2);
    for (const QString& step : edit.split(u' ')) {
      const QString what = step.section(u':', 0, 0);
      const QString arg = step.section(u':', 1);
      if (what == QLatin1String("insert")) {
        line.model.insert(EntryText(arg));
      } else if (what == QLatin1String("select")) {
        line.model.setSelection(arg.section(u',', 0, 0).toLongLong(),
                                arg.section(u',', 1).toLongLong());
      } else if (what == QLatin1String("backspace")) {
        line.model.backspace();
      } else if (what == QLatin1String("del")) {
        line.model.del();
      } else if (what == QLatin1String("end")) {
        line.model.moveCursor(line.model.text().size(), false);
      } else if (what == QLatin1String("undo")) {
        line.model.undo();
      } else if (what == QLatin1String("set")) {
        line.model.setText(EntryText(arg));
      } else {
        QFAIL(qPrintable(step));
      }
    }
    QCOMPARE(line.model.text().toQString(), text);
    QCOMPARE(line.notices.log, notices);
  }

  // Word moves stop as QLineEdit's do (each row is what QLineEdit answers):
  // after a word and the blanks behind it, a run of separators counting as a
  // word; character moves stop at a grapheme's edges, never inside a
  // surrogate pair or before a combining mark.
  void movesStopWhereQLineEditStops_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("nextWord");
    QTest::addColumn<int>("previousWord");
    QTest::addColumn<int>("nextCharacter");
    QTest::addColumn<int>("previousCharacter");
    QTest::newRow("inside a number") << "12 345,678 9" << 4 << 6 << 3 << 5 << 3;
    QTest::newRow("at a separator") << "12 345,678 9" << 6 << 7 << 3 << 7 << 5;
    QTest::newRow("before the blanks") << "12   34" << 2 << 5 << 0 << 3 << 1;
    QTest::newRow("at the ends") << "12" << 0 << 2 << 0 << 1 << 0;
    QTest::newRow("a control character is a blank") << "1\u00012" << 0 << 2 << 0 << 1 << 0;
    QTest::newRow("a surrogate pair") << QStringLiteral("1😀2") << 1 << 4 << 0 << 3 << 0;
    QTest::newRow("a combining mark") << QStringLiteral("ae\u03012") << 1 << 4 << 0 << 3 << 0;
  }

  void movesStopWhereQLineEditStops() {
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, nextWord);
    QFETCH(int, previousWord);
    QFETCH(int, nextCharacter);
    QFETCH(int, previousCharacter);
    Line line(text, from);
    QCOMPARE(line.model.nextWordStop(from), nextWord);
    QCOMPARE(line.model.previousWordStop(from), previousWord);
    QCOMPARE(line.model.nextCursorStop(from), nextCharacter);
    QCOMPARE(line.model.previousCursorStop(from), previousCharacter);
  }

  // Random edits of a long result held in shared bytes: every undo takes
  // back one group, all of them give the result back exactly, all redos the
  // edited text; the shared bytes never change; the cursor and the selection
  // stay inside the text. The seed is logged; VELMORA_SEED runs one again.
  void randomEditsUndoAndRedoExactly() {
    bool given = false;
    std::uint64_t seed = qEnvironmentVariable("VELMORA_SEED").toULongLong(&given);
    if (!given) seed = std::random_device{}();
    qInfo("seed %llu", static_cast<unsigned long long>(seed));
    std::mt19937_64 random(seed);
    for (int round = 0; round < 20; ++round) {
      const auto shared = digits(20000 + random() % 5000, random);
      const std::string before = *shared;
      Line line(QString(), 0);
      line.model.setText(EntryText(shared, static_cast<qsizetype>(shared->size())));
      QVERIFY(line.model.text().shares(shared.get()));
      const auto at = [&] {
        return static_cast<qsizetype>(random() % (line.model.text().size() + 1));
      };
      for (int step = 0; step < 200; ++step) {
        switch (random() % 9) {
          case 0: line.model.insert(EntryText(QString::number(random() % 1000))); break;
          case 1: line.model.insert(EntryText(QStringLiteral("ю😀"))); break;
          case 2: line.model.backspace(); break;
          case 3: line.model.del(); break;
          case 4: line.model.moveCursor(at(), random() % 2 == 0); break;
          case 5: line.model.setSelection(at(), static_cast<qsizetype>(random() % 3000) - 1500); break;
          case 6: line.model.cursorWordBackward(random() % 2 == 0); break;
          case 7: line.model.selectWordAtPos(at()); break;
          case 8: line.model.insert(EntryText(shared, 1 + static_cast<qsizetype>(random() % 20))); break;
        }
        const qsizetype size = line.model.text().size();
        QVERIFY(line.model.cursor() >= 0 && line.model.cursor() <= size);
        // (An empty selection may keep stale ends: nothing reads them.)
        QVERIFY(!line.model.hasSelectedText() || line.model.selEnd() <= size);
      }
      const QString edited = line.model.text().toQString();
      int undos = 0;
      while (line.model.isUndoAvailable()) {
        line.model.undo();
        QVERIFY(++undos <= 400);
      }
      QCOMPARE(line.model.text().toQString(), QString::fromStdString(before));
      while (line.model.isRedoAvailable()) line.model.redo();
      QCOMPARE(line.model.text().toQString(), edited);
      QCOMPARE(*shared, before);
    }
  }

  // A read-only line has no undo to offer, and a recovered one none at all.
  void readOnlyAndRecoveredLinesOfferNoUndo() {
    Line line(QStringLiteral("12345"), 5);
    line.model.insert(EntryText(QStringLiteral("6")));
    QVERIFY(line.model.isUndoAvailable());
    line.model.setReadOnly(true);
    QVERIFY(!line.model.isUndoAvailable());
    line.model.undo();
    QCOMPARE(line.model.text().toQString(), "123456");
    line.model.setReadOnly(false);
    line.model.setSelection(1, 2);
    line.model.recover();
    QVERIFY(!line.model.isUndoAvailable());
    QVERIFY(!line.model.hasSelectedText());
  }
};

QTEST_APPLESS_MAIN(EntryModelTest)
#include "entry_model_test.moc"
