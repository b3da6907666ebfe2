// The features of a pump card the diagnosis weighs, each from the physics
// of the pump: what load reaches the plunger, where and how the load falls
// on the downstroke, what each stroke loses or gains as the plunger slows
// (the leaks), and sharp spikes at the stroke's ends (tagging).
#include "card_evidence.h"

#include <algorithm>
#include <cmath>

#include "shoelace.h"

namespace tervolin::pump {
namespace {

// Spread (75 % to 25 % load) a vertical step gets from a series of H
// harmonics, per sqrt(x (1 - x)) / H at a fall at share x of a harmonic
// stroke (the plunger's speed there); from the forward model's fluid
// pounds, whose fall is vertical.
constexpr double kStepSpread = 0.5;
// Liquid compressed in the chamber before the valves change over, share
// of the stroke (pressure difference / bulk modulus, about 1 %).
constexpr double kCompressionTravel = 0.01;
// Sharp position change, share of the stroke, above which the surface
// card's own measurement is too rough to confirm a spike.
constexpr double kPositionJitter = 0.01;
// Pressure ratio of the gas curve where the pressures are not known.
constexpr double kTypicalPressureRatio = 4;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  const size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(mid), v.end());
  return v[mid];
}

// Shoelace area, in coordinates scaled to (dx, dy) so no product overflows.
template <typename X, typename Y>
double ScaledArea(size_t n, X x, Y y, double dx, double dy) {
  const double sx = 1 / dx, sy = 1 / dy;
  return std::fabs(TwiceSignedArea(
             n, [&](size_t k) { return x(k) * sx; }, [&](size_t k) { return y(k) * sy; })) /
         2;
}

// The points of one stroke: from `from` to `to` round the cycle.
struct Stroke {
  const std::vector<PumpCardPoint>& p;
  size_t from, to;
  double gross;

  // Mean load of the points whose share of the stroke lies in [lo, hi];
  // the load of the point nearest the band's middle when none does.
  double BandMean(double lo, double hi) const {
    double sum = 0, best = 2, nearest = p[from].load_n;
    int count = 0;
    const double mid = (lo + hi) / 2;
    for (size_t k = from;; k = NextPoint(k, p.size())) {
      const double x = p[k].position_m / gross;
      if (x >= lo && x <= hi) sum += p[k].load_n, ++count;
      if (std::fabs(x - mid) < best) best = std::fabs(x - mid), nearest = p[k].load_n;
      if (k == to) break;
    }
    return count > 0 ? sum / count : nearest;
  }
};

// Loads less the mean of the loads `half` points either side (in time,
// round the cycle): the part of the card sharp in time (an impact), which
// smooth errors of the rods' model (damping, stretch) hardly make.
template <typename Load>
std::vector<double> SharpPart(size_t n, Load load, long half) {
  std::vector<double> out(n);
  const size_t h = static_cast<size_t>(half) % n;
  for (size_t k = 0; k < n; ++k) {
    const size_t before = k >= h ? k - h : k + n - h;
    const size_t after = k + h < n ? k + h : k + h - n;
    out[k] = load(k) - (load(before) + load(after)) / 2;
  }
  return out;
}

// Where the downstroke (top to bottom) last falls through level: walking
// back from the bottom past the points below it (and the pickup already
// begun at the bottom), the first point above it that the two before it
// in time confirm. above: that point, below: the one after it in time;
// found false when the load is below the level all the way up (the fall
// is at the top) or never below it.
struct Fall {
  bool found = false;
  bool ever_low = false;
  size_t above = 0, below = 0;
};

