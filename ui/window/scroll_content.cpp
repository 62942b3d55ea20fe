#include "window/scroll_content.h"

#include <algorithm>

#include <QChildEvent>
#include <QEvent>
#include <QLabel>

namespace velmora::ui {

ScrollContent::ScrollContent(QWidget* parent) : QWidget(parent) {}

bool ScrollContent::event(QEvent* event) {
  // The scroll area makes its view our parent; the view's size is our least.
  if (event->type() == QEvent::ParentAboutToChange && parentWidget())
    parentWidget()->removeEventFilter(this);
  if (event->type() == QEvent::ParentChange && parentWidget()) {
    parentWidget()->installEventFilter(this);
    fit();
  }
  return QWidget::event(event);
}

void ScrollContent::childEvent(QChildEvent* event) {
  if (event->child()->isWidgetType()) {
    if (event->added()) event->child()->installEventFilter(this);
    fit();
  }
  QWidget::childEvent(event);
}

bool ScrollContent::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      fit();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

namespace {

// Where a control paints. Blanks at the end of a label's caption paint
// nothing: they widen the label but call for no scrolling (the title's
// trailing blanks would otherwise reach past the window in wider fonts).
QRect paintedPlace(const QWidget* child) {
  QRect place = child->geometry();
  if (const auto* label = qobject_cast<const QLabel*>(child)) {
    const QString caption = label->text();
    qsizetype end = caption.size();
    while (end > 0 && caption[end - 1] == u' ') --end;
    place.setWidth(place.width() - label->fontMetrics().horizontalAdvance(caption.mid(end)));
  }
  return place;
}

}  // namespace

void ScrollContent::fit() {
  QRect extent;
  for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isHidden()) extent |= paintedPlace(child);
  QSize need(std::max(extent.right() + 1, 0), std::max(extent.bottom() + 1, 0));
  if (parentWidget()) need = need.expandedTo(parentWidget()->size());
  if (need != size()) resize(need);
}

}  // namespace velmora::ui
