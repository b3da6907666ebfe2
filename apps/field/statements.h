// Statements for ReadDataBase and ReadDataBaseF, which take a whole
// statement text: built from what the user typed, so every literal is
// quoted here and every time checked before it reaches a statement.
#ifndef TERVOLIN_APPS_FIELD_STATEMENTS_H_
#define TERVOLIN_APPS_FIELD_STATEMENTS_H_

#include <optional>
#include <string>
#include <string_view>

#include "tervolin/status.h"

namespace tervolin::app {

// The decimal number of exactly `digits` digits at s[at], into *out;
// false when s is too short or a character is not a digit.
bool ReadNumber(std::string_view s, size_t at, size_t digits, int* out);

// Days of a month (1..12) of a year of the Gregorian calendar.
int DaysInMonth(int year, int month);

// A SQL text literal of text: in single quotes, each quote doubled. Safe
// for SQLite and for PostgreSQL with standard_conforming_strings (on by
// default since 9.1): a backslash is an ordinary character in both. Text
// with a NUL byte is refused (it would end the statement early).
Result<std::string> QuoteLiteral(std::string_view text);

// A user's time: "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]" (a 'T' may stand
// for the blank), a real calendar moment in 2000..2099, as the padded
// text the card tables store ("2026-12-01 08:00:00"). A bare date is the
// start of that day, or its end (23:59:59) when end_of_day is set.
Result<std::string> ParseUserTime(std::string_view text, bool end_of_day);

// Which cards a command works on; empty parts select everything.
struct CardFilter {
  std::optional<std::string> well;  // UTF-8 well name
  std::optional<std::string> from;  // as the user typed it
  std::optional<std::string> to;
};

// "WHERE ..." conditions on table Figure (ID and RQ), joined with AND, to
// which extra (already safe) conditions are added. The statement is UTF-8;
// convert it to GBK for the export. Empty when nothing is selected.
Result<std::string> FigureConditions(const CardFilter& filter, std::string_view extra = {});

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_STATEMENTS_H_
