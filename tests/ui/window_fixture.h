// A shown window of velmora and the ways the tests drive it like a user.
#pragma once

#include <memory>

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "window/date_rule.h"
#include "window/koren3.h"

namespace velmora::test {

// A date and layout on which the dated picture never shows: a tick of the
// real timer during a test must change nothing.
inline ui::DateSource fixedDate(QDate date, const QString& format) {
  ui::DateSource source;
  source.today = [date] { return date; };
  source.shortFormat = [format] { return format; };
  return source;
}

// The root state of the cube root of 2 to 10 digits, as a run leaves it.
inline const engine::RootState kCubeRootOf2{"451805284631045974008", "12599210498", "1,2599210498", 10};

inline ui::DateSource plainDay() { return fixedDate(QDate(2000, 1, 1), QStringLiteral("dd.MM.yyyy")); }

// The window as the program shows it, on the screen and active.
inline std::unique_ptr<TForm1> openWindow() {
  auto form = std::make_unique<TForm1>();
  form->setDateSource(plainDay());
  form->show();
  QApplication::setActiveWindow(form.get());
  if (!QTest::qWaitForWindowActive(form.get())) qWarning("window not active");
  return form;
}

// The radicand and precision typed in, and the start button pressed.
inline void startPress(TForm1& form, const QString& radicand, const QString& precision) {
  form.Edit2->setText(precision);
  form.Edit1->setText(radicand);
  QTest::mouseClick(form.Button1, Qt::LeftButton);
}

// Handlers that open a dialog wait while it is up, so the test's part runs
// from a timer: `act` gets the first visible dialog of type Dialog.
template <class Dialog>
class OnDialog {
 public:
  template <class Act>
  explicit OnDialog(Act act) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this, act] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<Dialog*>(widget);
        if (dialog == nullptr || !dialog->isVisible()) continue;
        timer_.stop();
        seen_ = true;
        act(dialog);
        return;
      }
    });
    timer_.start();
  }
  bool seen() const { return seen_; }

 private:
  QTimer timer_;
  bool seen_ = false;
};

}  // namespace velmora::test