Fall LastFall(const std::vector<PumpCardPoint>& p, size_t top, size_t bottom, double level) {
  const size_t n = p.size();
  Fall out;
  for (size_t k = bottom, later = bottom;; later = k, k = PrevPoint(k, n)) {
    if (p[k].load_n < level) {
      out.ever_low = true;
    } else if (out.ever_low) {
      bool stays = true;
      for (size_t j = k, i = 0; i < 2 && j != top; ++i) {
        j = PrevPoint(j, n);
        stays = stays && p[j].load_n >= level;
      }
      if (stays) {
        out.found = true;
        out.above = k;
        out.below = later;
        return out;
      }
    }
    if (k == top) break;
  }
  return out;
}

// Position where the load crosses level between points a and its next b.
double Between(const PumpCardPoint& a, const PumpCardPoint& b, double level) {
  const double f = a.load_n != b.load_n ? std::clamp((a.load_n - level) / (a.load_n - b.load_n), 0.0, 1.0) : 0.0;
  return a.position_m + f * (b.position_m - a.position_m);
}

// The pump card's load levels: the fluid load F and the load range.
struct CardSpan {
  double fluid = 0;  // upstroke less downstroke level, N
  double lo = 0, hi = 0;
};

CardSpan SpanOf(const std::vector<PumpCardPoint>& p, const StrokeReading& s) {
  CardSpan c;
  c.fluid = s.upstroke_load_n - s.downstroke_load_n;
  c.lo = p[0].load_n, c.hi = p[0].load_n;
  for (const PumpCardPoint& q : p) c.lo = std::min(c.lo, q.load_n), c.hi = std::max(c.hi, q.load_n);
  return c;
}

// The surface card's figures the other groups use.
struct SurfaceCard {
  bool given = false;  // a surface card of as many points as the pump card
  double range = 0, peak = 0;  // load, N
  double stroke = 1;           // m; 1 when it has none
};

// The surface card: its load range, peak, stroke and area, and the rods'
// buoyant weight it shows (the downstroke hangs the rods alone).
SurfaceCard MeasureSurfaceCard(const PumpDiagnosisInput& in, size_t n, CardEvidence* e) {
  SurfaceCard out;
  out.given = in.surface_load_n.size() == n && in.surface_position_m.size() == n;
  if (!out.given) return out;
  const auto [slo, shi] = std::minmax_element(in.surface_load_n.begin(), in.surface_load_n.end());
  const auto [plo, phi] =
      std::minmax_element(in.surface_position_m.begin(), in.surface_position_m.end());
  out.range = *shi - *slo;
  out.peak = *shi;
  const double stroke = *phi - *plo;
  out.stroke = stroke > 0 ? stroke : 1;
  const size_t top = static_cast<size_t>(phi - in.surface_position_m.begin());
  const size_t bottom = static_cast<size_t>(plo - in.surface_position_m.begin());
  double weight = in.buoyant_rod_weight_n;
  if (!(weight > 0) || in.rods_assumed) {
    std::vector<double> hanging;
    for (size_t k = top; k != bottom; k = NextPoint(k, n)) {
      const double x = stroke > 0 ? (in.surface_position_m[k] - *plo) / stroke : 0;
      if (x >= 0.2 && x <= 0.8) hanging.push_back(in.surface_load_n[k]);
    }
    weight = Median(std::move(hanging));
    e->rod_weight_estimated = true;
  }
  if (weight > 0) e->peak_over_rod_weight = out.peak / weight;
  if (stroke > 0 && out.peak > 0) {
    // A plain local: a lambda may not capture a structured binding before C++20's fix.
    const double low = *plo;
    e->surface_work_ratio = ScaledArea(
        n, [&](size_t k) { return in.surface_position_m[k] - low; },
        [&](size_t k) { return in.surface_load_n[k]; }, stroke, out.peak);
  }
  return out;
}

// The load reaching the plunger, and its swing, against the load the pump
// should carry.
void MeasureLoadReaching(const PumpDiagnosisInput& in, const CardSpan& c, const SurfaceCard& surface,
                         CardEvidence* e) {
  double reference = in.expected_fluid_load_n > 0 && !in.pump_assumed ? in.expected_fluid_load_n
                                                                       : surface.range;
  if (!(reference > 0)) reference = std::max(c.fluid, 0.0);
  if (reference > 0) {
    e->load_ratio = std::max(c.fluid, 0.0) / reference;
    e->swing_ratio = (c.hi - c.lo) / reference;
  }
}

