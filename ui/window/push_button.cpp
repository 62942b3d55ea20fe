/*
 * Presses the button on a plain Return or Enter and keeps it from being a default button; every
 * other key goes to the ordinary button.
 */
#include "window/push_button.h"

#include <QKeyEvent>

namespace velmora::ui {

PushButton::PushButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setAutoDefault(false);
  setDefault(false);
}

void PushButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The keypad's Enter carries the keypad modifier, so it is stripped so that key still counts as
  // unmodified.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  // Auto-repeats are passed on rather than clicked, so holding Enter presses once.
  if (enter && modifiers == Qt::NoModifier && !event->isAutoRepeat()) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

}  // namespace velmora::ui
