/*
 * Shows a modal critical error box, captioned with the application's display name, with its text
 * ending in a full stop.
 */
#include "window/error_box.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace velmora::ui {

void showError(QWidget* parent, const QString& text, const QString& ok) {
  QString message = text;
  // An empty text gets a lone full stop.
  if (!message.endsWith(u'.')) message += u'.';
  QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), message,
                  QMessageBox::Ok, parent);
  box.button(QMessageBox::Ok)->setText(ok);
  box.exec();
}

}  // namespace velmora::ui
