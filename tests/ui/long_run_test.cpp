// One run off the GUI thread as the user meets it: input held across the run,
// Escape anywhere, and a run that exhausts memory.
#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "runs/long_run.h"
#include "window_fixture.h"

using velmora::engine::RunControl;
using velmora::engine::RunResult;
using velmora::test::OnDialog;
using velmora::ui::LongRun;

namespace {

// A run that lasts until the test opens its gate, or until it is cancelled.
class GatedWork {
 public:
  void open() { gate_.store(true); }
  LongRun::Work work() {
    return [this](const RunControl& control) {
      RunResult result;
      while (!gate_.load()) {
        if (control.cancel != nullptr && control.cancel->load()) {
          result.status = RunResult::Status::Cancelled;
          return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return result;
    };
  }

 private:
  std::atomic<bool> gate_{false};
};

// A window with an entry box and a button, shown and active.
struct Window {
  QWidget widget;
  QLineEdit* field = new QLineEdit(&widget);
  QPushButton* button = new QPushButton(QStringLiteral("button"), &widget);

  Window() {
    button->move(0, 40);
    widget.show();
    QApplication::setActiveWindow(&widget);
    if (!QTest::qWaitForWindowActive(&widget)) qWarning("window not active");
  }
};

}  // namespace

class LongRunTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  // Pressed before the dialog and released after it: the click is dropped
  // whole, and the button is not left drawn pressed.
  void pressHeldIntoTheDialogIsDroppedWithItsRelease() {
    Window window;
    QSignalSpy clicks(window.button, &QPushButton::clicked);
    LongRun runner(&window.widget);
    GatedWork gated;
    QTimer::singleShot(0, [&] { QTest::mousePress(window.button, Qt::LeftButton); });
    OnDialog<QProgressDialog> progress([&](QProgressDialog*) {
      QTest::mouseRelease(window.button, Qt::LeftButton);
      gated.open();
    });
    const RunResult result = runner.run(gated.work(), velmora::ui::englishProgress());

    QVERIFY(progress.seen());
    QVERIFY(result.done());
    QCoreApplication::processEvents();
    QVERIFY(!window.button->isDown());
    QCOMPARE(clicks.count(), 0);
  }

  // A click and typing that end before the dialog arrive after a run that did
  // its work, in order.
  void inputBeforeTheDialogArrivesAfterTheRun() {
    Window window;
    QSignalSpy clicks(window.button, &QPushButton::clicked);
    LongRun runner(&window.widget);
    GatedWork gated;
    QTimer::singleShot(0, [&] {
      QTest::keyClicks(window.field, "15");
      QTest::mouseClick(window.button, Qt::LeftButton);
      gated.open();
    });
    const RunResult result = runner.run(gated.work(), velmora::ui::englishProgress());

    QVERIFY(result.done());
    QCOMPARE(window.field->text(), "");
    QTRY_COMPARE(clicks.count(), 1);
    QCOMPARE(window.field->text(), "15");
    QVERIFY(!window.button->isDown());
  }

  // Escape in the main window, after the user clicked it while the dialog
  // was up, cancels the run as the dialog's Cancel does.
  void escapeInTheMainWindowCancels() {
    Window window;
    LongRun runner(&window.widget);
    GatedWork gated;
    bool escapeIgnored = false;
    QTimer fallback;  // ends the run should Escape be lost
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [&] {
      escapeIgnored = true;
      gated.open();
    });
    OnDialog<QProgressDialog> progress([&](QProgressDialog*) {
      QApplication::setActiveWindow(&window.widget);
      window.field->setFocus();
      QTest::keyClick(window.field, Qt::Key_Escape);
      fallback.start(10000);
    });
    const RunResult result = runner.run(gated.work(), velmora::ui::englishProgress());

    QVERIFY(progress.seen());
    QVERIFY(!escapeIgnored);
    QCOMPARE(result.status, RunResult::Status::Cancelled);
  }

  // Exhausted memory on the run's thread is a failed run, said as the engine says it.
  void exhaustedMemoryIsAFailedRun() {
    Window window;
    LongRun runner(&window.widget);
    const RunResult result = runner.run(
        [](const RunControl&) -> RunResult { throw std::bad_alloc(); },
        velmora::ui::englishProgress());
    QCOMPARE(result.status, RunResult::Status::Failed);
    QCOMPARE(result.error, velmora::engine::Error::OutOfMemory);
  }
};

QTEST_MAIN(LongRunTest)
#include "long_run_test.moc"