// Where the downstroke's load falls: its 75 %, 50 % and 25 % crossings.
// The valve opens once: the fall that counts is the last one before the
// bottom, found walking back up the downstroke from it (a dip and
// recovery earlier in the stroke is the rods' ringing or a model error).
// The fall through the midway level, then its own levels: from the
// upstroke level to the load the downstroke settles at after it (the
// rods' waves below it would otherwise move the lower crossings), each
// crossing sought along the fall itself.
void MeasureFall(const std::vector<PumpCardPoint>& p, const StrokeReading& s, double fluid,
                 CardEvidence* e) {
  const size_t n = p.size();
  const double gross = s.gross_m;
  const Fall mid = LastFall(p, s.top, s.bottom, s.downstroke_load_n + 0.5 * fluid);
  if (!mid.ever_low) {
    e->fall75 = e->fall50 = e->fall25 = 0;  // the load never falls: the valve never opens
    return;
  }
  if (!mid.found) {
    e->fall75 = e->fall50 = e->fall25 = p[s.top].position_m / gross;
    return;
  }
  std::vector<double> after;
  for (size_t k = mid.below; k != s.bottom; k = NextPoint(k, n)) {
    if (p[k].position_m >= 0.02 * gross) after.push_back(p[k].load_n);
  }
  double settled = after.size() >= 3 ? Median(std::move(after)) : s.downstroke_load_n;
  if (s.upstroke_load_n - settled < 0.3 * fluid) settled = s.downstroke_load_n;
  const double drop = s.upstroke_load_n - settled;
  auto local = [&](double share) { return settled + share * drop; };
  // Up the fall (back in time) to 75 %, down it (forward) to 25 %.
  size_t k = mid.above;
  while (k != s.top && p[k].load_n < local(0.75)) k = PrevPoint(k, n);
  const size_t start = k;
  e->fall75 =
      (k == s.top ? p[k].position_m : Between(p[k], p[NextPoint(k, n)], local(0.75))) / gross;
  auto down_to = [&](double l) {
    size_t j = start;
    while (j != s.bottom && p[NextPoint(j, n)].load_n > l) j = NextPoint(j, n);
    return (j == s.bottom ? p[j].position_m : Between(p[j], p[NextPoint(j, n)], l)) / gross;
  };
  e->fall50 = down_to(local(0.5));
  e->fall25 = down_to(local(0.25));
  e->fall75 = std::clamp(e->fall75, 0.0, 1.0);
  e->fall50 = std::clamp(std::min(e->fall50, e->fall75), 0.0, 1.0);
  e->fall25 = std::clamp(std::min(e->fall25, e->fall50), 0.0, 1.0);
}

