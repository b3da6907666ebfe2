/*
 * Checks the calendar arithmetic on its edges: month lengths under the leap rule, and whether six
 * numbers form a moment that exists.
 */
#include <gtest/gtest.h>

#include "platform/calendar.h"

namespace tervolin {
namespace {

// A month outside 1 to 12 has 0 days, so no day number from 1 upwards can fit into it.
TEST(Calendar, DaysInMonthFollowsTheGregorianLeapRule) {
  struct Case {
    int year, month, days;
  } cases[] = {
      {2024, 2, 29}, {2026, 2, 28}, {2000, 2, 29},  // divisible by 400
      {1900, 2, 28}, {2100, 2, 28},                 // by 100 but not 400
      {2026, 1, 31}, {2026, 4, 30}, {2026, 12, 31},
      {2026, 0, 0},  {2026, 13, 0}, {2026, -1, 0},  // no such month
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
  }
}

// Hour 24 and second 60 are refused, so neither midnight written as 24:00:00 nor a leap second
// counts as real.
TEST(Calendar, RealMomentsAreRealDaysAndTimesOfDay) {
  struct Case {
    int y, mo, d, h, mi, s;
    bool real;
  } cases[] = {
      {2028, 2, 29, 23, 59, 59, true}, {2026, 2, 29, 0, 0, 0, false},
      {2026, 4, 31, 0, 0, 0, false},   {2026, 1, 0, 0, 0, 0, false},
      {2026, 1, 1, 24, 0, 0, false},   {2026, 1, 1, 0, 60, 0, false},
      {2026, 1, 1, 0, 0, 60, false},   {2026, 1, 1, -1, 0, 0, false},
      {2026, 13, 1, 0, 0, 0, false},   {2026, 1, 1, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRealMoment(c.y, c.mo, c.d, c.h, c.mi, c.s), c.real)
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
  }
}

}  // namespace
}  // namespace tervolin
