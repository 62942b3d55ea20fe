// What a person waits for in the window, timed on the display the program
// finds: run it on the real xcb platform under Xvfb,
//
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/bench/velmora_window_bench [DIGITS] [--huge]
//   velmora_window_bench --worker [DIGITS...]  default: 10000 to 10000000
//   velmora_window_bench --cancel [--in-process] [--held FROM] [DIGITS [AFTER_MS]]
//                                  default: 999999999 digits, Cancel after 3000 ms
//   velmora_window_bench --continue [FROM [TO]]
//                                  default: precision 10000000 -> 20000000
//
// Without --worker or --cancel (DIGITS defaults to 10,000,000; --huge adds
// 100,000,000 digits, twice), for the cube root of 2, in one run:
//   - the engine alone and the window's start press (click to the result
//     painted), interleaved, five of each, medians; and the window's own
//     part alone: a cut of the shown result to one digit less and back,
//     from the precision change to the result painted (no run);
//   - with the result shown, each of a keystroke, End, Home, Ctrl+A, a click
//     into the box and a resize, from the event to the box repainted and the
//     X server caught up (medians of five);
//   - the CPU the idle window takes with the focus in the box (5 s);
//   - the resident memory the shown result adds, per result character;
//   - Ctrl+A Ctrl+C until another program (this one, started again with
//     --read-clipboard) has read all of it from the clipboard;
//   - "Save result…" writing the result to a file.
// The targets of the window are printed beside the figures.
// With --worker, each size runs both in the window's process and in the
// worker program, interleaved, five times each: the cost of a worker's
// start and of passing its result, which sets ui::kWorkerRootDigits.
// With --continue, a precision change that continues a shown result beside
// a start press to the same digits (compareContinuation below).
// With --cancel, the dialog's Cancel is clicked into a start press, three
// times, and the times from the click are printed: until the dialog is gone,
// until the window's process is back under 5 % of a core (over 100 ms), and
// until the worker has ended and given back its memory; with the resident
// sizes of the window before the press and after the Cancel. --in-process
// keeps the run in the window's process, as runs went before the worker.
// --held FROM cancels a precision change from a result of FROM digits,
// which the worker holds: the worker's run stops and the worker stays.
#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "engine/extraction.h"
#include "entry_box/entry_box.h"
#include "window/koren3.h"
#include "runs/run_task.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Resident size in KiB of a process (`pid` 0: this one); 0 once it is gone.
long residentKiB(qint64 pid = 0) {
  std::ifstream status(pid == 0 ? std::string("/proc/self/status")
                                : "/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    long kib = 0;
    if (key == "VmRSS:" && status >> kib) return kib;
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The event loop served for `ms` milliseconds, as the running window serves
// it: a worker's output is read as it arrives. (Sleeping between samples
// would leave the worker blocked on a full pipe for the rest of the sleep.)
void serveEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Painted: the widget repainted now and the window system caught up with
// what was sent to it (a round trip to the X server).
void painted(QWidget* widget) {
  widget->repaint();
  QGuiApplication::sync();
}

std::unique_ptr<TForm1> shownWindow() {
  auto form = std::make_unique<TForm1>();
  form->show();
  QApplication::setActiveWindow(form.get());
  if (!QTest::qWaitForWindowExposed(form.get())) std::fputs("window not exposed\n", stderr);
  QTest::qWait(200);
  return form;
}

// Milliseconds from the click on the start button to the result painted.
double startPress(TForm1& form, const QString& digits) {
  form.Edit1->setText(QStringLiteral("2"));
  form.Edit2->setText(digits);
  const auto start = Clock::now();
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  painted(form.Edit1);
  const double ms = msSince(start);
  if (!form.Edit1->content().ascii().starts_with("1,2599210498"))
    std::fputs("unexpected result\n", stderr);
  return ms;
}

// The engine alone, off the GUI thread as the window runs it.
double engineAlone(std::int64_t digits) {
  const auto start = Clock::now();
  velmora::engine::RunResult result;
  std::thread run([&result, digits] { result = velmora::engine::extract("2", digits); });
  run.join();
  const double ms = msSince(start);
  if (!result.done()) std::fputs("engine failed\n", stderr);
  return ms;
}

// Five times `prepare` untimed, then `act` and the repaint timed: the median
// and the slowest.
struct Timing {
  double median = 0;
  double slowest = 0;
};

Timing timed(QWidget* shown, const std::function<void()>& prepare,
             const std::function<void()>& act) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    prepare();
    painted(shown);
    const auto start = Clock::now();
    act();
    painted(shown);
    times.push_back(msSince(start));
  }
  return {median(times), *std::max_element(times.begin(), times.end())};
}

