// A well's condition over its recent cards: the period's confident calls
// counted, the leading one (the incomplete-fill family as one), its
// unbroken run, the fillage's trend, flip-flopping and the well's silence.
#include "tervolin/well_condition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/guarded.h"

namespace tervolin {
namespace {

using C = PumpCondition;

// Most severe first: the order breaks ties between equal counts.
constexpr std::array<std::pair<C, int>, 10> kSeverity = {{
    {C::kRodPart, 4},
    {C::kGasLock, 4},
    {C::kTravellingValveLeak, 3},
    {C::kStandingValveLeak, 3},
    {C::kFluidPound, 2},
    {C::kHittingDown, 2},
    {C::kHittingUp, 2},
    {C::kGasInterference, 1},
    {C::kUnknown, 1},
    {C::kFull, 0},
}};

// The position in kSeverity serves as both tie-break order and index into the tally. A condition
// not in the table gives the table's size, one past the last entry.
size_t Rank(C c) {
  for (size_t i = 0; i < kSeverity.size(); ++i) {
    if (kSeverity[i].first == c) return i;
  }
  return kSeverity.size();
}

bool InFamily(C c) { return c == C::kFluidPound || c == C::kGasInterference; }

// A condition with the incomplete-fill family's members as one.
C Group(C c) { return InFamily(c) ? C::kFluidPound : c; }

double Median(std::vector<double> v) {
  const size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(mid), v.end());
  return v[mid];
}

Status CheckOptions(const WellConditionOptions& o) {
  if (o.window_s <= 0) return Status::InvalidArgument("window_s is not above 0");
  if (o.silence_s < 0) return Status::InvalidArgument("silence_s is negative");
  if (!std::isfinite(o.min_confidence)) {
    return Status::InvalidArgument("min_confidence is not a finite number");
  }
  return Status::Ok();
}

// a - b, saturating rather than overflowing on clocks far apart.
int64_t SaturatingMinus(int64_t a, int64_t b) {
  int64_t d;
  if (__builtin_sub_overflow(a, b, &d)) return a > b ? INT64_MAX : INT64_MIN;
  return d;
}

bool Confident(const WellCardCondition& c, const WellConditionOptions& o) {
  return c.condition != C::kUnknown && std::isfinite(c.confidence) &&
         c.confidence >= o.min_confidence;
}

// The newest card's age, the usual interval between the period's cards
// (their median gap) and whether the well has been silent longer than it.
void FillTiming(std::span<const WellCardCondition> period, int64_t newest,
                const WellConditionOptions& o, WellConditionSummary* out) {
  out->last_card_s = newest;
  out->last_card_age_s = SaturatingMinus(o.now_s, newest);
  if (period.size() > 1) {
    std::vector<int64_t> gaps;
    for (size_t k = 1; k < period.size(); ++k) {
      gaps.push_back(SaturatingMinus(period[k].time_s, period[k - 1].time_s));
    }
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
    out->usual_interval_s = gaps[gaps.size() / 2];
  }
  out->no_data = SaturatingMinus(out->last_card_age_s, o.silence_s) > out->usual_interval_s;
}

// The fillage's trend over the period: the median of its first third
// and of its last.
void FillFillageTrend(std::span<const WellCardCondition> period, WellConditionSummary* out) {
  std::vector<double> fills;
  for (const WellCardCondition& c : period) {
    if (std::isfinite(c.fillage) && c.fillage >= 0) fills.push_back(c.fillage);
  }
  if (fills.empty()) return;
  const size_t third = std::max<size_t>(1, fills.size() / 3);
  out->fillage_start =
      Median(std::vector<double>(fills.begin(), fills.begin() + static_cast<long>(third)));
  out->fillage_end =
      Median(std::vector<double>(fills.end() - static_cast<long>(third), fills.end()));
}

using Counts = std::array<int, kSeverity.size() + 1>;  // confident calls by Rank

// The leading condition from the counts of confident calls: the most
// called (the more severe on a tie), the incomplete-fill family as one
// against the rest. False when there is no confident call.
bool FillLeading(const Counts& counts, WellConditionSummary* out) {
  size_t best = kSeverity.size();
  for (size_t r = 0; r < kSeverity.size(); ++r) {
    if (counts[r] > 0 && (best == kSeverity.size() || counts[r] > counts[best])) best = r;
  }
  if (best == kSeverity.size()) return false;
  out->fluid_pound_count = counts[Rank(C::kFluidPound)];
  out->gas_interference_count = counts[Rank(C::kGasInterference)];
  out->incomplete_fill_count = out->fluid_pound_count + out->gas_interference_count;
  int outside = 0;  // the most calls of a condition outside the family
  for (size_t r = 0; r < kSeverity.size(); ++r) {
    if (!InFamily(kSeverity[r].first)) outside = std::max(outside, counts[r]);
  }
  out->incomplete_fill_leads = out->incomplete_fill_count > outside;
  if (out->incomplete_fill_leads) {
    const bool pound = out->fluid_pound_count >= out->gas_interference_count;
    out->leading = pound ? C::kFluidPound : C::kGasInterference;
    out->leading_count = pound ? out->fluid_pound_count : out->gas_interference_count;
  } else {
    out->leading = kSeverity[best].first;
    out->leading_count = counts[best];
  }
  return true;
}

// The run of the leading condition (or family) back from the newest
// confident call, the changes between successive confident calls, and
// whether the calls flip-flop.
void FillRun(std::span<const WellCardCondition> period, const WellConditionOptions& o,
             WellConditionSummary* out) {
  auto same = [&](C c) { return out->incomplete_fill_leads ? InFamily(c) : c == out->leading; };
  bool in_run = true;
  const WellCardCondition* before = nullptr;
  for (size_t k = period.size(); k-- > 0;) {
    if (!Confident(period[k], o)) continue;
    if (before != nullptr && Group(period[k].condition) != Group(before->condition)) ++out->changes;
    before = &period[k];
    if (!in_run) continue;
    if (!same(period[k].condition)) {
      in_run = false;
      continue;
    }
    out->since_s = period[k].time_s;
  }
  const int lead_calls =
      out->incomplete_fill_leads ? out->incomplete_fill_count : out->leading_count;
  out->flip_flopping = out->changes >= 3 && lead_calls < 0.8 * out->confident_cards;
}

}  // namespace

