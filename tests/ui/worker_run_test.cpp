// The window's long runs in the worker program: the same states as runs in
// the window's own process, a worker ended at once by Cancel, Escape or the
// window's close, and every other end of a worker an error box with the state
// unchanged. Each worker is started through a small script that stands in
// for it or hands over to the real one (which VELMORA_WORKER names when the
// suite starts).
#include <csignal>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QRadioButton>
#include <QProgressDialog>
#include <QTemporaryDir>

#include "engine/extraction.h"
#include "runs/run_task.h"
#include "runs/worker_run.h"
#include "window_fixture.h"

using velmora::engine::RootState;
using velmora::test::kCubeRootOf2;
using velmora::test::OnDialog;
using velmora::test::openWindow;
using velmora::test::startPress;

namespace {

// A continuation whose first multiplication alone takes seconds.
const QString kLongPrecision = QStringLiteral("100000000");

// Whether the process is gone, or only a zombie whose memory is given back.
bool ended(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  return close >= 0 && text.mid(close + 2, 1) == "Z";
}

// Whether the process waits, none of its threads running.
bool sleeping(qint64 pid) {
  QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  if (threads.isEmpty()) return false;
  for (const QString& thread : threads) {
    QFile stat(tasks.filePath(thread + QStringLiteral("/stat")));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0 || text.mid(close + 2, 1) != "S") return false;
  }
  return true;
}

}  // namespace

class WorkerRunTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    realWorker_ = qEnvironmentVariable("VELMORA_WORKER");
    QVERIFY2(QFileInfo(realWorker_).isExecutable(), "VELMORA_WORKER names no worker program");
    QVERIFY(dir_.isValid());
  }
  void cleanup() { qputenv("VELMORA_WORKER", realWorker_.toLocal8Bit()); }

  // A start press and a continuation past the threshold go to the worker and
  // leave the state of the window's own runs; shorter runs stay in the window.
  void longRunsLeaveTheSameStateAsTheWindowsOwn() {
    useWorker(QStringLiteral("echo run >> '%1'\nexec '%2'").arg(path("runs"), realWorker_));
    const std::int32_t first = std::int32_t(velmora::ui::kWorkerRootDigits) + 1000;
    auto form = openWindow();
    startPress(*form, QStringLiteral("0,5"), QString::number(first));
    QCOMPARE(form->rootState(), velmora::engine::extract("0,5", first).state);
    QCOMPARE(runs(), 1);

    form->Edit2->setText(QString::number(2 * first));
    QCOMPARE(form->rootState(), velmora::engine::extract("0,5", 2 * first).state);
    QCOMPARE(form->Edit1->text(), QString::fromStdString(form->rootState().display));
    QCOMPARE(runs(), 1);  // in the worker that holds the state

    startPress(*form, QStringLiteral("3"), QStringLiteral("1000"));
    QCOMPARE(form->rootState(), velmora::engine::extract("3", 1000).state);
    QCOMPARE(runs(), 1);
  }

  // The worker that replied a state holds it, and continues it: through a
  // chain continued, cancelled, continued again, lowered and raised, every
  // state is the engine's, and one worker ran them all. Its cancelled
  // continuation stops, and the worker waits, holding the state. A start
  // press ends it, and starts its own worker once it has ended.
  void continuationsStayInTheWorkerThatHoldsTheState() {
    useWorker(QStringLiteral("echo $$ >> '%1'\nexec '%2'").arg(path("pids"), realWorker_));
    const std::int32_t first = std::int32_t(velmora::ui::kWorkerRootDigits) + 1000;
    auto form = openWindow();
    startPress(*form, QStringLiteral("0,5"), QString::number(first));
    QCOMPARE(form->rootState(), velmora::engine::extract("0,5", first).state);
    form->Edit2->setText(QString::number(2 * first));
    QCOMPARE(form->rootState(), velmora::engine::extract("0,5", 2 * first).state);

    OnDialog<QProgressDialog> progress(
        [](QProgressDialog* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton); });
    form->Edit2->setText(kLongPrecision);
    QVERIFY(progress.seen());
    QCOMPARE(form->Edit2->text(), QString::number(2 * first));
    QCOMPARE(pids().size(), 1);
    const qint64 held = pids().front();
    QTRY_VERIFY(sleeping(held));

    form->Edit2->setText(QString::number(3 * first));
    const RootState third = velmora::engine::extract("0,5", 3 * first).state;
    QCOMPARE(form->rootState(), third);
    form->Edit2->setText(QString::number(first));
    QCOMPARE(form->rootState(), third);
    form->Edit2->setText(QString::number(3 * first + 10));
    QCOMPARE(form->rootState(), velmora::engine::extract("0,5", 3 * first + 10).state);
    QCOMPARE(form->Edit1->text(), QString::fromStdString(form->rootState().display));
    QCOMPARE(pids().size(), 1);

    startPress(*form, QStringLiteral("0,7"), QString::number(first));
    QCOMPARE(form->rootState(), velmora::engine::extract("0,7", first).state);
    QCOMPARE(pids().size(), 2);
    // Ended before the next worker started: its memory was back for it.
    QVERIFY(ended(held));
  }

  // A held worker that does not answer its cancel (here it never reads it)
  // is ended once the wait is over: the next continuation runs in a worker
  // of its own, from the digits, to the engine's state.
  void aHeldWorkerThatDoesNotAnswerIsEnded() {
    useWorker(QStringLiteral("echo run >> '%1'\ngrep --line-buffered -v '^cancel 0$' | '%2'")
                  .arg(path("runs"), realWorker_));
    const std::int32_t first = std::int32_t(velmora::ui::kWorkerRootDigits) + 1000;
    auto form = openWindow();
    startPress(*form, QStringLiteral("0,5"), QString::number(first));
    OnDialog<QProgressDialog> progress(
        [](QProgressDialog* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton); });
    form->Edit2->setText(kLongPrecision);
    QVERIFY(progress.seen());
    QCOMPARE(form->Edit2->text(), QString::number(first));

    QElapsedTimer waited;
    waited.start();
    form->Edit2->setText(QString::number(2 * first));
    QCOMPARE(form->rootState(), velmora::engine::extract("0,5", 2 * first).state);
    QCOMPARE(runs(), 2);
    QVERIFY(waited.elapsed() >= velmora::ui::HeldWorker::kCancelWaitMs / 2);
  }

  void stoppingEndsTheWorkerAtOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("the dialog's Cancel") << "cancel";
    QTest::newRow("Escape in the window") << "escape";
    QTest::newRow("the window closed") << "close";
  }

  // In the middle of a multiplication of seconds: the worker is gone, the
  // dialog with it, and the window is as before the change.
  void stoppingEndsTheWorkerAtOnce() {
    QFETCH(QString, how);
    useWorker(QStringLiteral("echo $$ > '%1'\nexec '%2'").arg(path("pid"), realWorker_));
    auto form = openWindow();
    startPress(*form, "2", "10");
    qint64 pid = 0;
    OnDialog<QProgressDialog> progress([&](QProgressDialog* dialog) {
      pid = workerPid();
      if (how == "cancel") {
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
      } else if (how == "escape") {
        QApplication::setActiveWindow(form.get());
        QTest::keyClick(form->Edit1, Qt::Key_Escape);
      } else {
        form->close();
      }
    });
    form->Edit2->setText(kLongPrecision);

    QVERIFY(progress.seen());
    QVERIFY(pid > 0);
    QTRY_VERIFY(ended(pid));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    for (QWidget* widget : QApplication::topLevelWidgets())
      QVERIFY(!qobject_cast<QProgressDialog*>(widget) || !widget->isVisible());
    QCOMPARE(form->rootState(), kCubeRootOf2);
    if (how == "close") {
      QTRY_VERIFY(!form->isVisible());
    } else {
      QCOMPARE(form->Edit2->text(), "10");
      QCOMPARE(form->Edit1->text(), "1,2599210498");
      // The window is idle and goes on working.
      form->Edit2->setText("5");
      QCOMPARE(form->Edit1->text(), "1,25992");
    }
  }

  void everyOtherEndIsAnErrorBox_data() {
    QTest::addColumn<QString>("script");  // the worker; null: none at all
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("message");
    const QString ended = QStringLiteral("The run ended unexpectedly.");
    const QString real = QStringLiteral("exec '%1'").arg(realWorker_);
    QTest::newRow("killed from outside") << QStringLiteral("echo $$ > '%1'\n%2").arg(path("pid"), real)
                                         << true << ended;
    QTest::newRow("under a low memory limit")
        << QStringLiteral("ulimit -v 262144\n") + real << true << "Out of memory.";
    // What GMP says and does when an allocation fails.
    QTest::newRow("GMP's abort")
        << "echo 'GNU MP: Cannot allocate memory (size=4294967312)' >&2\nkill -ABRT $$" << true
        << "Out of memory.";
    QTest::newRow("crashed") << "kill -SEGV $$" << true << ended;
    QTest::newRow("ended without a reply") << "exit 0" << true << ended;
    QTest::newRow("a reply that is none") << "printf 'done 0\\nroot x\\n'" << true << ended;
    // The window cannot hold it: the run fails, the window stays.
    QTest::newRow("a reply beyond memory") << "printf 'root 99999999999999999\\n'\nexec sleep 10"
                                           << true << "Out of memory.";
    // What the engine says when GMP finds no memory after all.
    QTest::newRow("GMP out of memory in the engine")
        << "echo 'Out of memory.' >&2\nexit 1" << true << "Out of memory.";
    QTest::newRow("missing") << QString() << true << ended;
    QTest::newRow("crashed, Ru") << "kill -SEGV $$" << false
                                 << QStringLiteral("Вычисление неожиданно прервалось.");
  }

  void everyOtherEndIsAnErrorBox() {
    QFETCH(QString, script);
    QFETCH(bool, english);
    QFETCH(QString, message);
    if (script.isNull()) {
      qputenv("VELMORA_WORKER", path("nowhere").toLocal8Bit());
    } else {
      useWorker(script);
    }
    auto form = openWindow();
    if (english) QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
    startPress(*form, "2", "10");
    // Only a worker that lives on is killed: from outside, once the dialog shows.
    OnDialog<QProgressDialog> progress([&](QProgressDialog*) {
      if (const qint64 pid = workerPid(); pid > 0) ::kill(pid_t(pid), SIGKILL);
    });
    QString text;
    OnDialog<QMessageBox> box([&](QMessageBox* shown) {
      text = shown->text();
      QTest::mouseClick(shown->button(QMessageBox::Ok), Qt::LeftButton);
    });
    form->Edit2->setText(kLongPrecision);

    QVERIFY(box.seen());
    QCOMPARE(text, message);
    QCOMPARE(form->rootState(), kCubeRootOf2);
    QCOMPARE(form->Edit1->text(), "1,2599210498");
    form->Edit2->setText("5");
    QCOMPARE(form->Edit1->text(), "1,25992");
  }

 private:
  QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

  // The worker program from now on: a shell script of `body`.
  void useWorker(const QString& body) {
    static int count = 0;
    for (const char* file : {"pid", "pids", "runs"}) QFile::remove(path(file));
    const QString file = path("worker") + QString::number(++count);
    QFile script(file);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("VELMORA_WORKER", file.toLocal8Bit());
  }

  // The pid the worker script wrote, 0 before it has.
  qint64 workerPid() const {
    QFile file(path("pid"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return file.readAll().trimmed().toLongLong();
  }

  // The pids of the workers started, in turn.
  QList<qint64> pids() const {
    QList<qint64> all;
    QFile file(path("pids"));
    if (!file.open(QIODevice::ReadOnly)) return all;
    for (const QByteArray& line : file.readAll().split('\n'))
      if (!line.isEmpty()) all.append(line.toLongLong());
    return all;
  }

  int runs() const {
    QFile file(path("runs"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return int(file.readAll().count('\n'));
  }

  QString realWorker_;
  QTemporaryDir dir_;
};

QTEST_MAIN(WorkerRunTest)
#include "worker_run_test.moc"
