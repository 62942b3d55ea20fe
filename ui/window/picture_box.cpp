#include "window/picture_box.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

namespace velmora::ui {

namespace {

// Assistive tools are told a picture box is a picture (a plain widget would
// be a "client" area), under the name the window gives it.
QAccessibleInterface* pictureAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String(PictureBox::staticMetaObject.className())) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
}

}  // namespace

PictureBox::PictureBox(const QString& picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {
  static const bool installed = [] {
    QAccessible::installFactory(pictureAccessible);
    return true;
  }();
  Q_UNUSED(installed);
}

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
