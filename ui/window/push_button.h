// A push button that Enter presses while it has the focus.
#pragma once

#include <QPushButton>

namespace velmora::ui {

// Enter and Return press the focused button, as Space does. The button never
// becomes a default button: Enter in any other control presses nothing.
class PushButton : public QPushButton {
  Q_OBJECT
 public:
  PushButton(const QString& caption, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace velmora::ui
