// RecentWellCondition and its words.
#include "field/well_condition_rows.h"

#include "tervolin/card_rules.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace tervolin::app {
// Puts a well's recent pump condition into words, on a count of seconds that treats the tables'
// local times as if they were UTC. ReferenceNow settles the moment, RecentWellCondition turns the
// newest PumpCard rows into input for SummarizeWellCondition, and ConditionText words the summary.
// SecondsOfTableTime and TableTimeOf convert between text and count, and TableNow puts the host's
// local clock on the same count, so that ages come out as plain differences.
std::string AgeText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[48];
  const long long s = seconds;
  // Each unit holds until two of the next are reached: 119 reads "119 s" and 120 reads "2 min".
  if (s < 120) {
    std::snprintf(text, sizeof text, "%lld s", s);
  } else if (s < 2 * 3600) {
    std::snprintf(text, sizeof text, "%lld min", s / 60);
  } else if (s < 2 * 86400) {
    std::snprintf(text, sizeof text, "%lld h", s / 3600);
  } else {
    // 187200 s is 2 whole days with 14400 s left over, so "2 d 4 h".
    std::snprintf(text, sizeof text, "%lld d %lld h", s / 86400, s % 86400 / 3600);
  }
  return text;
}

std::optional<int64_t> SecondsOfTableTime(const std::string& t) {
  // The length is tested first, which keeps every index used below within the string.
  if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' ||
      t[16] != ':') {
    return std::nullopt;
  }
  int64_t v[6] = {};
  const int at[6] = {0, 5, 8, 11, 14, 17}, width[6] = {4, 2, 2, 2, 2, 2};
  for (int k = 0; k < 6; ++k) {
    for (int i = at[k]; i < at[k] + width[k]; ++i) {
      if (t[i] < '0' || t[i] > '9') return std::nullopt;
      v[k] = v[k] * 10 + (t[i] - '0');
    }
  }
  if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 || v[5] > 60) {
    return std::nullopt;
  }
  // Days from 1970-01-01 of a Gregorian date (days_from_civil).
  const int64_t y = v[0] - (v[1] <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The year is counted from March, so the leap day falls at its end and needs no case of its own:
  // March 1 gives 0 and January 1 gives 306.
  const int64_t doy = (153 * (v[1] + (v[1] > 2 ? -3 : 9)) + 2) / 5 + v[2] - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 Gregorian years have 146097 days, and 719468 moves day 0 to 1970-01-01: that date has era
  // 4 and doe 135080, and 584388 + 135080 - 719468 is 0.
  return (era * 146097 + doe - 719468) * 86400 + v[3] * 3600 + v[4] * 60 + v[5];
}

std::string TableTimeOf(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm out{};
  // UTC on purpose: the count already holds local time, and localtime_r would apply the zone
  // offset a second time.
  gmtime_r(&t, &out);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", out.tm_year + 1900,
                out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec);
  return text;
}

int64_t TableNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  // Reading the local time back as a table time puts it on the tables' count: at UTC+8 the result
  // is 28800 more than t.
  return SecondsOfTableTime(text).value_or(static_cast<int64_t>(t));
}

Result<ReferenceMoment> ReferenceNow(Database& db, const std::optional<std::string>& at) {
  ReferenceMoment m;
  if (at) {
    // A bare date stands for the end of its day, so that day's own cards are included.
    Result<std::string> time = ParseCardTime(*at, TimeForm::kToEnd);
    if (!time.ok()) return Status::InvalidArgument("--at: " + time.status().message());
    m.time = *time;
    m.source = "--at";
  } else {
    const std::string horizon = TableTimeOf(TableNow() + 86400);
    Result<std::string> newest = db.NewestCardTime(horizon);
    if (!newest.ok()) return newest.status();
    if (!newest->empty()) {
      m.time = *newest;
      m.source = "the field's newest card";
    } else {
      m.time = TableTimeOf(TableNow());
      m.source = "the clock";
    }
  }
  // All three sources pass through here, so a stored newest time in another form is refused and
  // now_s always agrees with time.
  const std::optional<int64_t> s = SecondsOfTableTime(m.time);
  if (!s) return Status::InvalidArgument("the time " + m.time + " is not a table time");
  m.now_s = *s;
  return m;
}