// Another program reads the clipboard: this one, started again.
int readClipboard() {
  const QString text = QGuiApplication::clipboard()->text();
  std::printf("%lld\n", static_cast<long long>(text.size()));
  return 0;
}

void row(const char* what, double figure, const char* unit, const char* target) {
  std::printf("  %-44s %10.1f %-6s %s\n", what, figure, unit, target);
}

void row(const char* what, const Timing& t, const char* target) {
  std::printf("  %-44s %10.1f ms     %s   (slowest of 5: %.1f ms)\n", what, t.median, target,
              t.slowest);
}

// Milliseconds from the start press to the result shown (for the worker
// comparison, as it has been timed there).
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

// The workers this process started that have not ended, from its threads'
// lists of children: cheap enough to read every few milliseconds.
QList<qint64> workerChildren() {
  QList<qint64> workers;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile children(tasks.filePath(task + QStringLiteral("/children")));
    if (!children.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& child : children.readAll().split(' ')) {
      const qint64 pid = child.trimmed().toLongLong();
      if (pid <= 0) continue;
      QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
      const QList<QByteArray> fields = statFields(pid);
      if (!fields.isEmpty() && fields[0] != "Z" && comm.open(QIODevice::ReadOnly) &&
          comm.readAll().trimmed() == "velmora-worker")
        workers.append(pid);
    }
  }
  return workers;
}

// The worker this process started, 0 when there is none.
qint64 workerChild() {
  const QList<qint64> workers = workerChildren();
  return workers.isEmpty() ? 0 : workers.front();
}

// User plus system seconds of the workers `pids` (all alive now when none
// are given). The samplers below read a few files each time: a sampler that
// cost more than a few per cent of a core would keep the window from ever
// looking idle.
double liveWorkersSeconds(const QList<qint64>& pids = workerChildren()) {
  double seconds = 0;
  for (const qint64 pid : pids) {
    const QList<QByteArray> fields = statFields(pid);
    if (fields.size() > 12)
      seconds += double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
  }
  return seconds;
}

double untilIdle(const QElapsedTimer& clock);

