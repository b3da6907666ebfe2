// Quoting, time checks and the conditions of card statements.
#include "field/statements.h"

#include <cstdio>

namespace tervolin::app {

// Turns what the user typed into the WHERE text of a card statement. FigureConditions quotes the
// well name and passes both times through ParseUserTime, which reads its fields with ReadNumber
// and checks the day with DaysInMonth. Everything except the extra condition is checked or quoted
// on the way, and the first failure ends the work with its Status.
bool ReadNumber(std::string_view s, size_t at, size_t digits, int* out) {
  if (at + digits > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + digits; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

// The month indexes the table directly, so callers must have checked it for 1..12.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// NUL is refused before anything is built; the loop then doubles quotes, giving 'A''1' for A'1.
Result<std::string> QuoteLiteral(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    return Status::InvalidArgument("a text holds a NUL character");
  }
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

Result<std::string> ParseUserTime(std::string_view text, bool end_of_day) {
  const std::string shown(text.substr(0, 40));
  const Status bad =
      Status::InvalidArgument("the time '" + shown + "' is not YYYY-MM-DD or YYYY-MM-DD HH:MM:SS");
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The order matters: the length test stands before text[4] and text[7] are read, and the ||
  // stops at the first mismatch.
  if (!ReadNumber(text, 0, 4, &year) || text.size() < 10 || text[4] != '-' ||
      !ReadNumber(text, 5, 2, &month) || text[7] != '-' || !ReadNumber(text, 8, 2, &day)) {
    return bad;
  }
  if (text.size() == 10) {
    if (end_of_day) hour = 23, minute = 59, second = 59;
  } else {
    // The text has at least 11 characters here, so text[10] exists; the test for 16 likewise
    // precedes text[13].
    if ((text[10] != ' ' && text[10] != 'T') || !ReadNumber(text, 11, 2, &hour) ||
        text.size() < 16 || text[13] != ':' || !ReadNumber(text, 14, 2, &minute)) {
      return bad;
    }
    if (text.size() == 16) {
      // A time without seconds covers its whole minute as an end: "2026-12-01 08:00" becomes
      // 08:00:59.
      if (end_of_day) second = 59;
    } else if (text.size() != 19 || text[16] != ':' || !ReadNumber(text, 17, 2, &second)) {
      return bad;
    }
  }
  if (year < 2000 || year > 2099) {
    return Status::InvalidArgument("the time '" + shown +
                                   "' lies outside 2000..2099, which cards cannot hold");
  }
  // The month is tested before DaysInMonth uses it as an index. 2026-02-29 fails here, as 2026 is
  // no leap year and February ends at 28.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return Status::InvalidArgument("the time '" + shown + "' is not a real moment");
  }
  char out[64];  // room for any int, though each field is checked to two or four digits
  // Zero padding gives every moment the same width, so comparing texts compares times, in SQL as
  // well as below.
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return std::string(out);
}

Result<std::string> FigureConditions(const CardFilter& filter, std::string_view extra) {
  std::string where;
  auto add = [&where](const std::string& condition) {
    where += where.empty() ? " WHERE " : " AND ";
    where += condition;
  };
  if (filter.well) {
    Result<std::string> name = QuoteLiteral(*filter.well);
    if (!name.ok()) return name.status();
    add("ID = " + *name);
  }
  std::string from_text;
  if (filter.from) {
    Result<std::string> from = ParseUserTime(*filter.from, false);
    if (!from.ok()) return from.status();
    from_text = *from;
    // The result is used without a check because a parsed time consists of digits, '-', ':' and a
    // blank, and QuoteLiteral fails only on NUL.
    add("RQ >= " + *QuoteLiteral(*from));
  }
  if (filter.to) {
    Result<std::string> to = ParseUserTime(*filter.to, true);
    if (!to.ok()) return to.status();
    // The same bare date at both ends passes, since it spans 00:00:00 to 23:59:59.
    if (!from_text.empty() && *to < from_text) {
      return Status::InvalidArgument("--from " + *filter.from + " lies after --to " + *filter.to);
    }
    add("RQ <= " + *QuoteLiteral(*to));
  }
  // Added unquoted, so the caller answers for its content; an OR inside it needs its own
  // parentheses, as AND binds tighter.
  if (!extra.empty()) add(std::string(extra));
  return where;
}

}  // namespace tervolin::app
