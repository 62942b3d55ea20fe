#include "ui/input_hold.h"

#include <QCoreApplication>
#include <QEvent>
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

}  // namespace

InputHold::InputHold() { QCoreApplication::instance()->installEventFilter(this); }

InputHold::~InputHold() {
  if (active_) QCoreApplication::instance()->removeEventFilter(this);
}

void InputHold::exempt(QWidget* window) { exempt_ = window; }

void InputHold::replay() {
  if (!active_) return;
  QCoreApplication::instance()->removeEventFilter(this);
  active_ = false;
  for (Held& held : held_)
    if (held.receiver) QCoreApplication::postEvent(held.receiver, held.event.release());
  held_.clear();
}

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
  if (held && !dropping_) held_.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
  return true;
}

}  // namespace velmora::ui
