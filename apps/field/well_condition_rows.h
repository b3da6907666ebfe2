// A well's condition over its recent stored pump cards (table PumpCard),
// through the library's SummarizeWellCondition: the leading condition with
// its count, since when it has held, the last card's age, or no data.
#ifndef TERVOLIN_APPS_FIELD_WELL_CONDITION_ROWS_H_
#define TERVOLIN_APPS_FIELD_WELL_CONDITION_ROWS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "tervolin/database.h"
#include "tervolin/well_condition.h"

namespace tervolin::app {

// Most recent cards a summary reads per well.
constexpr int kRecentCards = 48;

// The summary of the well's newest kRecentCards pump cards as of now_s
// (seconds on the tables' clock, as SecondsOfTableTime gives); a well
// without pump cards gives a summary with no_data and no cards.
// until: only the cards up to that table time (a moment asked for with
// --at: the status then); empty: every card.
Result<WellConditionSummary> RecentWellCondition(Database& db, const std::string& well,
                                                 int64_t now_s, const std::string& until = "");

// Seconds of a table time "YYYY-MM-DD HH:MM:SS" counted as if UTC (the
// tables hold the field's local time; only differences matter).
std::optional<int64_t> SecondsOfTableTime(const std::string& time);
std::string TableTimeOf(int64_t seconds);
// The local clock's now on the same count.
int64_t TableNow();

// The moment statuses are told as of, one for `tervolin well`, `export`
// and the viewer: the time given (--at), else the field's newest card
// (none stamped more than a day after this host's clock counts, as the
// viewer has it), else the clock when the field has no card. A week
// imported from 2020 then has a status as of its own last card.
struct ReferenceMoment {
  int64_t now_s = 0;   // on the tables' clock (SecondsOfTableTime)
  std::string time;    // "YYYY-MM-DD HH:MM:SS"
  std::string source;  // "--at", "the field's newest card", "the clock"
};
// kInvalidArgument for an `at` ParseCardTime refuses; kDatabase when the
// newest card cannot be read.
Result<ReferenceMoment> ReferenceNow(Database& db, const std::optional<std::string>& at);

// "2 d 4 h", "35 min", "12 s": an age for people (a negative one is 0 s).
std::string AgeText(int64_t seconds);

// "gas_lock 26 of 48 cards since 2026-12-01 03:00:00, last card 35 min
// ago", "no data: last card 2 d 4 h ago", "no data: no pump cards"; a
// card after the clock is "last card 5 h ahead of the clock".
std::string ConditionText(const WellConditionSummary& s);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_WELL_CONDITION_ROWS_H_