// A condition missing from the table gets 1, the same as kUnknown.
int PumpConditionSeverity(C condition) {
  const size_t r = Rank(condition);
  return r < kSeverity.size() ? kSeverity[r].second : 1;
}

Result<WellConditionSummary> SummarizeWellCondition(std::span<const WellCardCondition> cards,
                                                    const WellConditionOptions& o) try {
  if (Status s = CheckOptions(o); !s.ok()) return s;
  WellConditionSummary out;
  if (cards.empty()) return out;

  std::vector<WellCardCondition> sorted(cards.begin(), cards.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const WellCardCondition& a, const WellCardCondition& b) {
                     return a.time_s < b.time_s;
                   });
  const int64_t newest = sorted.back().time_s;
  // Cards of the last window before the newest (overflow-safe on any clock).
  const int64_t start = newest > INT64_MIN + o.window_s ? newest - o.window_s : INT64_MIN;
  const auto first = std::find_if(sorted.begin(), sorted.end(),
                                  [&](const WellCardCondition& c) { return c.time_s > start; });
  const std::span<const WellCardCondition> period(first, sorted.end());

  out.window_cards = static_cast<int>(period.size());
  FillTiming(period, newest, o, &out);
  Counts counts{};
  for (const WellCardCondition& c : period) {
    if (!Confident(c, o)) continue;
    ++out.confident_cards;
    ++counts[Rank(c.condition)];
  }
  FillFillageTrend(period, &out);
  if (!FillLeading(counts, &out)) return out;
  FillRun(period, o, &out);
  return out;
} catch (...) {
  return CaughtStatus("well's condition");
}

}  // namespace tervolin
