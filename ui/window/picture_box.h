// A box that shows one picture at the picture's own size.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace velmora::ui {

// Draws its picture unscaled from the box's top-left corner and cuts it off at
// the box's edges; whatever the picture leaves free shows the window behind.
// With auto-size on, the box takes the picture's size, keeping its top-left
// corner.
class PictureBox : public QWidget {
  Q_OBJECT
 public:
  PictureBox(const QString& picture, QWidget* parent);

  QSize naturalSize() const { return picture_.size(); }
  bool autoSize() const { return autoSize_; }
  void setAutoSize(bool on);

 signals:
  // A left button pressed and released on the box.
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPixmap picture_;
  bool autoSize_ = false;
  bool pressed_ = false;
};

}  // namespace velmora::ui
