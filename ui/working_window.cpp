#include "ui/working_window.h"

#include <algorithm>
#include <limits>
#include <variant>

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollBar>

#include "engine/working.h"
#include "engine/working_text.h"
#include "ui/captions.h"

namespace velmora::ui {
namespace {

// Room the window manager's frame takes around the window on the screen.
constexpr int kFrameAllowance = 48;
constexpr int kTextPixels = 13;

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

void WorkingWindow::showPage(const QString& caption, const QString& text) {
  setWindowTitle(caption);
  setPlainText(text);

  // The text's own size, then the frame and margins around it, with room for
  // one more character and one more line, which the scrolling of the text
  // edit asks before it shows the whole page without a scroll bar.
  const QFontMetrics metrics(font());
  const QStringList lines = text.split(u'\n');
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  const int margins = 2 * (frameWidth() + static_cast<int>(document()->documentMargin()));
  QSize wanted(widest + metrics.horizontalAdvance(u'0') + margins,
               static_cast<int>(lines.size() + 1) * metrics.lineSpacing() + margins);
  const QScreen* on = parentWidget() != nullptr ? parentWidget()->screen() : screen();
  if (on != nullptr) {
    const QRect room = on->availableGeometry();
    const QSize most = room.size() - QSize(kFrameAllowance, kFrameAllowance);
    // A side cut by the screen brings a scroll bar that the other side makes room for.
    const int bar = verticalScrollBar()->sizeHint().width();
    if (wanted.height() > most.height()) wanted.rwidth() += bar;
    if (wanted.width() > most.width()) wanted.rheight() += bar;
    wanted = wanted.boundedTo(most);
    // A new page opens beside the main window, as far as the screen allows.
    if (!isVisible() && parentWidget() != nullptr) {
      const QRect owner = parentWidget()->frameGeometry();
      const int right = room.right() - wanted.width() - kFrameAllowance / 2;
      const int bottom = room.bottom() - wanted.height() - kFrameAllowance;
      move(std::max(room.left(), std::min(owner.right() + kFrameAllowance / 4, right)),
           std::max(room.top(), std::min(owner.top(), bottom)));
    }
  }
  resize(wanted);
  moveCursor(QTextCursor::Start);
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

WorkingWindow* showWorking(QWidget* owner, const std::string& radicand,
                           const engine::RootState& state, bool english) {
  // The working of the extraction that the root state holds: the radicand at
  // the state's digits after the comma, continued or not.
  const auto precision = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(state.fractionDigits, 0, std::numeric_limits<std::int32_t>::max()));
  const engine::WorkingOf of = engine::working(radicand, precision);
  // The radicand has passed an extraction, so the working reads it too.
  const auto* working = std::get_if<engine::Working>(&of);
  if (working == nullptr) return nullptr;
  const WorkingCaptions captions = english ? englishWorking() : russianWorking();
  const std::string text = engine::workingText(
      *working, english ? engine::englishWorkingWords() : engine::russianWorkingWords(), state.display);

  auto* window = owner->findChild<WorkingWindow*>(QString(), Qt::FindDirectChildrenOnly);
  if (window == nullptr) window = new WorkingWindow(owner);
  window->showPage(captions.window, QString::fromStdString(text));
  return window;
}

}  // namespace velmora::ui
