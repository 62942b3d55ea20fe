#include "window/working_window.h"

#include <algorithm>
#include <variant>

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollBar>

#include "engine/working.h"
#include "engine/working_text.h"

namespace velmora::ui {
namespace {

// Room the window manager's frame takes around a window on the screen.
constexpr int kFrameAllowance = 48;
// The narrowest page worth opening beside the main window; where the screen
// leaves less there, the page overlaps the main window as little as it can.
constexpr int kNarrowest = 320;
constexpr int kTextPixels = 13;
// The radicand and the result stand whole on the page up to this length; a
// longer one shows its beginning. The page stays small whatever the result
// (a line of ten million characters would take its text layout seconds).
constexpr std::size_t kNumberCharacters = 120;

std::string beginning(std::string_view number) {
  if (number.size() <= kNumberCharacters) return std::string(number);
  return std::string(number.substr(0, kNumberCharacters)) + "…";
}

}  // namespace

WorkingWindow::WorkingWindow(QWidget* owner) : QPlainTextEdit(owner) {
  setObjectName(QStringLiteral("WorkingWindow"));
  setWindowFlag(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // The columns of the page line up only unwrapped, in a monospaced font.
  setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(kTextPixels);
  setFont(font);
  if (owner != nullptr) owner->installEventFilter(this);
}

void WorkingWindow::followPage(const QString& caption, const QString& text) {
  setWindowTitle(caption);
  setPlainText(text);
  moveCursor(QTextCursor::Start);
}

void WorkingWindow::showPage(const QString& caption, const QString& text) {
  followPage(caption, text);
  const QScreen* on = parentWidget() != nullptr ? parentWidget()->screen() : screen();
  if (on != nullptr && !isVisible()) {
    // The text's own size, then the frame and margins around it, with room
    // for one more character and one more line, which the scrolling of the
    // text edit asks before it shows the whole page without a scroll bar.
    const QFontMetrics metrics(font());
    const QStringList lines = text.split(u'\n');
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    const int margins = 2 * (frameWidth() + static_cast<int>(document()->documentMargin()));
    QSize wanted(widest + metrics.horizontalAdvance(u'0') + margins,
                 static_cast<int>(lines.size() + 1) * metrics.lineSpacing() + margins);
    const QRect room = on->availableGeometry();
    // Beside the main window, on the side with more room; the frame's width
    // kept free on each side.
    QRect beside = room;
    if (parentWidget() != nullptr) {
      const QRect owner = parentWidget()->frameGeometry();
      const QRect right(QPoint(owner.right() + 1, room.top()), room.bottomRight());
      const QRect left(room.topLeft(), QPoint(owner.left() - 1, room.bottom()));
      beside = right.width() >= left.width() ? right : left;
      if (beside.width() < kNarrowest + kFrameAllowance) {
        // Too little room either side: the narrowest page at the screen's
        // edge on that side, over as little of the main window as can be.
        if (beside == right)
          beside.setLeft(room.right() - kNarrowest - kFrameAllowance);
        else
          beside.setRight(room.left() + kNarrowest + kFrameAllowance);
      }
    }
    const QSize most = beside.size() - QSize(kFrameAllowance, kFrameAllowance);
    // A side cut by the room brings a scroll bar that the other side makes room for.
    const int bar = verticalScrollBar()->sizeHint().width();
    if (wanted.height() > most.height()) wanted.rwidth() += bar;
    if (wanted.width() > most.width()) wanted.rheight() += bar;
    wanted = wanted.boundedTo(most);
    move(beside.left() + kFrameAllowance / 4, beside.top());
    resize(wanted);
  }
  show();
  raise();
  activateWindow();
}

// The owner closing takes the page with it. A minimised owner hides its
// windows spontaneously and keeps them.
bool WorkingWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Hide && !event->spontaneous()) close();
  return QPlainTextEdit::eventFilter(watched, event);
}

std::optional<QString> workingPage(std::string_view radicand, std::int64_t fractionDigits,
                                   std::string_view result, bool english) {
  engine::WorkingOf of = engine::working(radicand, std::max<std::int64_t>(fractionDigits, 0));
  // The radicand has passed an extraction, so the working reads it too.
  auto* working = std::get_if<engine::Working>(&of);
  if (working == nullptr) return std::nullopt;
  working->radicand = beginning(working->radicand);
  const std::string text = engine::workingText(
      *working, english ? engine::englishWorkingWords() : engine::russianWorkingWords(),
      beginning(result));
  return QString::fromStdString(text);
}

}  // namespace velmora::ui
