#include "window/picture_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace velmora::ui {

PictureBox::PictureBox(const QString& picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {}

void PictureBox::setAutoSize(bool on) {
  autoSize_ = on;
  if (on) resize(picture_.size());
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  // A press that wanders off the box before its release is no click.
  const bool click = pressed_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) emit clicked();
}

}  // namespace velmora::ui
