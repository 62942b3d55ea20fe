// The window of velmora: the controls and their handlers over the engine.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "engine/extraction.h"
#include "engine/root_state.h"
#include "ui/date_rule.h"
#include "ui/long_run.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;

namespace velmora::ui {
class PictureBox;
struct Captions;
}  // namespace velmora::ui

// The one window. Its controls carry the names that the handlers and the
// tests use; every handler does its work through the engine and keeps to
// texts, captions, sizes and visibility itself.
class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Controls, in the order the window creates them: a later one lies above an
  // earlier one.
  QLabel* Label1;
  velmora::ui::PictureBox* Image1;  // the algorithm picture
  QLabel* Label2;
  velmora::ui::PictureBox* Image2;  // the decorative picture
  velmora::ui::PictureBox* Image3;  // the dated picture, above Image1
  QLineEdit* Edit1;                 // radicand in, result out
  QPushButton* Button1;             // start
  QLineEdit* Edit2;                 // precision
  QRadioButton* RadioButton1;       // Ru
  QRadioButton* RadioButton2;       // En
  QPushButton* Button2;             // clear
  QTimer* Timer1;
  QScrollArea* scrollArea() const { return scroll_; }

  // What the last extraction left: the remainder, the root digits, the display
  // copy of the result and its count of digits after the comma.
  const velmora::engine::RootState& rootState() const { return state_; }

  void setDateSource(velmora::ui::DateSource source) { dates_ = std::move(source); }

 public slots:
  void Button1Click();
  void Image1Click();
  void Button2Click();
  void Edit2Change();
  void RadioButton1Click();
  void RadioButton2Click();
  void Timer1Timer();
  void Image3Click();
  // The entry box's context menu, and its entry that opens the working.
  void Edit1ContextMenu(const QPoint& at);
  void ShowWorkingClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void createControls(QWidget* content);
  void bindHandlers();
  void applyCaptions(const velmora::ui::Captions& captions);
  void keepSelectedRadioTabStop();
  void fitFrame();
  // Runs `work` through the long-run machinery; on success the result becomes
  // the root state and Edit1 shows it, on failure the error box says why.
  // Returns how the run ended.
  velmora::engine::RunResult::Status runAndShow(const velmora::ui::LongRun::Work& work);
  void restorePrecisionText(const QString& text);
  void showResult(const QString& text);
  // The error box for a failed run or handler.
  void showFailure(const velmora::engine::RunResult& failure);
  void handleFailures(const std::function<void()>& body);

  QScrollArea* scroll_ = nullptr;
  velmora::engine::RootState state_;
  // The radicand text of the last start press that left a root state: with
  // that state, all the working needs. Empty before the first.
  std::optional<std::string> workingRadicand_;
  QString precisionText_;  // Edit2's text as its change handler last saw it
  velmora::ui::DateSource dates_;
  velmora::ui::LongRun runner_{this};
  bool closeAfterRun_ = false;
  bool frameFitted_ = false;
};
