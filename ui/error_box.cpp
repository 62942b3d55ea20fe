/*
 * Shows a modal critical message box, titled with the application's display name, adding a full
 * stop to text that lacks one.
 */
#include "ui/error_box.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace velmora::ui {

void showError(QWidget* parent, const QString& text) {
  QString message = text;
  if (!message.endsWith(u'.')) message += u'.';
  QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), message,
                  QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace velmora::ui
