// The window's start press for many digits, timed from the click to the
// result drawn in the entry box, on the display the program finds (an X
// server, Xvfb included, or QT_QPA_PLATFORM=offscreen).
//
//   velmora_window_bench [DIGITS...]           default: 100000 1000000
//   velmora_window_bench --worker [DIGITS...]  default: 10000 to 10000000
//   velmora_window_bench --cancel [--in-process] [DIGITS [AFTER_MS]]
//                                  default: 999999999 digits, Cancel after 3000 ms
//
// Each size is timed three times in a fresh window; the median is printed.
// With --worker, each size runs both in the window's process and in the
// worker program, interleaved, five times each: the cost of a worker's
// start and of passing its result, which sets ui::kWorkerRootDigits.
// With --cancel, the dialog's Cancel is clicked into a start press, three
// times, and the times from the click are printed: until the dialog is gone,
// until the window's process is back under 5 % of a core (over 100 ms), and
// until the worker has ended and given back its memory; with the resident
// sizes of the window before the press and after the Cancel. --in-process
// keeps the run in the window's process, as runs went before the worker.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "ui/koren3.h"
#include "ui/run_task.h"

namespace {

// Milliseconds from the start press to the result painted.
double timeStartPress(const QString& precision) {
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) std::fputs("window not exposed\n", stderr);
  form.Edit1->setText(QStringLiteral("2"));
  form.Edit2->setText(precision);
  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  // The click returns once the run is over and the text set; the paint of
  // the entry box with its new text follows.
  form.Edit1->repaint();
  QApplication::processEvents();
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  if (!form.Edit1->text().startsWith(QStringLiteral("1,2599210498")))
    std::fputs("unexpected result\n", stderr);
  return ms;
}

// The line of /proc/<pid>/stat after the command's closing parenthesis:
// state, ppid, ...; empty when the process is gone.
QList<QByteArray> statFields(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return {};
  const QByteArray text = stat.readAll();
  return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// The worker this process started, 0 when there is none.
qint64 workerChild() {
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number) continue;
    const QList<QByteArray> fields = statFields(pid);
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (fields.size() > 1 && fields[1].toLongLong() == getpid() && comm.open(QIODevice::ReadOnly) &&
        comm.readAll().trimmed() == "velmora-worker")
      return pid;
  }
  return 0;
}


