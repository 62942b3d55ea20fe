// The working of the last extraction, in a window of its own beside the main
// window: a read-only page of monospaced text to read, select and copy.
#pragma once

#include <string>

#include <QPlainTextEdit>

#include "engine/root_state.h"

namespace velmora::ui {

// The page itself; it keeps nothing but its text. It lives as a window of its
// owner, is deleted when closed, and closes when the owner closes.
class WorkingWindow : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit WorkingWindow(QWidget* owner);

  // Shows `text` under `caption`, sized to the text up to the screen.
  void showPage(const QString& caption, const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Opens the working of `radicand`, the radicand text of the extraction that
// left `state`, in English or Russian; a working window that `owner` already
// has shows it instead. Returns that window.
WorkingWindow* showWorking(QWidget* owner, const std::string& radicand,
                           const engine::RootState& state, bool english);

}  // namespace velmora::ui