// The fall's shape against a step's and the gas compression curve's, and
// the travelling valve's opening it gives (h: the series' harmonics).
void MeasureFallShape(const PumpDiagnosisInput& in, double h, CardEvidence* e) {
  e->blur = kStepSpread * std::sqrt(std::max(0.0, e->fall50 * (1 - e->fall50))) / h;
  // The gas curve from the top (where the chamber is at intake pressure)
  // to the valve's opening near the 25 % crossing.
  const double r = in.intake_pressure_pa > 0 && in.discharge_pressure_pa > in.intake_pressure_pa &&
                           !in.pump_assumed
                       ? in.discharge_pressure_pa / in.intake_pressure_pa
                       : kTypicalPressureRatio;
  // fall25 = 1 - s25 (1 - opening), so the curve's whole travel is
  // (1 - fall25) / s25 and its 75-25 % spread (s25 - s75) of that.
  const double s25 = GasCurveShare(r, 0.25), s75 = GasCurveShare(r, 0.75);
  const double gas_spread = s25 > 0 ? (s25 - s75) / s25 * std::max(0.0, 1 - e->fall25) : 0;
  const double spread = std::max(0.0, e->fall75 - e->fall25);
  const double lower_half = e->fall50 - e->fall25, upper_half = e->fall75 - e->fall50;
  e->fall_asymmetry = lower_half > 1e-6 ? std::min(5.0, upper_half / lower_half)
                                        : (upper_half > 1e-6 ? 5.0 : 1.0);
  e->fall_lower_half = e->blur > 0 ? std::max(0.0, lower_half) / (e->blur / 2) : 0;
  if (gas_spread > e->blur) {
    e->gas_likeness = std::clamp((spread - e->blur) / (gas_spread - e->blur), 0.0, 1.5);
  }
  // An abrupt fall opens the valve at its middle; a compression curve
  // opens it where its steepest part, followed on, reaches the level.
  const double g = std::min(1.0, e->gas_likeness);
  const double along_curve = e->fall25 - (e->fall50 - e->fall25);
  e->fillage = std::clamp((1 - g) * e->fall50 + g * along_curve, 0.0, 1.0);
}

// Leaks: what each stroke loses or gains as the plunger slows.
// A leak acts only where the plunger is slow (its displacement falls
// below the leak's rate), so it bends the stroke's load near the end;
// a tilt along the whole stroke (friction, the rods' model) is taken
// off by extending the mid stroke's trend, where it falls, to the end.
void MeasureLeaks(const std::vector<PumpCardPoint>& p, const StrokeReading& s,
                  const PumpDiagnosisInput& in, double fluid, double h, CardEvidence* e) {
  const double gross = s.gross_m;
  const Stroke up{p, s.bottom, s.top, gross}, down{p, s.top, s.bottom, gross};
  {
    const double a = up.BandMean(0.3, 0.5), b = up.BandMean(0.5, 0.7);
    const double trend = std::min(0.0, (b - a) / 0.2);  // per share of the stroke
    e->upstroke_load_loss = (b + trend * (0.91 - 0.6) - up.BandMean(0.86, 0.96)) / fluid;
  }
  if (e->fall25 > 0.62) {
    const double a = down.BandMean(0.45, 0.6), b = down.BandMean(0.3, 0.45);
    const double trend = std::min(0.0, (b - a) / 0.15);  // per share, towards the bottom
    e->downstroke_load_rise = (down.BandMean(0.03, 0.12) - (b + trend * (0.375 - 0.075))) / fluid;
  }
  e->damping_like = std::max(0.0, std::min(e->upstroke_load_loss, e->downstroke_load_rise));
  const std::optional<double> pickup =
      CrossingPosition(p, s.bottom, s.top, s.downstroke_load_n + 0.5 * fluid, Crossing::kRising,
                       Walk::kForward, 2);
  double stretch = in.tubing_stretch_m;
  if (in.expected_fluid_load_n > 0) stretch *= std::min(1.5, fluid / in.expected_fluid_load_n);
  const double pickup_share = pickup.value_or(gross) / gross;
  const double pickup_blur = kStepSpread * std::sqrt(pickup_share * (1 - pickup_share)) / h;
  e->pickup_excess =
      std::max(0.0, pickup_share - stretch / gross - kCompressionTravel - pickup_blur);
}

