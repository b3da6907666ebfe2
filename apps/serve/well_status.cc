// SummarizeWell on the library's SummarizeWellCondition, and the time
// helpers.
#include "serve/well_status.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <span>
#include <string_view>

#include "tervolin/well_condition.h"

namespace tervolin::serve {

std::optional<int64_t> SecondsOf(const std::string& padded_time) {
  // Read by hand: the wells page reads tens of thousands of times.
  const std::string& t = padded_time;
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
  // Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
  const int64_t y = v[0] - (v[1] <= 2 ? 1 : 0);
  const int64_t era = y / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (v[1] + (v[1] > 2 ? -3 : 9)) + 2) / 5 + v[2] - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = era * 146097 + doe - 719468;
  return days * 86400 + v[3] * 3600 + v[4] * 60 + v[5];
}

std::string AgeText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[48];
  if (seconds < 120) {
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(seconds));
  } else if (seconds < 2 * 3600) {
    std::snprintf(text, sizeof text, "%lld min", static_cast<long long>(seconds / 60));
  } else if (seconds < 2 * 86400) {
    std::snprintf(text, sizeof text, "%lld h", static_cast<long long>(seconds / 3600));
  } else {
    std::snprintf(text, sizeof text, "%lld d %lld h", static_cast<long long>(seconds / 86400),
                  static_cast<long long>(seconds % 86400 / 3600));
  }
  return text;
}

std::string TimeOf(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm out{};
  gmtime_r(&t, &out);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", out.tm_year + 1900,
                out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec);
  return text;
}

WellStatus SummarizeWell(const std::vector<StatusCard>& all, const std::string& now,
                         const StatusSettings& settings) {
  WellStatus out;
  if (all.empty()) {
    out.status = "no_cards";
    return out;
  }
  const size_t keep = static_cast<size_t>(std::max(settings.window_cards, 1));
  const std::span<const StatusCard> cards(all.data() + (all.size() > keep ? all.size() - keep : 0),
                                          std::min(all.size(), keep));
  // Cards without a pump card go in as calls of no condition, so that the
  // period and the silence still count them.
  std::vector<WellCardCondition> calls;
  calls.reserve(cards.size());
  for (const StatusCard& c : cards) {
    const std::optional<int64_t> t = SecondsOf(c.time);
    if (!t) continue;
    Result<PumpCondition> condition = PumpConditionFromName(c.condition);
    calls.push_back({*t, condition.ok() ? *condition : PumpCondition::kUnknown,
                     condition.ok() ? c.confidence.value_or(0) : 0.0});
  }
  WellConditionOptions options;
  options.now_s = SecondsOf(now).value_or(calls.empty() ? 0 : calls.back().time_s);
  options.window_s = settings.window_s;
  options.silence_s = settings.silence_s;
  options.min_confidence = settings.min_confidence;
  Result<WellConditionSummary> summary = SummarizeWellCondition(calls, options);
  if (!summary.ok() || calls.empty()) {
    out.status = "no_data";
    out.last_card_time = cards.back().time;
    out.status_since = out.last_card_time;
    return out;
  }
  const WellConditionSummary& s = *summary;
  out.window_cards = s.window_cards;
  out.last_card_time = TimeOf(s.last_card_s);
  out.last_card_age_s = std::max<int64_t>(0, s.last_card_age_s);
  if (s.usual_interval_s > 0) out.usual_interval_s = s.usual_interval_s;
  if (s.no_data) {
    out.status = "no_data";
    out.status_since = out.last_card_time;
    return out;
  }
  if (s.confident_cards == 0) {
    // No confident call: unknown where the cards have pump cards, else
    // the words of the newest card ("not_analysed"), counted over the
    // period.
    if (PumpConditionFromName(cards.back().condition).ok()) {
      out.status = "unknown";
      return out;
    }
    out.status = cards.back().condition;
    const int64_t from = s.last_card_s - settings.window_s;
    for (const StatusCard& c : cards) {
      const std::optional<int64_t> t = SecondsOf(c.time);
      if (t && *t >= from && c.condition == out.status) {
        if (out.status_count++ == 0) out.status_since = c.time;
      }
    }
    return out;
  }
  out.status = std::string(PumpConditionName(s.leading));
  out.status_count = s.leading_count;
  if (s.since_s != 0) out.status_since = TimeOf(s.since_s);
  double sum = 0;
  int with = 0;
  const int64_t from = s.last_card_s - settings.window_s;
  for (const WellCardCondition& c : calls) {
    if (c.time_s >= from && c.condition == s.leading && c.confidence >= settings.min_confidence) {
      sum += c.confidence;
      ++with;
    }
  }
  if (with > 0) out.confidence = sum / with;
  return out;
}

}  // namespace tervolin::serve
