// The surface under the window's controls, as large as they need.
#pragma once

#include <QWidget>

namespace velmora::ui {

// Controls sit on it at fixed places. It keeps itself large enough to hold
// what every control that is not hidden paints (and never smaller than the
// view it sits in), so the scroll area around it shows scroll bars exactly
// when a control reaches past the view: a small window, an enlarged picture,
// a long caption.
class ScrollContent : public QWidget {
 public:
  explicit ScrollContent(QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;
  void childEvent(QChildEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit();
};

}  // namespace velmora::ui
