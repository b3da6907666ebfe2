// Rule-based diagnosis of the pump's condition from the pump card's shape.
//
// Features (shares are of the gross stroke, loads of the fluid load):
// the fillage; how far the plunger travels while the downstroke load falls
// from 85 % to 50 % of the way between the two levels (short: the plunger
// hits liquid, fluid pound; long: gas is compressed); how late the
// upstroke picks the load up and how early it lets it go before the top
// (a leaking travelling valve); how early the downstroke takes load again
// before the bottom (a leaking standing valve); the levels against the
// fluid load the pump should carry (none: parted rods); load spikes at the
// stroke ends (the plunger strikes the pump); and the card's area against
// its bounding box.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "api.h"
#include "rod_string.h"
#include "strokes.h"
#include "tervolin/pump_card.h"

namespace tervolin::pump {
namespace {

using pump::CrossingPosition;

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// 0 at or below lo, 1 at or above hi, linear between.
double Ramp(double v, double lo, double hi) { return Clamp01((v - lo) / (hi - lo)); }

// Shoelace area of the closed card over its bounding box, in coordinates
// scaled to the box (so no product can overflow).
double AreaRatio(const std::vector<PumpCardPoint>& p, double x0, double dx, double y0, double dy) {
  double twice = 0;
  for (size_t k = 0; k < p.size(); ++k) {
    const PumpCardPoint& a = p[k];
    const PumpCardPoint& b = p[pump::NextPoint(k, p.size())];
    const double ax = (a.position_m - x0) / dx, ay = (a.load_n - y0) / dy;
    const double bx = (b.position_m - x0) / dx, by = (b.load_n - y0) / dy;
    twice += ax * by - bx * ay;
  }
  return std::fabs(twice) / 2;
}

PumpCardFeatures Measure(const std::vector<PumpCardPoint>& p, const pump::StrokeReading& s,
                         double expected) {
  PumpCardFeatures f;
  f.upstroke_load_n = s.upstroke_load_n;
  f.downstroke_load_n = s.downstroke_load_n;
  f.expected_fluid_load_n = expected;
  const double span = s.upstroke_load_n - s.downstroke_load_n;
  // Loads are compared with what the pump should carry, or with what it
  // does when the well's pressures are not known.
  const double ref = expected > 0 ? expected : std::max(span, 0.0);
  if (ref > 0) f.fluid_load_ratio = span / ref;
  double lo = p[0].load_n, hi = p[0].load_n, sum = 0;
  for (const PumpCardPoint& q : p) {
    lo = std::min(lo, q.load_n);
    hi = std::max(hi, q.load_n);
    sum += q.load_n;
  }
  if (ref > 0) f.mean_load_ratio = sum / static_cast<double>(p.size()) / ref;
  if (s.gross_m <= 0) return f;
  const double gross = s.gross_m;
  if (hi > lo) f.area_ratio = AreaRatio(p, p[s.bottom].position_m, gross, lo, hi - lo);
  if (span <= 0) return f;

  const double level85 = s.downstroke_load_n + 0.85 * span;
  const double level75 = s.downstroke_load_n + 0.75 * span;
  const double level50 = s.downstroke_load_n + 0.50 * span;
  const double level25 = s.downstroke_load_n + 0.25 * span;
  const double top = p[s.top].position_m, bottom = p[s.bottom].position_m;
  auto share = [&](double travel) { return Clamp01(travel / gross); };
  // Walking the downstroke (top to bottom) or the upstroke (bottom to
  // top), forward in time or back from its end.
  auto down = [&](double level, bool falling, bool back) {
    return back ? CrossingPosition(p, s.bottom, s.top, level, falling, true, 1).value_or(top)
                : CrossingPosition(p, s.top, s.bottom, level, falling, false, 1).value_or(bottom);
  };
  auto up = [&](double level, bool falling, bool back) {
    return back ? CrossingPosition(p, s.top, s.bottom, level, falling, true, 1).value_or(bottom)
                : CrossingPosition(p, s.bottom, s.top, level, falling, false, 1).value_or(top);
  };
  f.drop_travel = share(down(level75, true, false) - down(level25, true, false));
  f.drop_onset = share(down(level85, true, false) - down(level50, true, false));
  f.pickup_travel = share(up(level75, false, false) - bottom);
  f.early_release = share(top - up(level75, false, true));
  f.early_pickup = share(down(level25, true, true) - bottom);

  double near_bottom = s.downstroke_load_n, near_top = s.upstroke_load_n;
  for (const PumpCardPoint& q : p) {
    const double share = (q.position_m - bottom) / gross;
    if (share < 0.1) near_bottom = std::min(near_bottom, q.load_n);
    if (share > 0.9) near_top = std::max(near_top, q.load_n);
  }
  f.bottom_spike = std::max(0.0, s.downstroke_load_n - near_bottom) / ref;
  f.top_spike = std::max(0.0, near_top - s.upstroke_load_n) / ref;
  return f;
}

struct Verdict {
  PumpCondition condition;
  double score;
};

// Each rule's confidence in 0..1; the most confident above 0.5 wins.
Verdict Decide(const PumpCardFeatures& f, double fillage) {
  const double loaded = Ramp(f.fluid_load_ratio, 0.1, 0.25);  // fluid load reaches the plunger
  const double full = Ramp(fillage, 0.85, 0.93);
  // Gas eases the load off from the top; liquid stops it at once (the
  // series blurs any fall over a few % of the stroke).
  const double abrupt = 1 - Ramp(f.drop_onset, 0.04, 0.06);
  const double sv_leak = Ramp(f.early_pickup, 0.01, 0.018);
  const double tv_leak =
      std::max(Ramp(f.early_release, 0.015, 0.025), Ramp(f.pickup_travel, 0.03, 0.05));
  const double spike_down = Ramp(f.bottom_spike, 0.1, 0.16);
  const double spike_up = Ramp(f.top_spike, 0.1, 0.16);
  const double clean = (1 - sv_leak) * (1 - tv_leak) * (1 - spike_down) * (1 - spike_up);
  // In the order of precedence: the first of equal scores wins.
  const Verdict candidates[] = {
      {PumpCondition::kRodPart, 1 - loaded},
      // Gas compressed and expanded again without a valve opening: the
      // card closes on itself with almost no area.
      {PumpCondition::kGasLock, loaded * (1 - Ramp(f.area_ratio, 0.1, 0.2))},
      {PumpCondition::kHittingDown, loaded * spike_down},
      {PumpCondition::kHittingUp, loaded * spike_up},
      {PumpCondition::kFluidPound, loaded * (1 - full) * abrupt * (1 - sv_leak)},
      {PumpCondition::kGasInterference, loaded * (1 - full) * (1 - abrupt) * (1 - sv_leak)},
      {PumpCondition::kStandingValveLeak, loaded * sv_leak * (1 - tv_leak)},
      {PumpCondition::kTravellingValveLeak, loaded * tv_leak * (1 - sv_leak)},
      {PumpCondition::kFull, loaded * full * clean},
  };
  Verdict best{PumpCondition::kUnknown, 0};
  for (const Verdict& v : candidates) {
    if (v.score > best.score) best = v;
  }
  if (best.score < 0.5) return {PumpCondition::kUnknown, 0};
  return best;
}

}  // namespace

void DiagnosePumpCard(double expected_fluid_load_n, double strokes_per_minute,
                      double plunger_diameter_m, PumpCardResult* result) {
  result->condition = PumpCondition::kUnknown;
  result->confidence = 0;
  result->features = PumpCardFeatures();
  if (result->points.size() < static_cast<size_t>(kMinPumpCardPoints)) return;
  for (const PumpCardPoint& p : result->points) {
    if (!std::isfinite(p.position_m) || !std::isfinite(p.load_n)) return;  // nothing to read
  }
  const pump::StrokeReading s = pump::ReadStrokes(result->points);
  const double expected = std::isfinite(expected_fluid_load_n) ? expected_fluid_load_n : 0;
  result->features = Measure(result->points, s, expected);
  const Verdict v = Decide(result->features, result->fillage);
  result->condition = v.condition;
  result->confidence = Clamp01(v.score);
  // A pump that lifts nothing has no effective stroke.
  if (v.condition == PumpCondition::kRodPart || v.condition == PumpCondition::kGasLock) {
    result->net_stroke_m = 0;
    result->fillage = 0;
  }
  const double spm = std::isfinite(strokes_per_minute) ? strokes_per_minute : 0;
  const double d = std::isfinite(plunger_diameter_m) ? plunger_diameter_m : 0;
  result->displacement_m3_per_day = pump::CircleArea(d) * result->net_stroke_m * spm * 1440;
}

}  // namespace tervolin::pump
