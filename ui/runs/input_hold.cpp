#include "runs/input_hold.h"

#include <algorithm>
#include <map>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace velmora::ui {

namespace {

// Input that is kept and delivered later.
bool isHeldInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

// Input that makes no sense later (a drag is over when it is delivered): dropped.
bool isDroppedInput(QEvent::Type type) {
  switch (type) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::NativeGesture:
      return true;
    default:
      return false;
  }
}

// What pairs a press with its release: the mouse button or the key.
using PressKey = std::pair<bool, int>;  // (is a key, button or key code)

// Marks where replayed input begins and ends in the queue of posted events,
// which delivers in order: the input between two marks is replayed input.
class ReplayMarks : public QObject {
 public:
  using QObject::QObject;
  static const QEvent::Type kBegin;
  static const QEvent::Type kEnd;
  int depth = 0;  // replays begun and not ended (a run started by replayed input replays too)

 protected:
  bool event(QEvent* event) override {
    if (event->type() == kBegin) {
      ++depth;
      return true;
    }
    if (event->type() == kEnd) {
      depth = std::max(0, depth - 1);
      return true;
    }
    return QObject::event(event);
  }
};

const QEvent::Type ReplayMarks::kBegin = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type ReplayMarks::kEnd = static_cast<QEvent::Type>(QEvent::registerEventType());

ReplayMarks* replayMarks() {
  static QPointer<ReplayMarks> marks;
  if (marks == nullptr) marks = new ReplayMarks(QCoreApplication::instance());
  return marks;
}

}  // namespace

InputHold::InputHold() { QCoreApplication::instance()->installEventFilter(this); }

InputHold::~InputHold() {
  if (active_) QCoreApplication::instance()->removeEventFilter(this);
}

void InputHold::exempt(QWidget* window) { exempt_ = window; }

void InputHold::dropFromNowOn() {
  dropping_ = true;
  // The presses held without their release, each where it was held.
  std::map<PressKey, std::size_t> down;
  for (std::size_t i = 0; i < held_.size(); ++i) {
    const QEvent& event = *held_[i].event;
    switch (event.type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        down.try_emplace({false, int(static_cast<const QMouseEvent&>(event).button())}, i);
        break;
      case QEvent::MouseButtonRelease:
        down.erase({false, int(static_cast<const QMouseEvent&>(event).button())});
        break;
      case QEvent::KeyPress:
        down.try_emplace({true, static_cast<const QKeyEvent&>(event).key()}, i);
        break;
      case QEvent::KeyRelease:
        down.erase({true, static_cast<const QKeyEvent&>(event).key()});
        break;
      default:
        break;
    }
  }
  std::size_t cut = held_.size();
  for (const auto& [press, at] : down) cut = std::min(cut, at);
  held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(cut), held_.end());
}

void InputHold::replay() {
  if (!active_) return;
  QCoreApplication::instance()->removeEventFilter(this);
  active_ = false;
  if (held_.empty()) return;
  QCoreApplication::postEvent(replayMarks(), new QEvent(ReplayMarks::kBegin));
  for (Held& held : held_)
    if (held.receiver) QCoreApplication::postEvent(held.receiver, held.event.release());
  QCoreApplication::postEvent(replayMarks(), new QEvent(ReplayMarks::kEnd));
  held_.clear();
}

bool InputHold::replaying() { return replayMarks()->depth > 0; }

bool InputHold::isExempt(QObject* receiver) const {
  if (!exempt_) return false;
  if (auto* widget = qobject_cast<QWidget*>(receiver))
    return widget->window() == exempt_;
  if (auto* window = qobject_cast<QWindow*>(receiver))
    return window == exempt_->windowHandle();
  return false;
}

bool InputHold::eventFilter(QObject* receiver, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool held = isHeldInput(type);
  if (!held && !isDroppedInput(type)) return false;
  // Input reaches the top-level window first and is passed on to the widget
  // under it; catching it at either level catches it once.
  if (!receiver->isWidgetType() && !receiver->isWindowType()) return false;
  if (isExempt(receiver)) return false;
  if (type == QEvent::KeyPress && escape_ &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
    escape_();
    return true;
  }
  if (held && !dropping_) held_.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
  return true;
}

}  // namespace velmora::ui
