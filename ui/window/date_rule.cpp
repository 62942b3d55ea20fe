#include "window/date_rule.h"

#include "engine/integer_reading.h"

namespace velmora::ui {

bool datedPictureDue(const QString& dateText) {
  // Fixed character positions, whatever the layout puts there: no date is parsed.
  const QString monthPair = dateText.mid(3, 2);
  const QString yearPair = dateText.mid(8, 2);
  if (yearPair == u"10" && engine::readInteger(monthPair.toStdString()) > 6) return true;
  return yearPair == u"11";
}

}  // namespace velmora::ui
