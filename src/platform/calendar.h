// The one calendar rule the card times are checked by: the proleptic
// Gregorian calendar's days of a month, and whether parts are a real
// moment. Callers set their own year range.
#ifndef TERVOLIN_PLATFORM_CALENDAR_H_
#define TERVOLIN_PLATFORM_CALENDAR_H_

namespace tervolin {

bool IsLeapYear(int year);

// 28..31; 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// A real day of a real month and a time of day 00:00:00..23:59:59 (no leap
// second); the year is not checked.
bool IsRealMoment(int year, int month, int day, int hour, int minute, int second);

}  // namespace tervolin

#endif  // TERVOLIN_PLATFORM_CALENDAR_H_
