// SummarizeWell on the library's SummarizeWellCondition, and the time
// helpers.
#include "serve/well_status.h"

#include <algorithm>
#include <map>
#include <span>
#include <string_view>

#include "field/well_condition_rows.h"
#include "tervolin/well_condition.h"

namespace tervolin::serve {

// The tables' clock, shared with the command's summaries.
std::optional<int64_t> SecondsOf(const std::string& padded_time) {
  // The result is empty when the text is no table time; SummarizeWell leaves such a card out and
  // puts a fallback in place of such a now.
  return app::SecondsOfTableTime(padded_time);
}

std::string AgeText(int64_t seconds) { return app::AgeText(seconds); }

std::string TimeOf(int64_t seconds) { return app::TableTimeOf(seconds); }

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
    // The count and the window it is of over the same cards, so that it
    // never reads "2/1".
    const int64_t from = s.last_card_s - settings.window_s;
    out.window_cards = 0;
    for (const StatusCard& c : cards) {
      const std::optional<int64_t> t = SecondsOf(c.time);
      if (!t || *t < from) continue;
      ++out.window_cards;
      if (c.condition == out.status && out.status_count++ == 0) out.status_since = c.time;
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
