#include "runs/long_run.h"

#include <cstdint>
#include <new>
#include <stdexcept>

#include <QEventLoop>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QTimer>

#include "engine/radicand.h"
#include "runs/input_hold.h"

namespace velmora::ui {

namespace {

// How often the open dialog shows the digits done.
constexpr int kRefreshMs = 100;
constexpr int kBarSteps = 1000;

}  // namespace

engine::RunResult failedRun(const std::exception_ptr& error) {
  engine::RunResult result;
  result.status = engine::RunResult::Status::Failed;
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    result.error = engine::Error::OutOfMemory;
  } catch (const std::length_error&) {
    result.error = engine::Error::OutOfMemory;  // a text longer than memory can hold
  } catch (const engine::ResultCheckFailed&) {
    result.error = engine::Error::CheckFailed;  // a state's value read on the way failed its check
  } catch (const std::exception&) {
    result.error = engine::Error::Unexpected;
  }
  return result;
}

void LongRun::cancel() {
  cancel_.store(true);
  if (task_ != nullptr) task_->stop();
}

engine::RunResult LongRun::run(const Work& work, const ProgressCaptions& captions) {
  QScopedValueRollback busy(busy_, true);
  cancel_.store(false);

  // The run's latest report, read by the dialog's refresh.
  std::atomic<std::int64_t> digits{0};
  std::atomic<std::int64_t> precision{0};
  std::atomic<double> share{0};
  engine::RunControl control;
  control.progress = [&](const engine::Progress& p) {
    digits.store(p.digits, std::memory_order_relaxed);
    precision.store(p.precision, std::memory_order_relaxed);
    share.store(p.work, std::memory_order_relaxed);
  };
  control.cancel = &cancel_;

  InputHold hold;
  // Escape anywhere in the program stops the run, not only in its dialog.
  hold.onEscape([this] { cancel(); });
  QEventLoop loop;
  QPointer<QProgressDialog> dialog;
  QTimer refresh;
  QTimer delay;
  // The worker holds its state, and its memory, only while that is the one
  // being continued: any other run ends it.
  if (!(work.worker && work.worker->from && held_.holds(*work.worker->from))) held_.end();
  RunTask task(work, control, &held_);
  // The run is over: the dialog leaves the screen in the same turn of the
  // event loop that learns of it (the turn's end sends the window system its
  // requests), not once the result has been shown.
  QObject::connect(&task, &RunTask::finished, &loop, [&] {
    delay.stop();
    refresh.stop();
    if (dialog) dialog->hide();
    loop.quit();
  });
  QScopedValueRollback current(task_, &task);
  task.start();

  // The dialog shows its own bar, set directly: QProgressDialog::setValue on a
  // modal dialog would spin the event loop from inside our timer.
  QProgressBar* bar = nullptr;
  refresh.setInterval(kRefreshMs);
  // The count follows the digits established, the bar the work done: on the
  // Newton path digits come in doublings while the work goes on evenly.
  const auto label = [&](std::int64_t d) {
    return captions.digits.arg(captions.numbers.toString(qlonglong(d)),
                               captions.numbers.toString(qlonglong(precision.load())));
  };
  const auto show = [&] {
    dialog->setLabelText(label(digits.load(std::memory_order_relaxed)));
    bar->setValue(int(share.load(std::memory_order_relaxed) * kBarSteps));
  };
  QObject::connect(&refresh, &QTimer::timeout, &loop, show);

  delay.setSingleShot(true);
  QObject::connect(&delay, &QTimer::timeout, &loop, [&] {
    dialog = new QProgressDialog(window_);
    dialog->setWindowTitle(QGuiApplication::applicationDisplayName());
    // The input hold already keeps the user's input from every other window.
    // Qt's own modality would also swallow the window manager's close of the
    // main window, which is to stop the run and end the program.
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    bar = new QProgressBar(dialog);
    bar->setRange(0, kBarSteps);
    dialog->setBar(bar);
    dialog->setCancelButtonText(captions.cancel);
    // Wide enough for the largest count from the start, so that neither the
    // dialog nor its button moves as the count grows.
    dialog->setLabelText(label(precision.load()));
    dialog->setMinimumWidth(dialog->sizeHint().width());
    QObject::connect(dialog, &QProgressDialog::canceled, &loop, [this] { cancel(); });
    hold.exempt(dialog);
    hold.dropFromNowOn();
    show();
    dialog->show();
    refresh.start();
  });
  delay.start(kDialogDelayMs);

  if (!task.isFinished()) loop.exec();
  // Only a quitting application ends the loop early; the run then stops at
  // its next digit, and we wait for that rather than leave it running.
  if (!task.isFinished()) {
    cancel();
    task.waitForFinished();
  }
  delay.stop();
  refresh.stop();
  delete dialog;

  engine::RunResult result = task.result();
  // What the user typed while the run went on takes effect after a run that
  // did its work; after a cancel or an error it is dropped with the run.
  if (result.done()) hold.replay();
  return result;
}

}  // namespace velmora::ui