// `heldFrom` set: the Cancel goes into a precision change to `precision`
// from a result of that many digits, which the worker holds and keeps.
void timeCancel(const QString& precision, int afterMs, const QString& heldFrom) {
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) std::fputs("window not exposed\n", stderr);
  form.Edit1->setText(QStringLiteral("2"));
  const bool held = !heldFrom.isEmpty();
  if (held) {
    form.Edit2->setText(heldFrom);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QElapsedTimer settle;
    settle.start();
    untilIdle(settle);
  } else {
    form.Edit2->setText(precision);
  }
  QApplication::processEvents();
  const double before = residentKiB() / 1024.0;
  QElapsedTimer clock;
  qint64 clicked = -1, worker = 0;
  double workerMb = 0;
  QTimer::singleShot(afterMs, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QProgressDialog*>(widget);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      worker = workerChild();
      workerMb = worker != 0 ? residentKiB(worker) / 1024.0 : 0;
      clicked = clock.nsecsElapsed();
      QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
      return;
    }
    std::fputs("no dialog to cancel\n", stderr);
  });
  clock.start();
  if (held) {
    form.Edit2->setText(precision);
  } else {
    QTest::mouseClick(form.Button1, Qt::LeftButton);
  }
  const double dialogGone = double(clock.nsecsElapsed() - clicked) / 1e6;
  // Sampled every 5 ms for up to 10 s: the worker's end, and the window's
  // share of a core over the last 100 ms. A worker is reaped once its last
  // thread has ended, which gives back its memory first: the time its memory
  // is back. (The system's available memory would tell it too, but on a
  // machine that others use it moves with their work.)
  // A held worker stays: the time its run has stopped, its CPU still for
  // 100 ms, counts.
  double workerGone = -1, idle = -1;
  std::vector<std::pair<double, double>> samples;  // wall ms since the click, CPU s
  std::vector<std::pair<double, double>> workerSamples;
  while (double(clock.nsecsElapsed() - clicked) / 1e6 < 10000 && (idle < 0 || workerGone < 0)) {
    const double now = double(clock.nsecsElapsed() - clicked) / 1e6;
    samples.emplace_back(now, cpuSeconds());
    if (held) {
      workerSamples.emplace_back(now, liveWorkersSeconds({worker}));
      for (auto s = workerSamples.rbegin(); s != workerSamples.rend(); ++s) {
        if (now - s->first < 100) continue;
        if (workerGone < 0 && workerSamples.back().second == s->second) workerGone = s->first;
        break;
      }
    } else if (workerGone < 0 && (worker == 0 || statFields(worker).isEmpty())) {
      workerGone = now;
    }
    for (auto s = samples.rbegin(); s != samples.rend(); ++s) {
      if (now - s->first < 100) continue;
      const double share = (samples.back().second - s->second) / ((now - s->first) / 1000);
      if (idle < 0 && share < 0.05) idle = now;
      break;
    }
    serveEvents(5);
  }
  const bool unchanged = held ? form.rootState().fractionDigits == heldFrom.toLongLong() &&
                                   form.Edit2->text() == heldFrom
                             : form.Edit1->text() == QStringLiteral("2") && form.rootState().fractionDigits == 0;
  std::printf("  dialog gone %6.1f ms, window under 5 %% %6.1f ms, %s %6.1f ms (worker %.0f MB%s; window"
              " %.0f MB before, %.0f MB after; %s)\n",
              dialogGone, idle, held ? "worker's run stopped" : "worker and its memory gone", workerGone,
              workerMb, held ? QString::asprintf(", %.0f MB after", residentKiB(worker) / 1024.0).toUtf8().constData() : "",
              before, residentKiB() / 1024.0, unchanged ? "state unchanged" : "STATE CHANGED");
}

// User plus system seconds of this process and of its reaped children (the
// workers), apart.
struct Cpu {
  double window = 0, workers = 0;
};

