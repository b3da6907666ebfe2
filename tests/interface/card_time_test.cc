// CheckTestTime and IsAheadOfClock: only real calendar moments pass, and a
// moment more than a day after the clock is told apart.
#include "tervolin/card_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace tervolin {
namespace {

TEST(CardTimeTest, OnlyRealCalendarMomentsPass) {
  struct Row {
    TestTime t;
    const char* expected;  // in the message; empty: passes
  };
  const Row rows[] = {
      {{2026, 2, 28, 23, 59, 59}, ""},
      {{2024, 2, 29, 12, 0, 0}, ""},  // leap year
      {{2000, 2, 29, 0, 0, 0}, ""},   // divisible by 400
      {{2099, 12, 31, 0, 0, 0}, ""},
      {{2026, 2, 31, 8, 0, 0}, "2026-02-31 is not a day: February 2026 has 28 days"},
      {{2026, 2, 29, 8, 0, 0}, "February 2026 has 28 days"},
      {{2026, 4, 31, 8, 0, 0}, "April 2026 has 30 days"},
      {{2026, 0, 0, 8, 0, 0}, "2026-00-00 is not a day: there is no month 0"},
      {{2026, 13, 1, 8, 0, 0}, "no month 13"},
      {{2026, 1, 0, 8, 0, 0}, "no day 0"},
      {{2026, 1, 1, 24, 0, 0}, "2026-01-01 24:00:00 is not a time of day"},
      {{2026, 1, 1, 23, 60, 0}, "not a time of day"},
      {{2026, 1, 1, 23, 0, 60}, "not a time of day"},
  };
  for (const Row& r : rows) {
    const Status s = CheckTestTime(r.t);
    const std::string what = std::to_string(r.t.year) + "-" + std::to_string(r.t.month) + "-" +
                             std::to_string(r.t.day);
    if (*r.expected == 0) {
      EXPECT_TRUE(s.ok()) << what << ": " << s.message();
    } else {
      EXPECT_NE(s.message().find(r.expected), std::string::npos) << what << ": " << s.message();
    }
  }
}

TEST(CardTimeTest, APacketsTimeIsTwoThousandAndItsYear) {
  GTDATA p{};
  p.Year = 26, p.Month = 2, p.Day = 31, p.Hour = 7, p.Minute = 8, p.Second = 9;
  const TestTime t = TestTimeOf(p);
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.day, 31);
  EXPECT_EQ(t.second, 9);
  EXPECT_FALSE(CheckTestTime(t).ok());
}

// The text the card tables key rows by, from a packet as the legacy
// exports store it: a year byte above 99 has always followed the "20" whole.
TEST(CardTimeTest, PaddedTextOfAPacketsTime) {
  struct Row {
    uint8_t year, month, day, hour, minute, second;
    const char* text;
    bool in_range;
  };
  const Row rows[] = {
      {6, 3, 5, 8, 7, 9, "2006-03-05 08:07:09", true},
      {99, 12, 31, 23, 59, 59, "2099-12-31 23:59:59", true},
      {0, 0, 0, 0, 0, 0, "2000-00-00 00:00:00", true},  // no lower bound
      {150, 1, 2, 3, 4, 5, "20150-01-02 03:04:05", false},
      {26, 13, 1, 0, 0, 0, "2026-13-01 00:00:00", false},
      {26, 1, 1, 0, 60, 0, "2026-01-01 00:60:00", false},
      {26, 1, 200, 0, 0, 0, "2026-01-200 00:00:00", false},
  };
  for (const Row& r : rows) {
    GTDATA p{};
    p.Year = r.year, p.Month = r.month, p.Day = r.day;
    p.Hour = r.hour, p.Minute = r.minute, p.Second = r.second;
    EXPECT_EQ(PaddedTimeText(p), r.text);
    EXPECT_EQ(TimeInRange(p), r.in_range) << r.text;
    if (r.year <= 99) {
      EXPECT_EQ(PaddedTimeText(TestTimeOf(p)), r.text);
    }
  }
}

TEST(CardTimeTest, MoreThanADayAfterTheClockIsAhead) {
  setenv("TZ", "CST-8", 1);  // the host's clock is local time: UTC+8, no zone file needed
  tzset();
  const std::time_t now = 1797580800;  // 2026-12-18 08:00:00 UTC, 16:00 there
  struct Row {
    TestTime t;
    bool ahead;
  };
  const Row rows[] = {
      {{2026, 12, 18, 16, 0, 0}, false},
      {{2026, 12, 19, 16, 0, 0}, false},  // a day: a terminal's clock may run ahead
      {{2026, 12, 19, 16, 0, 1}, true},
      {{2099, 12, 31, 0, 0, 0}, true},
      {{2006, 3, 9, 0, 0, 0}, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(IsAheadOfClock(r.t, now), r.ahead)
        << r.t.year << "-" << r.t.month << "-" << r.t.day << " " << r.t.hour << ":" << r.t.minute
        << ":" << r.t.second;
  }
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace tervolin
