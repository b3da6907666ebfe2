// The period's figures and the words of the advice.
#include "advice/card_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tervolin::advice {

// Works out the statistics the rules share, picks cards out of a WellHistory and formats numbers,
// times and spans for the advice text. The card helpers read the history's period or its full list
// and expect both to be filled, in time order, with the options pointer set. Confident is the
// common test for whether a card's call counts, and SinceText builds on TimeText.
double Median(std::vector<double> values) { return Quantile(std::move(values), 0.5); }

// Interpolates between the two sorted neighbours of rank q x (n - 1). For 10, 20, 30, 40 and q =
// 0.25 the rank is 0.75, giving 10 + 10 x 0.75 = 17.5. q must lie in 0 to 1, or the index leaves
// the vector.
double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double at = q * static_cast<double>(values.size() - 1);
  const size_t lo = static_cast<size_t>(std::floor(at));
  // At q = 1 lo is already the last index, so hi is held there.
  const size_t hi = std::min(lo + 1, values.size() - 1);
  return values[lo] + (values[hi] - values[lo]) * (at - static_cast<double>(lo));
}

double Slope(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = std::min(x.size(), y.size());
  if (n < 3) return 0;
  double mx = 0, my = 0;
  for (size_t i = 0; i < n; ++i) mx += x[i], my += y[i];
  mx /= static_cast<double>(n), my /= static_cast<double>(n);
  double sxy = 0, sxx = 0;
  for (size_t i = 0; i < n; ++i) sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
  return sxx > 0 ? sxy / sxx : 0;
}

bool Confident(const AdviceCard& c, const AdviceOptions& o) {
  return c.condition != PumpCondition::kUnknown && c.confidence >= o.condition.min_confidence;
}

std::vector<const AdviceCard*> CardsOf(const WellHistory& h, PumpCondition condition) {
  std::vector<const AdviceCard*> out;
  for (const AdviceCard* c : h.period) {
    if (!c->analysed) continue;
    // Asking for unknown skips the confidence test as well as the condition.
    if (condition == PumpCondition::kUnknown ||
        (c->condition == condition && Confident(*c, *h.options))) {
      out.push_back(c);
    }
  }
  return out;
}

// Unlike CardsOf, this also counts cards that were not analysed.
int CountOf(const WellHistory& h, PumpCondition condition) {
  int n = 0;
  for (const AdviceCard* c : h.period) n += c->condition == condition && Confident(*c, *h.options);
  return n;
}

std::optional<Delivery> DeliveryBefore(const WellHistory& h, int64_t before_s) {
  std::vector<double> d;
  for (const AdviceCard* c : h.cards) {
    if (c->time_s >= before_s) break;
    if (c->analysed && c->condition == PumpCondition::kFull && Confident(*c, *h.options)) {
      d.push_back(c->displacement_m3_per_day);
    }
  }
  if (d.empty()) return std::nullopt;
  return Delivery{Median(d), static_cast<int>(d.size())};
}

std::string Fixed(double value, int decimals) {
  if (!std::isfinite(value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string out = text;
  // A small negative value can round to minus zero: -0.04 with one decimal prints as -0.0 and
  // becomes 0.0.
  if (out == "-0" || out == "-0.0" || out == "-0.00") out.erase(0, 1);
  return out;
}

std::string Percent(double share) { return Fixed(100 * share, 0) + " %"; }

std::string TimeText(int64_t seconds) {
  // Days from 1970 to a civil date (proleptic Gregorian).
  int64_t days = seconds / 86400, rest = seconds % 86400;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 s becomes day -1 with
  // 86399 s left, 23:59 on 1969-12-31.
  if (rest < 0) rest += 86400, --days;
  // Years are counted from 1 March here, which puts the leap day last. Day 0 gives yoe 369, doy
  // 306 and mp 10, hence day 1, month 1, and year 369 + 1600 + 1 = 1970.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  char text[128];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d),
                static_cast<long long>(rest / 3600), static_cast<long long>(rest % 3600 / 60));
  return text;
}

std::string DurationText(int64_t s) {
  if (s < 0) s = 0;
  if (s >= 86400) return std::to_string(s / 86400) + " d " + std::to_string(s % 86400 / 3600) + " h";
  if (s >= 3600) return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
  if (s >= 60) return std::to_string(s / 60) + " min";
  return std::to_string(s) + " s";
}

std::string SinceText(const WellHistory& h) {
  const int64_t since = h.status.since_s;
  if (since == 0) return "";
  // A run that starts on the period's first card may have begun earlier, hence the wording.
  if (!h.period.empty() && since == h.period.front()->time_s) {
    return " since at least " + TimeText(since) + " (the whole period)";
  }
  return " since " + TimeText(since);
}

void AddFigure(Advice& a, std::string name, double value, std::string unit, AdviceBasis basis) {
  a.figures.push_back({std::move(name), value, std::move(unit), basis});
}

}  // namespace tervolin::advice
