// What a request carries, checked before it is used: percent-decoding of
// path segments and query values, well names, card times and periods.
// Everything here is a pure function of its input.
#ifndef TERVOLIN_APPS_SERVE_REQUEST_VALUES_H_
#define TERVOLIN_APPS_SERVE_REQUEST_VALUES_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tervolin/status.h"

namespace tervolin::serve {

// Longest well name accepted, in UTF-8 bytes (the tables hold far less).
constexpr size_t kMaxWellNameBytes = 120;
// Longest period a card list may span, and most cards one list returns.
constexpr int kMaxPeriodDays = 31;
constexpr size_t kMaxCardsPerList = 5000;
// Most wells the wells page lists.
constexpr size_t kMaxWells = 20000;

// Decodes %XX escapes (and '+' as a blank when plus_is_space, for query
// values). Fails on a broken escape and on a NUL byte.
Result<std::string> PercentDecode(std::string_view text, bool plus_is_space);

// Escapes everything but unreserved characters, for links.
std::string PercentEncode(std::string_view text);

// The path of a target split at '/', each segment percent-decoded; the
// query (after '?') is left out. "/wells/a%2Fb" gives {"wells", "a/b"}.
Result<std::vector<std::string>> SplitPath(std::string_view target);

// The query of a target ("a=1&b=x%20y"), values percent-decoded with
// '+' as a blank; a later key replaces an earlier one. Fails on a broken
// escape or a NUL byte.
Result<std::map<std::string, std::string>> ParseQuery(std::string_view target);

// A period of cards: the padded times of its ends, from <= to.
struct Period {
  std::string from, to;
};

// The period a request asks for with its from and to values (each may be
// missing or empty): a missing end lies kDefaultPeriodDays from the other;
// with neither, the period ends at `latest` (the well's newest card).
// Fails when a value is not a time, from lies after to, or the period is
// longer than kMaxPeriodDays.
constexpr int kDefaultPeriodDays = 7;
Result<Period> ResolvePeriod(const std::string& from, const std::string& to,
                             const std::string& latest);

// A well name from outside: 1..kMaxWellNameBytes bytes of valid UTF-8
// without control characters.
Status CheckWellName(std::string_view name);

// A card time "YYYY-MM-DD HH:MM:SS" (a 'T' may stand for the blank) of a
// real moment in 2000..2099, as the padded text the card tables store.
// A bare date "YYYY-MM-DD" is accepted when allow_date is set and reads
// as the start of the day, or its end (23:59:59) with end_of_day; so is a
// time to the minute "YYYY-MM-DD HH:MM" (its second 0, or 59).
Result<std::string> ParseCardTime(std::string_view text, bool allow_date = false,
                                  bool end_of_day = false);

// The time `days` days (may be negative) from a padded card time.
std::string AddDays(const std::string& padded_time, int days);

// The current UTC time in a strftime format.
std::string UtcNow(const char* format);

// A SQL text literal: in single quotes, each quote doubled. Safe for
// SQLite and for PostgreSQL with standard_conforming_strings (a backslash
// is an ordinary character in both). The text must hold no NUL byte
// (CheckWellName and ParseCardTime make sure).
std::string SqlLiteral(std::string_view text);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_REQUEST_VALUES_H_
