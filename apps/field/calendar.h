// The Gregorian calendar, for checking the dates users and requests give.
#ifndef TERVOLIN_APPS_FIELD_CALENDAR_H_
#define TERVOLIN_APPS_FIELD_CALENDAR_H_

namespace tervolin::app {

// Days of a month (1..12) of a year of the Gregorian calendar.
int DaysInMonth(int year, int month);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_CALENDAR_H_
