// The window of velmora: the controls and their handlers over the engine.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include "engine/extraction.h"
#include "engine/root_state.h"
#include "window/date_rule.h"
#include "entry_box/entry_box.h"
#include "runs/long_run.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;

namespace velmora::ui {
class PictureBox;
class WorkingWindow;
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
  velmora::ui::EntryBox* Edit1;     // radicand in, result out
  QPushButton* Button1;             // start
  QLineEdit* Edit2;                 // precision
  QRadioButton* RadioButton1;       // Ru
  QRadioButton* RadioButton2;       // En
  QPushButton* Button2;             // clear
  QTimer* Timer1;
  QScrollArea* scrollArea() const { return scroll_; }

  // What the last extraction left: the remainder, the root digits, the display
  // copy of the result and its count of digits after the comma.
  const velmora::engine::RootState& rootState() const { return *state_; }

  // The entry box's own entries for a shown result (its context menu, Ctrl+G
  // and Ctrl+S), enabled while it shows one.
  QAction* goToDigitAction() const { return goToDigit_; }
  QAction* saveResultAction() const { return saveResult_; }
  // The cursor after the n-th digit after the comma of the shown result,
  // scrolled into view; false when it has no such digit.
  bool goToDigit(qint64 n);
  // The shown result written to `path`, whole or not at all; a failure is
  // told in the error box. Returns whether it was written.
  bool saveResultTo(const QString& path);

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
  // The entry box's context menu, and its entries: the working, a digit of
  // the result, the result saved to a file.
  void Edit1ContextMenu(const QPoint& at);
  void ShowWorkingClick();
  void GoToDigitClick();
  void SaveResultClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void createControls(QWidget* content);
  void bindHandlers();
  void applyCaptions(const velmora::ui::Captions& captions);
  // Qt's own texts (menus, dialogs' buttons) in Russian or in English.
  void useQtRussian(bool russian);
  void applyLanguage();
  bool english() const;
  void keepSelectedRadioTabStop();
  void fitFrame();
  // Runs `work` through the long-run machinery; on success the result becomes
  // the root state and Edit1 shows it, on failure the error box says why.
  // Returns how the run ended.
  // `radicand`, for a start press: the text the working reads, kept once
  // the run's state is shown.
  velmora::engine::RunResult::Status runAndShow(const velmora::ui::LongRun::Work& work,
                                                std::optional<std::string> radicand = std::nullopt);
  void restorePrecisionText(const QString& text);
  // Edit1 shows the first `length` characters of the display copy of `state`,
  // which becomes the root state (a cut keeps the same state), with
  // `radicand`, when given, as the radicand of its working.
  void showResult(std::shared_ptr<const velmora::engine::RootState> state, qsizetype length,
                  std::optional<std::string> radicand = std::nullopt);
  // Whether showing a result of `characters` characters would find its memory;
  // if not, says "Out of memory." and the run does not start.
  bool roomToShow(qint64 characters);
  // Where the shown result's comma is; -1 when Edit1 shows no result or a
  // result without one.
  qsizetype shownComma() const;
  void resultShownChanged();
  // Edit1 no longer shows a result (edited or cleared): its entries go.
  void resultNoLongerShown();
  // "Digit N after the comma" for the cursor in a shown result; empty
  // elsewhere.
  QString digitAtCursor() const;
  void showDigitAtCursor();
  std::optional<QString> workingPageNow() const;
  void refreshWorking();
  // The error box for a failed run or handler: why it failed.
  void showFailure(velmora::engine::Error error);
  void handleFailures(const std::function<void()>& body);

  QScrollArea* scroll_ = nullptr;
  std::shared_ptr<const velmora::engine::RootState> state_;
  // Edit1 shows what the window put in it: the result, a cut of it, or the
  // box emptied by the clear button; no edit of the user's since.
  bool programText_ = true;
  // Edit1 shows the result, or a cut of it (a beginning of the display copy).
  bool resultShown_ = false;
  QAction* goToDigit_ = nullptr;
  QAction* saveResult_ = nullptr;
  qsizetype shownLength_ = 0;  // the characters of the display copy shown last
  qsizetype comma_ = -1;       // where the display copy has its comma; -1: none
  QPointer<velmora::ui::WorkingWindow> working_;
  QTranslator qtRussian_;
  bool qtRussianLoaded_ = false;
  // The radicand text of the last start press that left a root state: with
  // that state, all the working needs. Empty before the first.
  std::optional<std::string> workingRadicand_;
  QString precisionText_;  // Edit2's text as its change handler last saw it
  velmora::ui::DateSource dates_;
  velmora::ui::LongRun runner_{this};
  bool closeAfterRun_ = false;
  bool frameFitted_ = false;
};