// Those of the workers ended and reaped, and of those alive (`workers`, or
// all: the one that holds the window's state).
Cpu cpuNow(const QList<qint64>& workers = workerChildren()) {
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  const auto seconds = [](const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  return {seconds(self), seconds(children) + liveWorkersSeconds(workers)};
}

// Milliseconds on `clock` until the window and its workers are idle: the
// window and the workers together under 5 % of a core over the last 100 ms
// (the worker that holds the state waits, and takes none). Sampled every
// 10 ms, for at most a minute: at every 5 ms the sampling itself came near
// the 5 %.
double untilIdle(const QElapsedTimer& clock) {
  std::vector<std::pair<double, double>> samples;  // wall ms, CPU s
  QList<qint64> workers;
  double listed = -1e9;
  for (;;) {
    const double now = double(clock.nsecsElapsed()) / 1e6;
    // The workers are looked for every 100 ms, their times read every sample.
    if (now - listed >= 100) {
      workers = workerChildren();
      listed = now;
    }
    const Cpu cpu = cpuNow(workers);
    samples.emplace_back(now, cpu.window + cpu.workers);
    bool quiet = false;
    for (auto s = samples.rbegin(); s != samples.rend(); ++s) {
      if (now - s->first < 100) continue;
      quiet = (samples.back().second - s->second) / ((now - s->first) / 1000) < 0.05;
      break;
    }
    // The share is measured over the 100 ms before: idle from then.
    if (quiet) return now - 100;
    if (now > 60000) {
      std::fputs("not idle within a minute\n", stderr);
      return now;
    }
    serveEvents(10);
  }
}

// A precision change that continues a shown result, beside a start press to
// the same digits: N -> M in the window, with the worker, three rounds.
// Each is timed from the click or the keystroke to the result painted, and
// to the window and worker idle (the worker that replied has worked out the
// numbers of the new state, and holds it); with the CPU time of the window
// and of its workers. The continuation starts from a result of N whose
// worker is idle again; "at once" presses the keystroke as soon as that
// result is shown, and the continuation waits for the numbers of N.
void compareContinuation(std::int64_t from, std::int64_t to) {
  std::printf("cube root of 2, precision %lld -> %lld in the window, %s platform:\n",
              static_cast<long long>(from), static_cast<long long>(to),
              qPrintable(QGuiApplication::platformName()));
  const QString fromText = QString::number(from), toText = QString::number(to);
  for (int round = 1; round <= 3; ++round) {
    const auto show = [](const char* what, double shown, double idle, const Cpu& before) {
      const Cpu after = cpuNow();
      std::printf("  %-30s result shown %8.0f ms, idle %8.0f ms; CPU window %6.2f s, workers %6.2f s\n",
                  what, shown, idle, after.window - before.window, after.workers - before.workers);
    };
    {
      auto form = shownWindow();
      form->Edit1->setText(QStringLiteral("2"));
      form->Edit2->setText(toText);
      QElapsedTimer settle;
      settle.start();
      untilIdle(settle);
      const Cpu before = cpuNow();
      QElapsedTimer clock;
      clock.start();
      QTest::mouseClick(form->Button1, Qt::LeftButton);
      painted(form->Edit1);
      const double shown = double(clock.nsecsElapsed()) / 1e6;
      show("fresh start press", shown, untilIdle(clock), before);
    }
    for (const bool atOnce : {false, true}) {
      auto form = shownWindow();
      form->Edit1->setText(QStringLiteral("2"));
      form->Edit2->setText(fromText);
      QTest::mouseClick(form->Button1, Qt::LeftButton);
      painted(form->Edit1);
      if (!atOnce) {
        QElapsedTimer wait;
        wait.start();
        untilIdle(wait);
      }
      const Cpu before = cpuNow();
      QElapsedTimer clock;
      clock.start();
      form->Edit2->setText(toText);
      painted(form->Edit1);
      const double shown = double(clock.nsecsElapsed()) / 1e6;
      show(atOnce ? "continuation, at once" : "continuation", shown, untilIdle(clock), before);
      if (form->rootState().fractionDigits != to) std::fputs("the continuation did not end\n", stderr);
    }
  }
}

// Both ways at each size, interleaved: in the window's process and in the
// worker program.
void compareWorker(std::vector<QString> sizes) {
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
  QApplication::setQuitOnLastWindowClosed(false);
  if (argc > 1 && std::strcmp(argv[1], "--read-clipboard") == 0) return readClipboard();
  // The worker program of this build, wherever the benchmark runs from.
  if (qEnvironmentVariableIsEmpty("VELMORA_WORKER"))
    qputenv("VELMORA_WORKER", VELMORA_WORKER_PROGRAM);
  std::vector<QString> sizes;
  bool worker = false, cancel = false, inProcess = false, huge = false, continuation = false;
  QString heldFrom;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == QStringLiteral("--worker"))
      worker = true;
    else if (arg == QStringLiteral("--cancel"))
      cancel = true;
    else if (arg == QStringLiteral("--in-process"))
      inProcess = true;
    else if (arg == QStringLiteral("--huge"))
      huge = true;
    else if (arg == QStringLiteral("--continue"))
      continuation = true;
    else if (arg == QStringLiteral("--held") && i + 1 < argc)
      heldFrom = QString::fromLocal8Bit(argv[++i]);
    else
      sizes.push_back(arg);
  }
  if (worker) {
    compareWorker(sizes);
    return 0;
  }
  if (continuation) {
    compareContinuation(sizes.empty() ? 10000000 : sizes[0].toLongLong(),
                        sizes.size() > 1 ? sizes[1].toLongLong() : 20000000);
    return 0;
  }
  if (cancel) {
    const QString digits = sizes.empty() ? QStringLiteral("999999999") : sizes[0];
    const int after = sizes.size() > 1 ? sizes[1].toInt() : 3000;
    if (inProcess) velmora::ui::workerRootDigits() = std::numeric_limits<std::int64_t>::max();
    std::printf("Cancel %d ms into %s of %s digits, %s, %s platform:\n", after,
                heldFrom.isEmpty() ? "a start press"
                                   : qPrintable(QStringLiteral("a precision change from %1").arg(heldFrom)),
                qPrintable(digits), inProcess ? "in the window's process" : "in the worker",
                qPrintable(QGuiApplication::platformName()));
    for (int run = 0; run < 3; ++run) timeCancel(digits, after, heldFrom);
    return 0;
  }
  const std::int64_t digits = sizes.empty() ? 10000000 : sizes[0].toLongLong();
  const QString precision = QString::number(digits);
  std::printf("velmora window, cube root of 2 to %lld digits, %s platform\n",
              static_cast<long long>(digits), qPrintable(QGuiApplication::platformName()));

  // The window as it starts, then the first start press: the memory the
  // shown result adds.
  auto form = shownWindow();
  const long before = residentKiB();
  const double firstPress = startPress(*form, precision);
  QTest::qWait(200);
  const long after = residentKiB();
  const qsizetype characters = form->Edit1->length();
  // What the process holds once what it freed is handed back: the live
  // memory of the shown result (glibc keeps freed memory after a long run).
  long live = after;
