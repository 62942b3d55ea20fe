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

// Room the window manager's frame takes around a window on the screen: a
// quarter of it left of the page, the rest right of it; the title bar and
// the lower edge likewise.
constexpr int kFrameAllowance = 48;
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
    const QRect owner = parentWidget() != nullptr ? parentWidget()->frameGeometry() : QRect();
    setGeometry(workingPagePlace(wanted, on->availableGeometry(), owner,
                                 verticalScrollBar()->sizeHint().width()));
  }
  show();
  raise();
  activateWindow();
}

QRect workingPagePlace(QSize wanted, const QRect& room, const QRect& owner, int scrollBarWidth) {
  const QSize most = room.size() - QSize(kFrameAllowance, kFrameAllowance);
  // A side cut by the screen brings a scroll bar that the other side makes room for.
  if (wanted.height() > most.height()) wanted.rwidth() += scrollBarWidth;
  if (wanted.width() > most.width()) wanted.rheight() += scrollBarWidth;
  wanted = wanted.boundedTo(most);
  const int outerWidth = wanted.width() + kFrameAllowance;
  // The page's left edge: at the screen's left, or as far right as it fits.
  const int leftmost = room.left() + kFrameAllowance / 4;
  const int rightmost = room.right() + 1 - outerWidth + kFrameAllowance / 4;
  int left = rightmost;
  if (!owner.isNull()) {
    const int roomRight = room.right() - owner.right();
    const int roomLeft = owner.left() - room.left();
    if (roomRight >= outerWidth)
      left = owner.right() + 1 + kFrameAllowance / 4;
    else if (roomLeft >= outerWidth)
      left = owner.left() - outerWidth + kFrameAllowance / 4;
    else
      left = roomRight >= roomLeft ? rightmost : leftmost;
  }
  return {QPoint(left, room.top() + kFrameAllowance / 2), wanted};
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