// Tagging: the pump load past the stroke-end level in the last 4 % of
// travel, and an impact sharp in time on the surface card (the series
// resolves half a period over h harmonics).
void MeasureTagging(const std::vector<PumpCardPoint>& p, const StrokeReading& s,
                    const PumpDiagnosisInput& in, double fluid, double h,
                    const SurfaceCard& surface, CardEvidence* e) {
  const size_t n = p.size();
  const double gross = s.gross_m;
  const long half =
      std::max(3L, std::lround(static_cast<double>(n) / (2 * static_cast<double>(h))));
  double bottom_min = 0, top_max = 0;
  for (size_t k = 0; k < n; ++k) {
    const double x = p[k].position_m / gross;
    if (x < 0.04) bottom_min = std::min(bottom_min, p[k].load_n - s.downstroke_load_n);
    if (x > 0.96) top_max = std::max(top_max, p[k].load_n - s.upstroke_load_n);
  }
  e->bottom_spike = -bottom_min / fluid;
  e->top_spike = top_max / fluid;
  if (!surface.given) return;
  const std::vector<double> sharp =
      SharpPart(n, [&](size_t k) { return in.surface_load_n[k]; }, half);
  std::vector<double> size(n);
  for (size_t k = 0; k < n; ++k) size[k] = std::fabs(sharp[k]);
  e->surface_roughness = Median(std::move(size)) / fluid;  // ringing and noise
  // The surface sees the pump a wave's travel later.
  const double period = in.strokes_per_minute > 0 ? 60 / in.strokes_per_minute : 0;
  const long delay =
      period > 0 ? std::lround(in.wave_travel_s / period * static_cast<double>(n)) : 0;
  const long margin = std::max(2L, std::lround(0.03 * static_cast<double>(n)));
  // A load spike where the measured position jitters too (more than 1 %
  // of the stroke) is the measurement's, not an impact's.
  const std::vector<double> jitter =
      SharpPart(n, [&](size_t k) { return in.surface_position_m[k]; }, 1);
  auto spike_near = [&](size_t at, double sign) {
    double best = 0, moved = 0;
    for (long d = -margin; d <= delay + margin; ++d) {
      const size_t k = static_cast<size_t>(
          ((static_cast<long>(at) + d) % static_cast<long>(n) + static_cast<long>(n)) %
          static_cast<long>(n));
      best = std::max(best, sign * sharp[k]);
      moved = std::max(moved, std::fabs(jitter[k]) / surface.stroke);
    }
    if (moved > kPositionJitter) return SurfaceSpike{SurfaceSpike::Seen::kPositionJitters, 0};
    return SurfaceSpike{SurfaceSpike::Seen::kMeasured, best / fluid};
  };
  e->surface_bottom_spike = spike_near(s.bottom, -1);
  e->surface_top_spike = spike_near(s.top, 1);
}

}  // namespace

double GasCurveShare(double r, double level) {
  // Isothermal gas from Pi: p / Pi = 1 / (1 - s (1 - 1 / r)) over the
  // share s of the compression, and the load (Pd - p) A falls from the
  // full load (p = Pi) to 0 (p = Pd).
  const double q = r - level * (r - 1);
  return std::clamp((1 - 1 / q) / (1 - 1 / r), 0.0, 1.0);
}

CardEvidence MeasureEvidence(const std::vector<PumpCardPoint>& p, const StrokeReading& s,
                             const PumpDiagnosisInput& in, int harmonics) {
  CardEvidence e;
  const CardSpan c = SpanOf(p, s);
  const SurfaceCard surface = MeasureSurfaceCard(in, p.size(), &e);
  MeasureLoadReaching(in, c, surface, &e);
  const double gross = s.gross_m;
  if (gross <= 0 || c.hi <= c.lo) return e;
  e.pump_area_ratio = ScaledArea(
      p.size(), [&](size_t k) { return p[k].position_m; }, [&](size_t k) { return p[k].load_n; },
      gross, c.hi - c.lo);
  if (c.fluid <= 0) return e;
  const double h = std::max(1, harmonics);
  MeasureFall(p, s, c.fluid, &e);
  MeasureFallShape(in, h, &e);
  MeasureLeaks(p, s, in, c.fluid, h, &e);
  MeasureTagging(p, s, in, c.fluid, h, surface, &e);
  return e;
}

}  // namespace tervolin::pump
