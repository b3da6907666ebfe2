// DaysInMonth.
#include "field/calendar.h"

namespace tervolin::app {

// Indexes a table of common-year lengths, so month must already be 1..12; 1900 has 28 February
// days, 2000 has 29.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace tervolin::app
