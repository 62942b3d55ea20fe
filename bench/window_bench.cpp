// The window's start press for many digits, timed from the click to the
// result drawn in the entry box, on the display the program finds (an X
// server, Xvfb included, or QT_QPA_PLATFORM=offscreen).
//
//   velmora_window_bench [DIGITS...]      default: 100000 1000000
//
// Each size is timed three times in a fresh window; the median is printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ui/koren3.h"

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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::vector<QString> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(QString::fromLocal8Bit(argv[i]));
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