#if defined(__GLIBC__)
  malloc_trim(0);
  live = residentKiB();
#endif

  // Start presses and the engine alone, interleaved.
  std::vector<double> engine{engineAlone(digits)};
  std::vector<double> window{firstPress};
  for (int i = 0; i < 4; ++i) {
    engine.push_back(engineAlone(digits));
    auto again = shownWindow();
    window.push_back(startPress(*again, precision));
  }
  const double engineMs = median(engine);
  const double windowMs = median(window);

  velmora::ui::EntryBox* box = form->Edit1;

  // The window's showing of the result alone: a cut to one digit less and
  // the whole result again, both from the state the window holds.
  const QString shorter = QString::number(digits - 1);
  const Timing recut = timed(
      box, [&form, &precision] { form->Edit2->setText(precision); },
      [&form, &shorter] { form->Edit2->setText(shorter); });
  form->Edit2->setText(precision);
  // Ctrl+A Ctrl+C, read by another program.
  QProcess reader;
  reader.setProgram(QCoreApplication::applicationFilePath());
  reader.setArguments({QStringLiteral("--read-clipboard")});
  box->setFocus();
  const auto copyStart = Clock::now();
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  QEventLoop loop;
  QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
  reader.start();
  loop.exec();
  const double copyMs = msSince(copyStart);
  const long long delivered =
      QString::fromLatin1(reader.readAllStandardOutput()).trimmed().toLongLong();
  if (delivered != characters)
    std::fprintf(stderr, "clipboard delivered %lld of %lld characters\n", delivered,
                 static_cast<long long>(characters));

  // Save result.
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("root.txt"));
  box->setCursorPosition(0);
  const auto saveStart = Clock::now();
  const bool saved = form->saveResultTo(path);
  const double saveMs = msSince(saveStart);
  if (!saved || QFileInfo(path).size() != characters + 1) std::fputs("save failed\n", stderr);

  // With the result shown: what each action takes to repaint.
  box->setFocus();
  QTest::qWait(100);
  const auto nothing = [] {};
  const Timing key = timed(
      box,
      [box] {
        if (box->isUndoAvailable()) box->undo();
        box->setCursorPosition(0);
      },
      [box] { QTest::keyClick(box, Qt::Key_5); });
  box->undo();
  const Timing end = timed(
      box, [box] { box->setCursorPosition(0); }, [box] { QTest::keyClick(box, Qt::Key_End); });
  const Timing home = timed(
      box, [box] { box->end(false); }, [box] { QTest::keyClick(box, Qt::Key_Home); });
  const Timing selectAll = timed(
      box, [box] { box->deselect(); },
      [box] { QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier); });
  const Timing click = timed(
      box, [box] { box->end(false); },
      [box] { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(200, 10)); });
  int grow = 0;
  const Timing resize = timed(form.get(), nothing, [&form, &grow] {
    grow = 1 - grow;
    form->resize(696 + 40 * grow, 480 + 30 * grow);
  });

  // Idle with the focus in the box: only the cursor blinks.
  box->setFocus();
  QTest::qWait(500);
  const double cpuStart = cpuSeconds();
  const auto idleStart = Clock::now();
  QTest::qWait(5000);
  const double idlePercent = 100 * (cpuSeconds() - cpuStart) / (msSince(idleStart) / 1000);

  char target[128];
  std::printf("\n  %-44s %10s %-6s %s\n", "", "measured", "", "target");
  row("engine alone (median of 5)", engineMs, "ms", "");
  std::snprintf(target, sizeof target, "<= engine + 500 ms = %.0f ms", engineMs + 500);
  row("start press to result painted (median of 5)", windowMs, "ms", target);
  row("  its part beyond the engine", windowMs - engineMs, "ms", "<= 500 ms");
  row("cut of the shown result to painted (no run)", recut, "");
  row("keystroke to repaint", key, "<= 50 ms");
  row("End to repaint", end, "<= 50 ms");
  row("Home to repaint", home, "<= 50 ms");
  row("Ctrl+A to repaint", selectAll, "<= 50 ms");
  row("click into the box to repaint", click, "<= 50 ms");
  row("resize to repaint", resize, "<= 50 ms");
  row("idle CPU, focus in the box", idlePercent, "%", "< 2 % of a core");
  row("resident memory added by the result", static_cast<double>(after - before) / 1024, "MiB", "");
  row("  per result character",
      static_cast<double>(after - before) * 1024 / static_cast<double>(characters), "bytes",
      "<= 3 bytes");
  row("  per result character, freed memory returned",
      static_cast<double>(live - before) * 1024 / static_cast<double>(characters), "bytes", "");
  row("Ctrl+A Ctrl+C to another program's read", copyMs, "ms", "<= 1000 ms");
  row("Save result", saveMs, "ms", "<= 1000 ms");

  if (huge) {
    const std::int64_t hugeDigits = 100000000;
    const QString hugePrecision = QString::number(hugeDigits);
    form.reset();
    std::vector<double> hugeEngine;
    std::vector<double> hugeWindow;
    std::unique_ptr<TForm1> big;
    for (int i = 0; i < 2; ++i) {
      hugeEngine.push_back(engineAlone(hugeDigits));
      big.reset();
      big = shownWindow();
      hugeWindow.push_back(startPress(*big, hugePrecision));
    }
    const QString hugeShorter = QString::number(hugeDigits - 1);
    const Timing hugeRecut = timed(
        big->Edit1, [&big, &hugePrecision] { big->Edit2->setText(hugePrecision); },
        [&big, &hugeShorter] { big->Edit2->setText(hugeShorter); });
    const double engineMean = (hugeEngine[0] + hugeEngine[1]) / 2;
    const double windowMean = (hugeWindow[0] + hugeWindow[1]) / 2;
    std::printf("\n");
    row("100,000,000 digits: engine alone (mean of 2)", engineMean, "ms", "");
    std::snprintf(target, sizeof target, "<= engine + 3000 ms = %.0f ms", engineMean + 3000);
    row("100,000,000 digits: start press to painted (mean of 2)", windowMean, "ms", target);
    row("100,000,000 digits: cut of the shown result", hugeRecut, "");
    std::printf("  (the two runs: engine %.0f and %.0f ms, start press %.0f and %.0f ms)\n",
                hugeEngine[0], hugeEngine[1], hugeWindow[0], hugeWindow[1]);
  }
  return 0;
}
