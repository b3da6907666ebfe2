// ParseUserTime.
#include "field/user_time.h"

#include <cstdio>

#include "field/calendar.h"
#include "field/digits.h"

namespace tervolin::app {

// Turns typed text into the one full form YYYY-MM-DD HH:MM:SS, or into an error that quotes at
// most its first 40 characters. The length picks the form, 10, 16 or 19 characters; then the
// ranges are checked and the fields are printed afresh, so a T between date and time comes out as
// a blank.
Result<std::string> ParseUserTime(std::string_view text, bool end_of_day) {
  const std::string shown(text.substr(0, 40));
  const Status bad =
      Status::InvalidArgument("the time '" + shown + "' is not YYYY-MM-DD or YYYY-MM-DD HH:MM:SS");
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The size test stands before text[4] and text[7] so that short input fails before it is
  // indexed.
  if (!ReadNumber(text, 0, 4, &year) || text.size() < 10 || text[4] != '-' ||
      !ReadNumber(text, 5, 2, &month) || text[7] != '-' || !ReadNumber(text, 8, 2, &day)) {
    return bad;
  }
  if (text.size() == 10) {
    if (end_of_day) hour = 23, minute = 59, second = 59;
  } else {
    if ((text[10] != ' ' && text[10] != 'T') || !ReadNumber(text, 11, 2, &hour) ||
        text.size() < 16 || text[13] != ':' || !ReadNumber(text, 14, 2, &minute)) {
      return bad;
    }
    if (text.size() == 16) {
      // With end_of_day, 2026-12-01 08:30 becomes 08:30:59, the last second of that minute.
      if (end_of_day) second = 59;
    } else if (text.size() != 19 || text[16] != ':' || !ReadNumber(text, 17, 2, &second)) {
      return bad;
    }
  }
  if (year < 2000 || year > 2099) {
    return Status::InvalidArgument("the time '" + shown +
                                   "' lies outside 2000..2099, which cards cannot hold");
  }
  // The month is checked before DaysInMonth is called with it.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return Status::InvalidArgument("the time '" + shown + "' is not a real moment");
  }
  char out[64];  // room for any int, though each field is checked to two or four digits
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return std::string(out);
}

}  // namespace tervolin::app
