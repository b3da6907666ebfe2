// SummarizeWell and the time helpers.
#include "serve/well_status.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <span>
#include <string_view>

#include "serve/attention.h"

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

WellStatus SummarizeWell(const std::vector<StatusCard>& all, const std::string& now,
                         const StatusSettings& settings) {
  WellStatus out;
  if (all.empty()) {
    out.status = "no_cards";
    return out;
  }
  const size_t keep = static_cast<size_t>(std::max(settings.window_cards, 1));
  const size_t first = all.size() > keep ? all.size() - keep : 0;
  const std::span<const StatusCard> window(all.data() + first, all.size() - first);
  out.window_cards = static_cast<int>(window.size());
  out.last_card_time = window.back().time;
  const std::optional<int64_t> last = SecondsOf(out.last_card_time), at = SecondsOf(now);
  if (last && at) out.last_card_age_s = std::max<int64_t>(0, *at - *last);

  // The usual interval: the median gap, so that one outage does not make
  // itself the norm.
  std::vector<int64_t> gaps;
  std::optional<int64_t> before;
  for (const StatusCard& c : window) {
    const std::optional<int64_t> t = SecondsOf(c.time);
    if (before && t && *t > *before) gaps.push_back(*t - *before);
    before = t;
  }
  if (!gaps.empty()) {
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2),
                     gaps.end());
    out.usual_interval_s = gaps[gaps.size() / 2];
  } else {
    out.usual_interval_s = settings.default_interval_s;
  }
  if (out.last_card_age_s &&
      static_cast<double>(*out.last_card_age_s) >
          settings.silent_intervals * static_cast<double>(*out.usual_interval_s)) {
    out.status = "no_data";
    out.status_since = out.last_card_time;
    return out;
  }

  std::map<std::string_view, int> counts;
  for (const StatusCard& c : window) ++counts[c.condition];
  int best_severity = -1;
  for (const auto& [name, count] : counts) {
    const int severity = ConditionNamed(name).severity;
    if (count > out.status_count || (count == out.status_count && severity > best_severity)) {
      out.status = std::string(name);
      out.status_count = count;
      best_severity = severity;
    }
  }
  double sum = 0;
  int with = 0;
  for (const StatusCard& c : window) {
    if (c.condition != out.status) continue;
    if (out.status_since.empty()) out.status_since = c.time;
    if (c.confidence) sum += *c.confidence, ++with;
  }
  if (with > 0) out.confidence = sum / with;
  return out;
}

}  // namespace tervolin::serve
