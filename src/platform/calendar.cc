/*
 * Decides whether date and time parts name a real moment: the leap-year rule feeds the month
 * lengths, which bound the day.
 */
#include "platform/calendar.h"

namespace tervolin {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Guards the table index; the 0 also makes IsRealMoment refuse the month, as no day lies between
  // 1 and 0.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsRealMoment(int year, int month, int day, int hour, int minute, int second) {
  return day >= 1 && day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
         minute <= 59 && second >= 0 && second <= 59;
}

}  // namespace tervolin