// Resident size in MB of a process (`pid` 0: this one).
double residentMb(qint64 pid = 0) {
  QFile status(pid == 0 ? QStringLiteral("/proc/self/status") : QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
  return 0;
}

// Seconds of CPU this process has used.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void timeCancel(const QString& precision, int afterMs) {
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) std::fputs("window not exposed\n", stderr);
  form.Edit1->setText(QStringLiteral("2"));
  form.Edit2->setText(precision);
  QApplication::processEvents();
  const double before = residentMb();
  QElapsedTimer clock;
  qint64 clicked = -1, worker = 0;
  double workerMb = 0;
  QTimer::singleShot(afterMs, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QProgressDialog*>(widget);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      worker = workerChild();
      workerMb = worker != 0 ? residentMb(worker) : 0;
      clicked = clock.nsecsElapsed();
      QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
      return;
    }
    std::fputs("no dialog to cancel\n", stderr);
  });
  clock.start();
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  const double dialogGone = double(clock.nsecsElapsed() - clicked) / 1e6;
  // Sampled every 5 ms for up to 10 s: the worker's end, and the window's
  // share of a core over the last 100 ms. A worker is reaped once its last
  // thread has ended, which gives back its memory first: the time its memory
  // is back. (The system's available memory would tell it too, but on a
  // machine that others use it moves with their work.)
  double workerGone = -1, idle = -1;
  std::vector<std::pair<double, double>> samples;  // wall ms since the click, CPU s
  while (double(clock.nsecsElapsed() - clicked) / 1e6 < 10000 && (idle < 0 || workerGone < 0)) {
    QApplication::processEvents();
    const double now = double(clock.nsecsElapsed() - clicked) / 1e6;
    samples.emplace_back(now, cpuSeconds());
    if (workerGone < 0 && (worker == 0 || statFields(worker).isEmpty())) workerGone = now;
    for (auto s = samples.rbegin(); s != samples.rend(); ++s) {
      if (now - s->first < 100) continue;
      const double share = (samples.back().second - s->second) / ((now - s->first) / 1000);
      if (idle < 0 && share < 0.05) idle = now;
      break;
    }
    QThread::msleep(5);
  }
  std::printf("  dialog gone %6.1f ms, window under 5 %% %6.1f ms, worker and its memory gone"
              " %6.1f ms (worker %.0f MB; window %.0f MB before, %.0f MB after; %s)\n",
              dialogGone, idle, workerGone, workerMb, before, residentMb(),
              form.Edit1->text() == QStringLiteral("2") && form.rootState().fractionDigits == 0
                  ? "state unchanged" : "STATE CHANGED");
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Both ways at each size, interleaved: in the window's process and in the
// worker program.
void compareWorker(std::vector<QString> sizes) {
  if (qEnvironmentVariableIsEmpty("VELMORA_WORKER"))
    qputenv("VELMORA_WORKER", VELMORA_WORKER_PROGRAM);
  if (sizes.empty()) {
    for (const char* size : {"10000", "30000", "100000", "300000", "1000000", "10000000"})
      sizes.push_back(QString::fromLatin1(size));
  }
  std::printf("start press to result shown, %s platform, median of 5:\n",
              qPrintable(QGuiApplication::platformName()));
  std::printf("  %10s  %12s  %12s  %10s\n", "digits", "in process", "worker", "difference");
  for (const QString& size : sizes) {
    std::vector<double> inProcess, worker;
    for (int run = 0; run < 5; ++run) {
      velmora::ui::workerRootDigits() = std::numeric_limits<std::int64_t>::max();
      inProcess.push_back(timeStartPress(size));
      velmora::ui::workerRootDigits() = 0;
      worker.push_back(timeStartPress(size));
    }
    const double a = median(inProcess), b = median(worker);
    std::printf("  %10s  %9.1f ms  %9.1f ms  %+7.1f ms\n", qPrintable(size), a, b, b - a);
  }
  velmora::ui::workerRootDigits() = velmora::ui::kWorkerRootDigits;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::vector<QString> sizes;
  bool worker = false, cancel = false, inProcess = false;
  for (int i = 1; i < argc; ++i) {
    if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("--worker")) {
      worker = true;
    } else if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("--cancel")) {
      cancel = true;
    } else if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("--in-process")) {
      inProcess = true;
    } else {
      sizes.push_back(QString::fromLocal8Bit(argv[i]));
    }
  }
  if (worker) {
    compareWorker(sizes);
    return 0;
  }
  if (cancel) {
    if (qEnvironmentVariableIsEmpty("VELMORA_WORKER"))
      qputenv("VELMORA_WORKER", VELMORA_WORKER_PROGRAM);
    const QString digits = sizes.empty() ? QStringLiteral("999999999") : sizes[0];
    const int after = sizes.size() > 1 ? sizes[1].toInt() : 3000;
    if (inProcess) velmora::ui::workerRootDigits() = std::numeric_limits<std::int64_t>::max();
    std::printf("Cancel %d ms into a start press of %s digits, %s, %s platform:\n", after,
                qPrintable(digits), inProcess ? "in the window's process" : "in the worker",
                qPrintable(QGuiApplication::platformName()));
    for (int run = 0; run < 3; ++run) timeCancel(digits, after);
    return 0;
  }
  if (sizes.empty()) sizes = {QStringLiteral("100000"), QStringLiteral("1000000")};
  std::printf("start press to result shown, %s platform, median of 3:\n",
              qPrintable(QGuiApplication::platformName()));
  for (const QString& size : sizes) {
    std::vector<double> times;
    for (int run = 0; run < 3; ++run) times.push_back(timeStartPress(size));
    std::sort(times.begin(), times.end());
    std::printf("  %10s digits: %8.1f ms\n", qPrintable(size), times[1]);
  }
  return 0;
}
