// SummarizeWell and the time helpers.
#include "serve/well_status.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

#include "serve/attention.h"

namespace tervolin::serve {

std::optional<int64_t> SecondsOf(const std::string& padded_time) {
  std::tm t{};
  if (std::sscanf(padded_time.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                  &t.tm_hour, &t.tm_min, &t.tm_sec) != 6) {
    return std::nullopt;
  }
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return static_cast<int64_t>(timegm(&t));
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
  const auto first = all.size() > keep ? all.end() - static_cast<std::ptrdiff_t>(keep) : all.begin();
  const std::vector<StatusCard> window(first, all.end());
  out.window_cards = static_cast<int>(window.size());
  out.last_card_time = window.back().time;
  const std::optional<int64_t> last = SecondsOf(out.last_card_time), at = SecondsOf(now);
  if (last && at) out.last_card_age_s = std::max<int64_t>(0, *at - *last);

  // The usual interval: the median gap, so that one outage does not make
  // itself the norm.
  std::vector<int64_t> gaps;
  for (size_t i = 1; i < window.size(); ++i) {
    const auto a = SecondsOf(window[i - 1].time), b = SecondsOf(window[i].time);
    if (a && b && *b > *a) gaps.push_back(*b - *a);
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

  std::map<std::string, int> counts;
  for (const StatusCard& c : window) ++counts[c.condition];
  int best_severity = -1;
  for (const auto& [name, count] : counts) {
    const int severity = ConditionNamed(name).severity;
    if (count > out.status_count || (count == out.status_count && severity > best_severity)) {
      out.status = name;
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
