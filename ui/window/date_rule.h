// When the dated picture shows, and where the date it looks at comes from.
#pragma once

#include <functional>

#include <QDate>
#include <QLocale>
#include <QString>

namespace velmora::ui {

// True when the month pair (characters 4 and 5 of the date text) reads above 6
// by the integer reading and the year pair (characters 9 and 10) is "10", or
// whenever the year pair is "11". A character past the end of the text
// matches nothing, so a text shorter than 10 characters never qualifies.
bool datedPictureDue(const QString& dateText);

// Today's date and the user's short date format; tests put in their own.
struct DateSource {
  std::function<QDate()> today = [] { return QDate::currentDate(); };
  std::function<QString()> shortFormat = [] {
    return QLocale::system().dateFormat(QLocale::ShortFormat);
  };

  // Today written in the short date format.
  QString dateText() const { return QLocale::system().toString(today(), shortFormat()); }
};

}  // namespace velmora::ui
