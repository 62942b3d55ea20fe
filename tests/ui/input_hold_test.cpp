// What the user types while the window waits for a run.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "runs/input_hold.h"

using velmora::ui::InputHold;

class InputHoldTest : public QObject {
  Q_OBJECT
 private slots:
  void heldInputArrivesAfterwardsInOrder() {
    QLineEdit edit;
    {
      InputHold hold;
      QTest::keyClicks(&edit, "150");
      QCOMPARE(edit.text(), "");
      hold.replay();
    }
    QTRY_COMPARE(edit.text(), "150");
  }

  void inputAfterTheBusySignIsDropped() {
    QLineEdit edit;
    InputHold hold;
    QTest::keyClicks(&edit, "1");
    hold.dropFromNowOn();
    QTest::keyClicks(&edit, "5");
    hold.replay();
    QTRY_COMPARE(edit.text(), "1");
    QTest::keyClicks(&edit, "0");
    QCOMPARE(edit.text(), "10");
  }

  void heldInputIsDroppedWithoutReplay() {
    QLineEdit edit;
    {
      InputHold hold;
      QTest::keyClicks(&edit, "15");
    }
    QCoreApplication::processEvents();
    QCOMPARE(edit.text(), "");
    QTest::keyClicks(&edit, "2");
    QCOMPARE(edit.text(), "2");
  }

  // A press still down when dropping starts goes with its release; input
  // held before it is kept.
  void pressIsReplayedWithItsReleaseOrDroppedWithIt() {
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* button = new QPushButton(QStringLiteral("button"), &window);
    button->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(button, &QPushButton::clicked);
    {
      InputHold hold;
      QTest::keyClicks(field, "15");
      QTest::mousePress(button, Qt::LeftButton);
      hold.dropFromNowOn();
      QTest::mouseRelease(button, Qt::LeftButton);
      hold.replay();
    }
    QTRY_COMPARE(field->text(), "15");
    QVERIFY(!button->isDown());
    QCOMPARE(clicks.count(), 0);

    // A whole click before dropping starts arrives whole.
    {
      InputHold hold;
      QTest::mouseClick(button, Qt::LeftButton);
      hold.dropFromNowOn();
      hold.replay();
    }
    QTRY_COMPARE(clicks.count(), 1);
    QVERIFY(!button->isDown());

    // A key held down on the button when dropping starts: Space pressed alone
    // would leave it drawn pressed too.
    button->setFocus();
    {
      InputHold hold;
      QTest::keyPress(button, Qt::Key_Space);
      hold.dropFromNowOn();
      QTest::keyRelease(button, Qt::Key_Space);
      hold.replay();
    }
    QCoreApplication::processEvents();
    QVERIFY(!button->isDown());
    QCOMPARE(clicks.count(), 1);
  }

  // Escape anywhere but in the exempt window calls the hook and goes no
  // further; the exempt window keeps its own Escape.
  void escapeCallsTheHook() {
    QWidget dialog;
    auto* field = new QLineEdit(&dialog);
    QLineEdit window;
    int escapes = 0;
    InputHold hold;
    hold.exempt(&dialog);
    hold.onEscape([&escapes] { ++escapes; });
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(escapes, 1);
    hold.dropFromNowOn();
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(escapes, 2);
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(escapes, 2);
  }

  void exemptWindowTakesInput() {
    QWidget dialog;
    auto* field = new QLineEdit(&dialog);
    QLineEdit window;
    InputHold hold;
    hold.exempt(&dialog);
    hold.dropFromNowOn();
    QTest::keyClicks(field, "7");
    QTest::keyClicks(&window, "7");
    QCOMPARE(field->text(), "7");
    QCOMPARE(window.text(), "");
  }
};

QTEST_MAIN(InputHoldTest)
#include "input_hold_test.moc"
