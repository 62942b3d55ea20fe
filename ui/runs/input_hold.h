// Keeps the user's input away from the window while it waits for a run.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

namespace velmora::ui {

// While it exists, keyboard, mouse and wheel input meant for any window but
// the exempt one is taken out of the event stream. At first it is held, so
// that what the user types during a short run still lands afterwards, in
// order, as if the run had taken no time; once the window shows that it is
// busy, further input is dropped, as a modal dialog drops it. A press is
// replayed with its release or dropped with it, never alone: a button whose
// release never comes stays drawn pressed.
class InputHold : public QObject {
 public:
  InputHold();
  ~InputHold() override;  // anything still held is dropped

  // Input for this window and everything in it passes.
  void exempt(QWidget* window);
  // From now on input is dropped instead of held. A press still down goes
  // too, with whatever was held after it: its release will be dropped.
  void dropFromNowOn();
  // Escape pressed in any window but the exempt one calls `escape` and goes
  // no further (the exempt window handles its own).
  void onEscape(std::function<void()> escape) { escape_ = std::move(escape); }
  // Stops holding and posts the held input to its receivers, oldest first.
  void replay();

  // Whether the input being delivered now is input that was held during a
  // run and is replayed after it (a handler can refuse what was asked for
  // while a run went on).
  static bool replaying();

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  struct Held {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };

  bool isExempt(QObject* receiver) const;

  std::vector<Held> held_;
  QPointer<QWidget> exempt_;
  std::function<void()> escape_;
  bool dropping_ = false;
  bool active_ = true;
};

}  // namespace velmora::ui
