// What the user types while the window waits for a run.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "ui/input_hold.h"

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
