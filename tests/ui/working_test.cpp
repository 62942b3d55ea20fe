// The entry box's context menu entry that shows the working of the last
// extraction, and the window it opens.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

#include "window/working_window.h"
#include "window_fixture.h"

using velmora::test::OnDialog;
using velmora::test::openWindow;
using velmora::test::startPress;
using velmora::ui::WorkingWindow;

namespace {

// A right click on the entry box, as the window system reports it; the menu
// that comes up.
QMenu* openEdit1Menu(TForm1& form) {
  const QPoint at(20, 10);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, form.Edit1->mapToGlobal(at));
  QApplication::sendEvent(form.Edit1, &event);
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QAction* workingEntry(QMenu* menu) { return menu->findChild<QAction*>(QStringLiteral("ShowWorking")); }

// Chooses the entry with the mouse; the working window it opened, if any.
WorkingWindow* chooseWorking(TForm1& form) {
  QMenu* menu = openEdit1Menu(form);
  if (menu == nullptr || workingEntry(menu) == nullptr) return nullptr;
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(workingEntry(menu)).center());
  return form.findChild<WorkingWindow*>();
}

}  // namespace

class WorkingTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void entryFollowsTheStandardEditingEntries() {
    auto form = openWindow();
    QMenu* menu = openEdit1Menu(*form);
    QVERIFY(menu != nullptr);
    QAction* entry = workingEntry(menu);
    QVERIFY(entry != nullptr);
    QCOMPARE(entry->text(), "Показать решение");
    // Nothing to show before an extraction: choosing it opens nothing.
    QVERIFY(!entry->isEnabled());
    QVERIFY(menu->actions().size() > 2);
    // The window's own entries follow the standard ones.
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.mid(actions.size() - 3),
             (QList<QAction*>{entry, form->goToDigitAction(), form->saveResultAction()}));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    menu->close();
    QVERIFY(form->findChild<WorkingWindow*>() == nullptr);
  }

  void opensTheWorkingOfTheLastExtraction() {
    auto form = openWindow();
    startPress(*form, "2", "10");
    QMenu* menu = openEdit1Menu(*form);
    QVERIFY(menu != nullptr && workingEntry(menu)->isEnabled());
    menu->close();

    QPointer<WorkingWindow> working = chooseWorking(*form);
    QVERIFY(working != nullptr);
    QVERIFY(working->isVisible());
    QVERIFY(working->isWindow());
    QVERIFY(!working->isModal());
    QVERIFY(working->isReadOnly());
    // Every character of the page is as wide as a digit, so the columns line up.
    const QFontMetrics metrics(working->font());
    for (const QChar c : working->toPlainText())
      if (c != u'\n') QCOMPARE(metrics.horizontalAdvance(c), metrics.horizontalAdvance(u'0'));
    QCOMPARE(working->windowTitle(), "Решение");
    const QString page = working->toPlainText();
    QVERIFY2(page.startsWith("Кубический корень из 2 по разрядам\n"), qPrintable(page));
    QVERIFY(page.contains("Шаг 9: сносим 000\n"));
    QVERIFY(page.endsWith("Результат: 1,2599210498\n"));
    // Read-only, yet the keyboard selects and copies the page.
    QTest::keyClick(working, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(working, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), page);

    // A radicand typed but not started, and a start press that fails, leave
    // the working of the last extraction; it shows in the same window.
    form->Edit1->setText("999");
    QCOMPARE(chooseWorking(*form), working.data());
    QVERIFY(working->toPlainText().startsWith("Кубический корень из 2 "));
    OnDialog<QMessageBox> closeError([](QMessageBox* box) { box->accept(); });
    startPress(*form, "-8", "10");
    QVERIFY(closeError.seen());
    working->close();
    QTRY_VERIFY(working.isNull());
    working = chooseWorking(*form);
    QVERIFY(working != nullptr);
    QVERIFY(working->toPlainText().startsWith("Кубический корень из 2 "));
    QCOMPARE(form->findChildren<WorkingWindow*>().size(), 1);

    // The main window's controls and state are as an extraction leaves them.
    QCOMPARE(form->Edit1->text(), "-8");
    QCOMPARE(form->rootState().display, "1,2599210498");

    // Closing the main window closes the working too.
    form->close();
    QTRY_VERIFY(working.isNull());
  }

  void showsTheDigitsTheRootStateHolds() {
    // A continued extraction: the working goes as far as the shown result.
    auto form = openWindow();
    startPress(*form, "0,005", "2");
    form->Edit2->setText("4");
    QCOMPARE(form->Edit1->text(), "0,1709");
    WorkingWindow* working = chooseWorking(*form);
    QVERIFY(working != nullptr);
    const QString page = working->toPlainText();
    QVERIFY2(page.contains("Шаг 2: сносим 000\n"), qPrintable(page));
    QVERIFY(page.contains("> f2: 1 — много\n"));
    QVERIFY(page.endsWith("Результат: 0,1709\n"));
  }

  // Opened on the screen with its lines whole, beside the main window where
  // that side has the room for them (the placement's table is below).
  void opensWithItsLinesWhole() {
    auto form = openWindow();
    form->move(0, 0);
    form->resize(300, 300);
    startPress(*form, "2", "3");
    WorkingWindow* working = chooseWorking(*form);
    QVERIFY(working != nullptr);
    const QRect room = working->screen()->availableGeometry();
    QVERIFY(room.contains(working->geometry()));
    // The scroll bars follow the page's size once its posted events are in.
    QCoreApplication::processEvents();
    QCOMPARE(working->horizontalScrollBar()->maximum(), 0);
    if (room.right() - form->frameGeometry().right() > working->width() + 48)
      QVERIFY(!working->frameGeometry().intersects(form->frameGeometry()));
  }

  // On a screen of 1280 x 1024 (less a panel), where the page opens: whole
  // wherever the screen is wide enough for its lines, beside the main window
  // when that side has the room, else over it at the screen's edge.
  void pagePlaceKeepsItsLinesOnTheScreen_data() {
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QSize>("size");        // the page's size
    QTest::addColumn<bool>("overOwner");    // whether it covers the main window
    QTest::addColumn<bool>("rightOfOwner"); // whether its middle is right of the owner's
    const QRect window(192, 114, 706, 514);  // where the window opens, with its frame
    QTest::newRow("a short page right of the main window")
        << window << QSize(330, 400) << QSize(330, 400) << false << true;
    QTest::newRow("a wide page over the main window at the right edge")
        << window << QSize(1000, 600) << QSize(1000, 600) << true << true;
    QTest::newRow("the main window at the right: the page left of it")
        << QRect(700, 50, 560, 500) << QSize(600, 400) << QSize(600, 400) << false << false;
    QTest::newRow("the main window at the right, no room: at the left edge")
        << QRect(500, 50, 760, 500) << QSize(700, 400) << QSize(700, 400) << true << false;
    QTest::newRow("wider than the screen: cut, with a scroll bar's height more")
        << window << QSize(3000, 600) << QSize(1232, 614) << true << true;
    QTest::newRow("taller than the screen: cut, with a scroll bar's width more")
        << window << QSize(500, 3000) << QSize(514, 952) << true << true;
    QTest::newRow("no main window") << QRect() << QSize(900, 600) << QSize(900, 600) << false
                                    << true;
  }

  void pagePlaceKeepsItsLinesOnTheScreen() {
    QFETCH(QRect, owner);
    QFETCH(QSize, wanted);
    QFETCH(QSize, size);
    QFETCH(bool, overOwner);
    QFETCH(bool, rightOfOwner);
    const QRect room(0, 0, 1280, 1000);
    const QRect page = velmora::ui::workingPagePlace(wanted, room, owner, 14);
    QCOMPARE(page.size(), size);
    // The page and a frame of some 24 pixels around it on the screen.
    QVERIFY2(room.contains(page.adjusted(-12, -24, 24, 24)),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(page.x()).arg(page.y()).arg(page.width()).arg(page.height())));
    if (owner.isNull()) return;
    QCOMPARE(page.adjusted(-12, -24, 24, 24).intersects(owner), overOwner);
    QCOMPARE(page.center().x() > owner.center().x(), rightOfOwner);
  }

  // The page of a result of a million digits is as small as any: its long
  // numbers show their beginning (the entry box and "Save result" have it all).
  void pageOfALongResultStaysSmall() {
    auto form = openWindow();
    startPress(*form, "2", "1000000");
    WorkingWindow* working = chooseWorking(*form);
    QVERIFY(working != nullptr);
    const QString page = working->toPlainText();
    QVERIFY(page.contains("Знаков после запятой: 1000000\n"));
    QVERIFY(page.contains("Результат: 1,2599210498"));
    for (const QString& line : page.split(u'\n')) QVERIFY(line.size() < 200);
  }

  // While open, the page follows a continuation, a cut and the language, in
  // its place.
  void followsTheShownResult() {
    auto form = openWindow();
    startPress(*form, "2", "3");
    QPointer<WorkingWindow> working = chooseWorking(*form);
    QVERIFY(working != nullptr);
    const QRect place = working->geometry();
    QVERIFY(working->toPlainText().endsWith("Результат: 1,259\n"));

    form->Edit2->setText("50");
    QVERIFY(working->toPlainText().contains("Знаков после запятой: 50\n"));
    QVERIFY(working->toPlainText().endsWith(
        "Результат: " + QString::fromStdString(form->rootState().display) + "\n"));

    form->Edit2->setText("2");
    QCOMPARE(form->Edit1->text(), "1,25");
    QVERIFY(working->toPlainText().contains("Знаков после запятой: 2\n"));
    QVERIFY(working->toPlainText().endsWith("Результат: 1,25\n"));

    QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
    QCOMPARE(working->windowTitle(), "The working");
    QVERIFY(working->toPlainText().startsWith("Cube root of 2, digit by digit\n"));
    QVERIFY(working->toPlainText().endsWith("Result: 1,25\n"));
    QCOMPARE(working->geometry(), place);

    // A new extraction: the page of the new radicand.
    startPress(*form, "9", "1");
    QVERIFY(working->toPlainText().startsWith("Cube root of 9, digit by digit\n"));
    QVERIFY(working->toPlainText().endsWith("Result: 2,0\n"));
  }

  void followsTheLanguage() {
    auto form = openWindow();
    startPress(*form, "2", "3");
    QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
    QMenu* menu = openEdit1Menu(*form);
    QVERIFY(menu != nullptr);
    QCOMPARE(workingEntry(menu)->text(), "Show the working");
    menu->close();
    WorkingWindow* working = chooseWorking(*form);
    QVERIFY(working != nullptr);
    QCOMPARE(working->windowTitle(), "The working");
    QVERIFY(working->toPlainText().startsWith("Cube root of 2, digit by digit\n"));
    QVERIFY(working->toPlainText().contains("> f2: 6 is too big\n"));

    QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
    menu = openEdit1Menu(*form);
    QCOMPARE(workingEntry(menu)->text(), "Показать решение");
    menu->close();
    QCOMPARE(chooseWorking(*form), working);
    QVERIFY(working->toPlainText().startsWith("Кубический корень из 2 по разрядам\n"));
  }
};

QTEST_MAIN(WorkingTest)
#include "working_test.moc"
