// The start button and the precision box through the window's handlers: the
// results shown, the root state kept, the error boxes and the long runs.
#include <QClipboard>
#include <QRadioButton>
#include <QSignalSpy>
#include <QMessageBox>
#include <QProgressDialog>

#include "address_limit.h"
#include "window_fixture.h"

using velmora::engine::RootState;
using velmora::test::AddressSpaceLimit;
using velmora::test::kCubeRootOf2;
using velmora::test::OnDialog;
using velmora::test::openWindow;
using velmora::test::startPress;

namespace {

// A run of seconds on the Newton path, stopped long before it ends.
const QString kEndlessPrecision = QStringLiteral("10000000");

}  // namespace

class ExtractionTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void startPressShowsTheRootAndKeepsTheState_data() {
    QTest::addColumn<QStringList>("radicands");  // pressed in turn
    QTest::addColumn<QString>("precision");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("remainder");
    QTest::addColumn<QString>("rootDigits");
    QTest::addColumn<int>("fractionDigits");

    QTest::newRow("2") << QStringList{"2"} << "10" << "1,2599210498" << "451805284631045974008"
                       << "12599210498" << 10;
    QTest::newRow("fewer root digits than fraction digits")
        << QStringList{"0,0005"} << "10" << "0,0793700525" << "1859831959167796875"
        << "793700525" << 10;
    QTest::newRow("small integer, no fraction") << QStringList{"999"} << "0" << "9" << "270"
                                                << "9" << 0;
    QTest::newRow("typed fraction beyond the precision")
        << QStringList{"1,23456789"} << "2" << "1,072" << "2642642" << "1072" << 3;
    QTest::newRow("empty entry box") << QStringList{""} << "10" << "0" << "0" << "0" << 0;
    // The shown result is the next press's radicand, its comma a separator.
    QTest::newRow("pressed twice") << QStringList{"2", ""} << "10" << "1,0800597388" << ""
                                   << "10800597388" << 10;
  }

  void startPressShowsTheRootAndKeepsTheState() {
    QFETCH(QStringList, radicands);
    QFETCH(QString, precision);
    QFETCH(QString, shown);
    QFETCH(QString, remainder);
    QFETCH(QString, rootDigits);
    QFETCH(int, fractionDigits);

    auto form = openWindow();
    startPress(*form, radicands.first(), precision);
    for (const QString& again : radicands.mid(1)) {
      if (!again.isEmpty()) form->Edit1->setText(again);
      QTest::mouseClick(form->Button1, Qt::LeftButton);
    }
    QCOMPARE(form->Edit1->text(), shown);
    const RootState& state = form->rootState();
    QCOMPARE(QString::fromStdString(state.display), shown);
    if (!remainder.isEmpty()) QCOMPARE(QString::fromStdString(state.remainder.text()), remainder);
    QCOMPARE(QString::fromStdString(state.rootDigits.text()), rootDigits);
    QCOMPARE(state.fractionDigits, fractionDigits);
  }

  // A number pasted with what came around it on its line, as copied from a
  // terminal: the box keeps the characters, as QLineEdit does, and the start
  // press takes the number inside them. Blanks inside a number are no number.
  void pastedNumberWithItsLineEnd_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::newRow("line end") << "2\n" << "1,2599210498";
    QTest::newRow("Windows line end") << "2\r\n" << "1,2599210498";
    QTest::newRow("blanks and a tab around") << "  \t2,0 " << "1,2599210498";
    QTest::newRow("non-breaking blank before") << QStringLiteral("\u00a02\n") << "1,2599210498";
    QTest::newRow("only a line end") << "\n" << "0";
    QTest::newRow("a line end inside") << "2\n3" << "2\n3";
  }

  void pastedNumberWithItsLineEnd() {
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    auto form = openWindow();
    form->Edit2->setText("10");
    QApplication::clipboard()->setText(pasted);
    form->Edit1->setFocus();
    QTest::keySequence(form->Edit1, QKeySequence::Paste);
    QCOMPARE(form->Edit1->text(), pasted);
    OnDialog<QMessageBox> refusal([](QMessageBox* box) { box->accept(); });
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(refusal.seen(), shown == pasted);
    QCOMPARE(form->Edit1->text(), shown);
  }

  void precisionChangeRecutsOrContinues_data() {
    QTest::addColumn<QString>("radicand");  // null: no start press
    QTest::addColumn<QString>("precision");
    QTest::addColumn<QString>("edited");    // what the user then puts in Edit1; null: nothing
    QTest::addColumn<QStringList>("precisions");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("rootDigits");  // empty: not checked
    QTest::addColumn<QString>("remainder");   // empty: not checked
    QTest::addColumn<int>("fractionDigits");

    const QString none;
    const QString root2 = "12599210498";
    const QString rest2 = "451805284631045974008";
    QTest::newRow("shorter") << "2" << "10" << none << QStringList{"5"} << "1,25992" << root2
                             << rest2 << 10;
    QTest::newRow("longer") << "2" << "10" << none << QStringList{"15"} << "1,259921049894873"
                            << "1259921049894873" << "784654930343577901484257683383" << 15;
    QTest::newRow("longer, then shorter, then back")
        << "2" << "10" << none << QStringList{"15", "3", "12"} << "1,259921049894"
        << "1259921049894873" << "" << 15;
    for (const char* zero : {"0", "-3", "abc"})
      QTest::newRow(zero) << "2" << "10" << none << QStringList{zero} << "1" << root2 << rest2
                          << 10;
    QTest::newRow("7x") << "2" << "10" << none << QStringList{"7x"} << "1,2599210" << root2
                        << rest2 << 10;
    QTest::newRow("-5x") << "2" << "10" << none << QStringList{"-5x"} << "1,25992" << root2
                         << rest2 << 10;
    QTest::newRow("$F") << "2" << "10" << none << QStringList{"$F"} << "1,259921049894873"
                        << "1259921049894873" << "" << 15;
    QTest::newRow("empty") << "2" << "10" << none << QStringList{""} << "1,2599210498" << root2
                           << rest2 << 10;
    QTest::newRow("entry box edited") << "2" << "10" << "27" << QStringList{"5", "15"} << "27"
                                      << root2 << rest2 << 10;
    QTest::newRow("entry box longer than the result")
        << "2" << "10" << "1,25992104981" << QStringList{"5"} << "1,25992104981" << root2 << rest2
        << 10;
    QTest::newRow("entry box cut to a beginning of the result")
        << "2" << "10" << "1,259" << QStringList{"5"} << "1,25992" << root2 << rest2 << 10;
    QTest::newRow("9: remainder brought down")
        << "9" << "0" << none << QStringList{"1"} << "2,0" << "20" << "1000" << 1;
    QTest::newRow("9: two more digits")
        << "9" << "0" << none << QStringList{"1", "2"} << "2,08" << "208" << "1088" << 2;
    QTest::newRow("8: zero remainder stays 0")
        << "8" << "0" << none << QStringList{"2"} << "2,00" << "200" << "0" << 2;
    QTest::newRow("typed fraction beyond the precision")
        << "1,23456" << "1" << none << QStringList{"1", "3"} << "1,072" << "1072" << "" << 3;
    QTest::newRow("start-up, 1") << none << none << none << QStringList{"1"} << "0,0" << "00"
                                 << "0" << 1;
    QTest::newRow("start-up, 1 then 15") << none << none << none << QStringList{"1", "15"}
                                         << "0," + QString(15, u'0') << QString(16, u'0') << "0"
                                         << 15;
    QTest::newRow("start-up, -2") << none << none << none << QStringList{"-2"} << "0" << "0"
                                  << "0" << 0;
    QTest::newRow("start-up, emptied") << none << none << none << QStringList{""} << "" << "0"
                                       << "0" << 0;
  }

  void precisionChangeRecutsOrContinues() {
    QFETCH(QString, radicand);
    QFETCH(QString, precision);
    QFETCH(QString, edited);
    QFETCH(QStringList, precisions);
    QFETCH(QString, shown);
    QFETCH(QString, rootDigits);
    QFETCH(QString, remainder);
    QFETCH(int, fractionDigits);

    auto form = openWindow();
    if (!radicand.isNull()) startPress(*form, radicand, precision);
    if (!edited.isNull()) form->Edit1->setText(edited);
    for (const QString& text : precisions) form->Edit2->setText(text);

    QCOMPARE(form->Edit1->text(), shown);
    const RootState& state = form->rootState();
    QCOMPARE(QString::fromStdString(state.rootDigits.text()), rootDigits);
    if (!remainder.isEmpty()) QCOMPARE(QString::fromStdString(state.remainder.text()), remainder);
    QCOMPARE(state.fractionDigits, fractionDigits);
  }

  // Every keystroke is a change of its own: 1, then 15, then 150.
  void precisionTypedKeyByKey() {
    auto form = openWindow();
    startPress(*form, "2", "10");
    form->Edit2->selectAll();
    QTest::keyClick(form->Edit2, Qt::Key_1);
    QCOMPARE(form->Edit1->text(), "1,2");
    QCOMPARE(form->rootState(), kCubeRootOf2);
    QTest::keyClick(form->Edit2, Qt::Key_5);
    QCOMPARE(form->Edit1->text(), "1,259921049894873");
    QCOMPARE(form->rootState().fractionDigits, 15);
    QTest::keyClick(form->Edit2, Qt::Key_0);
    QCOMPARE(form->rootState().fractionDigits, 150);
    QCOMPARE(form->Edit1->text().size(), 152);
    QCOMPARE(form->Edit1->cursorPosition(), 0);  // the start of a long result in view
    QVERIFY(form->Edit1->text().startsWith("1,259921049894873"));
  }

  // The window's own refusal speaks the window's language; the platform's
  // "Invalid floating point operation." has one text.
  void errorBoxLeavesEverythingAsItWas_data() {
    QTest::addColumn<QString>("radicand");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("message");
    for (const bool english : {false, true}) {
      const char* language = english ? "En" : "Ru";
      QTest::addRow("negative, %s", language) << "-8" << english << "Invalid floating point operation.";
      QTest::addRow("negative below 0,001, %s", language)
          << "-0,0005" << english << "Invalid floating point operation.";
    }
    QTest::newRow("not a number, Ru")
        << "a8" << false
        << QStringLiteral("Подкоренное выражение должно быть неотрицательным десятичным числом.");
    QTest::newRow("not a number, En")
        << "a8" << true << "The radicand must be a non-negative decimal number.";
  }

  void errorBoxLeavesEverythingAsItWas() {
    QFETCH(QString, radicand);
    QFETCH(bool, english);
    QFETCH(QString, message);
    auto form = openWindow();
    if (english) QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
    startPress(*form, "2", "10");
    form->Edit1->setText(radicand);

    QString title;
    QString text;
    OnDialog<QMessageBox> box([&](QMessageBox* shown) {
      title = shown->windowTitle();
      text = shown->text();
      QTest::mouseClick(shown->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(form->Button1, Qt::LeftButton);

    QVERIFY(box.seen());
    QCOMPARE(title, QGuiApplication::applicationDisplayName());
    QCOMPARE(text, message);
    QCOMPARE(form->Edit1->text(), radicand);
    QCOMPARE(form->Edit2->text(), "10");
    QCOMPARE(form->rootState(), kCubeRootOf2);
    // The window goes on working.
    form->Edit1->clear();
    form->Edit2->setText("5");
    QCOMPARE(form->Edit1->text(), "1,25992");
  }

  // While the run goes on the timer keeps ticking; the dialog's own Cancel
  // stops the run, and what the user typed into the window meanwhile never
  // reaches it.
  void cancelledContinuationChangesNothing() {
    auto form = openWindow();
    int ticks = 0;
    velmora::ui::DateSource counted = velmora::test::plainDay();
    counted.today = [&ticks] {
      ++ticks;
      return QDate(2000, 1, 1);
    };
    form->setDateSource(counted);
    startPress(*form, "2", "10");

    QString label;
    QTimer afterATick;
    OnDialog<QProgressDialog> progress([&](QProgressDialog* dialog) {
      label = dialog->labelText();
      const int ticksBefore = ticks;
      afterATick.callOnTimeout([&, dialog, ticksBefore] {
        if (ticks == ticksBefore) return;
        afterATick.stop();
        QTest::keyClick(form->Edit2, Qt::Key_Backspace);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
      });
      afterATick.start(10);
    });
    form->Edit2->setText(kEndlessPrecision);

    QVERIFY(progress.seen());
    QVERIFY(ticks > 0);
    // The Russian window groups the digit counts as Russian does.
    QVERIFY2(label.contains(QLocale(QLocale::Russian).toString(10000000)), qPrintable(label));
    QCOMPARE(form->Edit1->text(), "1,2599210498");
    QCOMPARE(form->Edit2->text(), "10");  // the text before the cancelled change
    QCOMPARE(form->rootState(), kCubeRootOf2);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // A shorter precision still re-cuts the kept result.
    form->Edit2->setText("5");
    QCOMPARE(form->Edit1->text(), "1,25992");
  }

  // Cancel puts back the precision text that the change replaced, so that the
  // box never shows a precision the result does not have. Its change handler
  // does not run for it: the emptied entry box stays empty.
  void cancelledPrecisionChangePutsTheTextBack() {
    auto form = openWindow();
    startPress(*form, "2", "10");
    form->Edit2->setText("5");
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QCOMPARE(form->Edit1->text(), "");

    OnDialog<QProgressDialog> progress([](QProgressDialog* dialog) {
      QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    });
    QApplication::clipboard()->setText(kEndlessPrecision);
    form->Edit2->setFocus();
    form->Edit2->selectAll();
    QTest::keyClick(form->Edit2, Qt::Key_V, Qt::ControlModifier);

    QVERIFY(progress.seen());
    QCOMPARE(form->Edit2->text(), "5");
    QCOMPARE(form->Edit1->text(), "");
    QCOMPARE(form->rootState(), kCubeRootOf2);
    // The next keystroke works from the text put back: 5 becomes 55.
    QTest::keyClick(form->Edit2, Qt::Key_End);
    QTest::keyClick(form->Edit2, Qt::Key_5);
    QCOMPARE(form->rootState(), velmora::engine::extract("2", 55).state);
    QCOMPARE(form->Edit1->text(), QString::fromStdString(form->rootState().display));
  }

  // Escape anywhere in the program cancels the run, also after the user has
  // clicked the main window and taken the keyboard from the dialog.
  void escapeInTheMainWindowCancelsTheRun() {
    auto form = openWindow();
    startPress(*form, "2", "10");
    bool escapeIgnored = false;
    QTimer fallback;  // stops the run should Escape be lost
    fallback.setSingleShot(true);
    OnDialog<QProgressDialog> progress([&](QProgressDialog* dialog) {
      QObject::connect(&fallback, &QTimer::timeout, dialog, [&escapeIgnored, dialog] {
        escapeIgnored = true;
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
      });
      fallback.start(10000);
      QApplication::setActiveWindow(form.get());
      QTest::keyClick(form->Edit1, Qt::Key_Escape);
    });
    form->Edit2->setText(kEndlessPrecision);

    QVERIFY(progress.seen());
    QVERIFY(!escapeIgnored);
    QCOMPARE(form->Edit2->text(), "10");
    QCOMPARE(form->Edit1->text(), "1,2599210498");
    QCOMPARE(form->rootState(), kCubeRootOf2);
  }

  // A double click on start: the second press comes while the first run goes
  // on, is held with the input of the run, and is dropped when it arrives
  // after it. It would take the root of the result (1,0800597388 for 2).
  void startPressDuringARunIsDropped() {
    auto form = openWindow();
    form->Edit1->setText("2");
    form->Edit2->setText("200000");
    QSignalSpy presses(form->Button1, &QPushButton::clicked);
    QTimer::singleShot(0, [&] { QTest::mouseClick(form->Button1, Qt::LeftButton); });
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    // The second press reaches the button after the run, as the user's
    // typing does, and the handler refuses it.
    QTRY_COMPARE(presses.count(), 2);
    QCOMPARE(form->rootState(), velmora::engine::extract("2", 200000).state);
    QVERIFY(form->Edit1->content().ascii().starts_with("1,2599210498"));
    // A press after the run is a press again.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QVERIFY(form->Edit1->content().ascii().starts_with("1,0800597388"));
  }

  // What the user typed or pasted into the entry box since the last result
  // stays when the precision changes, and the next start press takes its
  // root. Deleting characters only, or the clear button, keeps the flows of
  // the precision box as they were.
  void precisionChangeLeavesWhatTheUserPutIn_data() {
    QTest::addColumn<QString>("edit");  // typed, pasted, deleted, cleared
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("started");  // after the next start press
    QTest::newRow("typed") << "typed" << "2" << "1,25992";
    QTest::newRow("pasted") << "pasted" << "27" << "3,00000";
    QTest::newRow("characters deleted: a cut") << "deleted" << "2,00000" << "1,25992";
    QTest::newRow("cleared: the result back") << "cleared" << "2,00000" << "1,25992";
  }

  void precisionChangeLeavesWhatTheUserPutIn() {
    QFETCH(QString, edit);
    QFETCH(QString, shown);
    QFETCH(QString, started);
    auto form = openWindow();
    startPress(*form, "8", "10");
    QCOMPARE(form->Edit1->text(), "2,0000000000");
    const RootState eight = form->rootState();
    form->Edit1->setFocus();
    form->Edit1->selectAll();
    if (edit == QLatin1String("typed")) {
      QTest::keyClicks(form->Edit1, "2");
    } else if (edit == QLatin1String("pasted")) {
      QApplication::clipboard()->setText("27");
      QTest::keySequence(form->Edit1, QKeySequence::Paste);
    } else if (edit == QLatin1String("deleted")) {
      form->Edit1->end(false);
      QTest::keyClick(form->Edit1, Qt::Key_Backspace);
    } else {
      QTest::mouseClick(form->Button2, Qt::LeftButton);
    }
    form->Edit2->setText("5");
    QCOMPARE(form->Edit1->text(), shown);
    QCOMPARE(form->Edit2->text(), "5");
    QCOMPARE(form->rootState(), eight);
    if (edit == QLatin1String("deleted") || edit == QLatin1String("cleared")) form->Edit1->setText("2");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(form->Edit1->text(), started);
  }

  // A run whose result the window could not show is refused before it
  // starts: "Out of memory.", no progress dialog, nothing changed. (At 90,000
  // digits the engine itself runs without a look at its memory: its numbers
  // take a few hundred kilobytes.)
  void runTheWindowCannotShowIsRefused() {
    auto form = openWindow();
    startPress(*form, "2", "10");
    // What the process maps now, and a little more: not what the window
    // keeps free to show a result.
    AddressSpaceLimit limit(6ul << 20);
    QVERIFY(limit.set());
    QString message;
    bool progressShown = false;
    OnDialog<QProgressDialog> progress([&](QProgressDialog* dialog) {
      progressShown = true;
      dialog->cancel();
    });
    OnDialog<QMessageBox> box([&](QMessageBox* shown) {
      limit.lift();
      message = shown->text();
      shown->accept();
    });
    form->Edit2->setText("90000");
    limit.lift();
    QVERIFY(box.seen());
    QCOMPARE(message, "Out of memory.");
    QVERIFY(!progressShown);
    QCOMPARE(form->rootState(), kCubeRootOf2);
    QCOMPARE(form->Edit1->text(), "1,2599210498");
  }

  void closingDuringARunStopsItAndCloses() {
    auto form = openWindow();
    startPress(*form, "2", "10");
    bool windowBlocked = true;
    OnDialog<QProgressDialog> progress([&](QProgressDialog*) {
      // Nothing modal stands in the way of the window manager's close.
      windowBlocked = QApplication::activeModalWidget() != nullptr;
      form->close();
    });
    form->Edit2->setText(kEndlessPrecision);

    QVERIFY(progress.seen());
    QVERIFY(!windowBlocked);
    QCOMPARE(form->rootState(), kCubeRootOf2);
    QTRY_VERIFY(!form->isVisible());
  }
};

QTEST_MAIN(ExtractionTest)
#include "extraction_test.moc"
