// Tagging: the plunger strikes the bottom (or the top) of the pump. The
// pump card shows the plunger standing at the end of its stroke while the
// rods above it go on: they compress (or stretch) by the spike's load
// times their stretch per newton, and that is the travel the tag cuts off
// the plunger's free stroke, the spacing change that clears it (plus a
// margin). Where the rod string is not known, the gross stroke the cards
// lost since the tag began says the same.
#include <algorithm>
#include <cmath>

#include "advice/rules.h"

namespace tervolin::advice {

std::optional<double> StrikeLoad(const std::vector<PumpCardPoint>& p, bool bottom) {
  if (p.size() < 8) return std::nullopt;
  size_t lo = 0, hi = 0;
  for (size_t k = 0; k < p.size(); ++k) {
    if (p[k].position_m < p[lo].position_m) lo = k;
    if (p[k].position_m > p[hi].position_m) hi = k;
  }
  const double base = p[lo].position_m;
  const double gross = p[hi].position_m - base;
  if (!(gross > 0)) return std::nullopt;
  // The level of the stroke that ends at the strike, from its middle: the
  // downstroke (top to bottom) for the bottom, the upstroke for the top.
  std::vector<double> mid;
  for (size_t k = bottom ? hi : lo;; k = (k + 1) % p.size()) {
    const double x = (p[k].position_m - base) / gross;
    if (x > 0.3 && x < 0.7) mid.push_back(p[k].load_n);
    if (k == (bottom ? lo : hi)) break;
  }
  if (mid.empty()) return std::nullopt;
  std::nth_element(mid.begin(), mid.begin() + static_cast<long>(mid.size() / 2), mid.end());
  const double level = mid[mid.size() / 2];
  double extreme = level;
  for (const PumpCardPoint& q : p) {
    const double x = (q.position_m - base) / gross;
    if (bottom && x < 0.2) extreme = std::min(extreme, q.load_n);
    if (!bottom && x > 0.8) extreme = std::max(extreme, q.load_n);
  }
  return std::abs(extreme - level);
}

std::optional<Advice> TaggingAdvice(const WellHistory& h) {
  const PumpCondition c = h.status.leading;
  if (c != PumpCondition::kHittingDown && c != PumpCondition::kHittingUp) return std::nullopt;
  const bool bottom = c == PumpCondition::kHittingDown;
  Advice a;
  a.kind = AdviceKind::kTagging;
  a.urgency = AdviceUrgency::kThisWeek;
  a.condition = c;
  a.since_s = h.status.since_s;
  a.reason = std::string(bottom ? "hitting down" : "hitting up") + " on " +
             std::to_string(h.status.leading_count) + " of " +
             std::to_string(h.status.window_cards) + " cards";
  a.reason += SinceText(h);
  const char* way = bottom ? "raise the plunger" : "lower the plunger";
  const double margin = h.options->spacing_margin_m;
  std::vector<double> spikes, strokes;
  for (const AdviceCard* card : CardsOf(h, c)) {
    if (std::optional<double> s = StrikeLoad(card->pump, bottom)) spikes.push_back(*s);
    strokes.push_back(card->gross_stroke_m);
  }
  std::optional<double> strike;
  if (!spikes.empty() && h.well->rod_stretch_m_per_n > 0) {
    const double load = Median(spikes), k = h.well->rod_stretch_m_per_n;
    strike = load * k;
    AddFigure(a, "strike_load_n", load, "N", AdviceBasis::kMeasured);
    AddFigure(a, "rod_stretch_m_per_n", k, "m/N",
              h.well->rods_assumed ? AdviceBasis::kAssumed : AdviceBasis::kSetting);
    AddFigure(a, "strike_travel_m", *strike, "m",
              h.well->rods_assumed ? AdviceBasis::kAssumed : AdviceBasis::kMeasured);
    a.reason += "; the spike passes the stroke's load by " + Fixed(load / 1000, 1) +
                " kN (median of " + std::to_string(spikes.size()) +
                " pump cards) while the plunger stands at the " + (bottom ? "bottom" : "top") +
                ": the rods " + (bottom ? "compress" : "stretch") + " by load x L/(EA) = " +
                Fixed(load / 1000, 1) + " kN x " + Fixed(k * 1e6, 2) + " mm/kN = " +
                Fixed(*strike, 2) + " m, the travel the tag cuts";
  } else if (a.since_s != 0) {
    std::vector<double> before;
    for (const AdviceCard* card : h.cards) {
      if (card->time_s >= a.since_s) break;
      if (card->analysed && card->condition == PumpCondition::kFull && Confident(*card, *h.options)) {
        before.push_back(card->gross_stroke_m);
      }
    }
    if (!before.empty() && !strokes.empty() && Median(before) > Median(strokes)) {
      const double was = Median(before), now = Median(strokes);
      strike = was - now;
      AddFigure(a, "gross_stroke_before_m", was, "m", AdviceBasis::kMeasured);
      AddFigure(a, "gross_stroke_m", now, "m", AdviceBasis::kMeasured);
      AddFigure(a, "strike_travel_m", *strike, "m", AdviceBasis::kMeasured);
      a.reason += "; the plunger's stroke fell from " + Fixed(was, 2) + " m before to " +
                  Fixed(now, 2) + " m: the tag cuts " + Fixed(*strike, 2) + " m";
    }
  }
  if (!strike) {
    a.action = std::string("respace the pump: ") + way +
               " (neither the rod string nor a stroke before the tag sizes the change)";
    return a;
  }
  AddFigure(a, "spacing_margin_m", margin, "m", AdviceBasis::kSetting);
  AddFigure(a, "spacing_change_m", *strike + margin, "m", AdviceBasis::kMeasured);
  a.action = std::string("respace the pump: ") + way + " " + Fixed(100 * (*strike + margin), 0) +
             " cm";
  a.reason += "; change = strike travel + margin = " + Fixed(*strike, 2) + " + " +
              Fixed(margin, 2) + " = " + Fixed(*strike + margin, 2) + " m";
  return a;
}

}  // namespace tervolin::advice