Result<WellConditionSummary> RecentWellCondition(Database& db, const std::string& well,
                                                 int64_t now_s, const std::string& until) {
  // RQ is compared and sorted as text, which gives time order because the padded form runs from
  // year down to second. Newest first is what makes LIMIT keep the recent cards.
  Result<QueryResult> rows =
      until.empty()
          ? db.Query("SELECT RQ, Condition, Confidence, Fillage FROM PumpCard WHERE ID = ? "
                     "ORDER BY RQ DESC LIMIT " +
                         std::to_string(kRecentCards),
                     {well})
          : db.Query("SELECT RQ, Condition, Confidence, Fillage FROM PumpCard WHERE ID = ? AND "
                     "RQ <= ? ORDER BY RQ DESC LIMIT " +
                         std::to_string(kRecentCards),
                     {well, until});
  if (!rows.ok()) return rows.status();
  std::vector<WellCardCondition> cards;
  for (const auto& r : rows->rows) {
    const std::optional<int64_t> t = r[0] ? SecondsOfTableTime(*r[0]) : std::nullopt;
    if (!t) continue;
    const Result<PumpCondition> c =
        r[1] ? PumpConditionFromName(*r[1]) : Result<PumpCondition>(Status::NotFound(""));
    // A NULL or unrecognised condition keeps its card, as kUnknown with confidence 0. A missing
    // fillage becomes -1, since 0 is a fillage a card can have.
    cards.push_back({*t, c.ok() ? *c : PumpCondition::kUnknown,
                     c.ok() && r[2] ? std::strtod(r[2]->c_str(), nullptr) : 0.0,
                     r.size() > 3 && r[3] ? std::strtod(r[3]->c_str(), nullptr) : -1.0});
  }
  WellConditionOptions options;
  options.now_s = now_s;
  return SummarizeWellCondition(cards, options);
}

std::string ConditionText(const WellConditionSummary& s) {
  if (s.last_card_s == 0 && s.window_cards == 0) return "no data: no pump cards";
  // A card stamped after this computer's clock (a terminal's clock ahead)
  // says so rather than "0 s ago".
  const std::string age = s.last_card_age_s >= 0
                              ? "last card " + AgeText(s.last_card_age_s) + " ago"
                              : "last card " + AgeText(-s.last_card_age_s) + " ahead of the clock";
  if (s.no_data) return "no data: " + age;
  // With no confident card there is no leading condition to name, so only the number of cards and
  // the age are told.
  if (s.confident_cards == 0) {
    return "unknown (" + std::to_string(s.window_cards) + " cards, none confident), " + age;
  }
  std::string text;
  if (s.incomplete_fill_leads) {
    // The family, its members, and since when it has held.
    text = "incomplete fill " + std::to_string(s.incomplete_fill_count) + " of " +
           std::to_string(s.window_cards) + " cards: fluid_pound " +
           std::to_string(s.fluid_pound_count) + ", gas_interference " +
           std::to_string(s.gas_interference_count);
  } else {
    text = std::string(PumpConditionName(s.leading)) + " " + std::to_string(s.leading_count) +
           " of " + std::to_string(s.window_cards) + " cards";
  }
  if (s.since_s != 0) text += " since " + TableTimeOf(s.since_s);
  // A negative fillage means there is none, and the range is told only when both ends are known.
  if (s.fillage_start >= 0 && s.fillage_end >= 0) {
    char fill[64];
    std::snprintf(fill, sizeof fill, ", fillage %.2f to %.2f", s.fillage_start, s.fillage_end);
    text += fill;
  }
  if (s.flip_flopping) {
    text += ", flip-flopping (" + std::to_string(s.changes) + " changes)";
  }
  return text + ", " + age;
}

}  // namespace tervolin::app
