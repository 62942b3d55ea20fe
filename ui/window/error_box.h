// How an error that ends a handler reaches the user.
#pragma once

#include <QString>

class QWidget;

namespace velmora::ui {

// A modal error box with the application title as caption and `text`, a full
// stop appended when it has none; its button reads `ok` (Qt's own "OK" stays
// Latin in its Russian translation).
void showError(QWidget* parent, const QString& text, const QString& ok);

}  // namespace velmora::ui
