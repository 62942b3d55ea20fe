// The working of the last extraction, in a window of its own beside the main
// window: a read-only page of monospaced text to read, select and copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QPlainTextEdit>

namespace velmora::ui {

// The page itself; it keeps nothing but its text. It lives as a window of its
// owner, is deleted when closed, and closes when the owner closes.
class WorkingWindow : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit WorkingWindow(QWidget* owner);

  // Shows `text` under `caption`, raised; a page not in view yet is first
  // sized to the text as far as the screen beside the owner allows, and
  // placed there.
  void showPage(const QString& caption, const QString& text);
  // The page follows a new result or language where it stands: same size,
  // same place, not raised.
  void followPage(const QString& caption, const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Where a page whose text wants `wanted` pixels opens on a screen whose free
// part is `room`, with the main window's frame at `owner` (an empty rectangle
// for none): the page's own rectangle, without the window manager's frame.
// Its lines fit whole wherever the screen is wide enough for them: beside the
// main window where that side has the room, else over the main window as
// little as can be, at the screen's edge on the side with more room. Only a
// page wider or taller than the whole screen is cut (and scrolls).
QRect workingPagePlace(QSize wanted, const QRect& room, const QRect& owner, int scrollBarWidth);

// The page of the working of `radicand` with `fractionDigits` digits after the
// comma, ending with `result`, in English or Russian; none for a radicand the
// working does not read. Numbers longer than a page's line are shown by their
// beginning: the whole result is in the entry box and in "Save result…".
std::optional<QString> workingPage(std::string_view radicand, std::int64_t fractionDigits,
                                   std::string_view result, bool english);

}  // namespace velmora::ui
