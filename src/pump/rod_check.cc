// The rod string against its own card (rod_check.h).
#include "rod_check.h"

#include <algorithm>
#include <cmath>

namespace tervolin::pump {
namespace {

// Steel rods a string to the pump is made of: 5/8 in to 1 1/8 in.
constexpr double kThinnestRodM = 0.0159;
constexpr double kThickestRodM = 0.0286;
// The downstroke sits this far from zero, share of the fluid load (or of
// the rods' weight), before a given string's weight is doubted: friction
// and the series' ringing move it a little.
constexpr double kWeightSlack = 0.15;
constexpr double kWeightSlackOfRods = 0.05;
// Stiffness the pickup asks beyond the string's before it is doubted.
constexpr double kStiffnessSlack = 0.5;
// A full card's fluid load against the pressures' before it is doubted.
constexpr double kFluidLoadSlack = 0.25;
constexpr double kFullFillage = 0.85;
// Liquid compressed before the valves change over, share of the stroke.
constexpr double kCompressionShare = 0.005;
// Card area over gross stroke x fluid load of a pump that delivers.
constexpr double kDeliveringArea = 0.3;

double BuoyantPerMetre(const RodString& rods, double fluid_density, double d) {
  return (rods.density_kg_m3 - fluid_density) * kGravity * CircleArea(d);
}

}  // namespace

double Stiffness(const RodString& rods) {
  double compliance = 0;
  for (const RodElement& e : rods.sections) compliance += e.length_m / (rods.modulus_pa * e.area_m2);
  return compliance > 0 ? 1 / compliance : 0;
}

std::optional<double> HalfLoadPickup(const std::vector<PumpCardPoint>& p, const StrokeReading& s) {
  const double fluid = s.upstroke_load_n - s.downstroke_load_n;
  const size_t n = p.size();
  if (!(fluid > 0) || n < 2) return std::nullopt;
  const double half = s.downstroke_load_n + fluid / 2;
  const double bottom = p[s.bottom].position_m;
  auto between = [&](size_t a, size_t b) {
    const double f = (half - p[a].load_n) / (p[b].load_n - p[a].load_n);
    return p[a].position_m + std::clamp(f, 0.0, 1.0) * (p[b].position_m - p[a].position_m);
  };
  if (p[s.bottom].load_n < half) {
    for (size_t k = s.bottom, i = 0; i < n && k != s.top; ++i) {
      const size_t j = NextPoint(k, n);
      if (p[j].load_n >= half) return between(k, j) - bottom;
      k = j;
    }
    return std::nullopt;
  }
  // Loaded already at the bottom: back in time to where the load rose.
  for (size_t k = s.bottom, i = 0; i < n && k != s.top; ++i) {
    const size_t j = PrevPoint(k, n);
    if (p[j].load_n < half) return -(between(j, k) - bottom);
    k = j;
  }
  return std::nullopt;
}

bool CardLifts(const std::vector<PumpCardPoint>& p, const StrokeReading& s,
               const RodCheckInput& in) {
  const double fluid = s.upstroke_load_n - s.downstroke_load_n;
  const double reference = in.expected_fluid_load_n > 0 && !in.pump_assumed
                               ? 0.5 * in.expected_fluid_load_n
                               : 0.25 * in.surface_load_range_n;
  if (!(reference > 0) || fluid < reference || !(s.gross_m > 0)) return false;
  // And delivers: a card with area (a gas lock's load swings along one
  // curve and back).
  double twice = 0;
  const double x0 = p[s.bottom].position_m, y0 = s.downstroke_load_n;
  for (size_t k = 0; k < p.size(); ++k) {
    const PumpCardPoint& a = p[k];
    const PumpCardPoint& b = p[NextPoint(k, p.size())];
    twice += ((a.position_m - x0) / s.gross_m) * ((b.load_n - y0) / fluid) -
             ((b.position_m - x0) / s.gross_m) * ((a.load_n - y0) / fluid);
  }
  return std::fabs(twice) / 2 >= kDeliveringArea;
}

std::optional<double> CheckRods(const std::vector<PumpCardPoint>& p, const StrokeReading& s,
                                const RodCheckInput& in, PumpRodCheck* check,
                                std::vector<PumpDataDoubt>* doubts) {
  const RodString& rods = *in.rods;
  const double fluid = s.upstroke_load_n - s.downstroke_load_n;
  check->assumed_weight_n = check->weight_n = rods.buoyant_weight_n;
  check->assumed_stiffness_n_per_m = check->stiffness_n_per_m = Stiffness(rods);
  check->min_weight_n = BuoyantPerMetre(rods, in.fluid_density_kg_m3, kThinnestRodM) * in.pump_depth_m;
  check->max_weight_n = BuoyantPerMetre(rods, in.fluid_density_kg_m3, kThickestRodM) * in.pump_depth_m;
  if (in.pump_assumed) {
    // The pump's depth is a guess too: the rods weigh something between
    // nothing and the most the polished rod carries.
    check->min_weight_n = 0;
    check->max_weight_n = std::max(0.0, in.surface_peak_load_n);
  }
  // Where the travelling valve is open the plunger carries nothing: the
  // downstroke's level is the weight the string was taken wrong by.
  check->card_weight_n = rods.buoyant_weight_n + s.downstroke_load_n;
  const bool lifts = CardLifts(p, s, in);
  const bool pump_known = in.expected_fluid_load_n > 0 && !in.pump_assumed;

  std::optional<double> scale;
  if (lifts) {
    if (const std::optional<double> pickup = HalfLoadPickup(p, s)) {
      // The stretch left on the pump card at half the load, beyond the
      // tubing's and the liquid's: 1 / k_card = 1 / k + 2 excess / F.
      // Unanchored tubing may take up to its stretch (whether it is
      // anchored is rarely known): only the pickup beyond it, or one
      // before the bottom, speaks of the rods.
      const double liquid = kCompressionShare * s.gross_m;
      const double tubing = 0.5 * in.tubing_stretch_m;
      const double excess = *pickup > liquid + tubing ? *pickup - liquid - tubing
                            : *pickup < -liquid      ? *pickup + liquid
                                                     : 0.0;
      const double compliance = 1 / check->assumed_stiffness_n_per_m + 2 * excess / fluid;
      const double area = [&] {
        double a = 0;
        for (const RodElement& e : rods.sections) a += e.area_m2 * e.length_m;
        return a / rods.length_m;
      }();
      const double lo = CircleArea(kThinnestRodM) / area, hi = CircleArea(kThickestRodM) / area;
      const double asked = compliance > 0 ? 1 / (compliance * check->assumed_stiffness_n_per_m) : hi * 2;
      check->card_stiffness_n_per_m = compliance > 0 ? 1 / compliance : 0;
      scale = std::clamp(asked, lo, hi);
      if (std::fabs(asked - 1) > kStiffnessSlack) {
        doubts->push_back({"rod_stiffness", check->card_stiffness_n_per_m,
                           check->assumed_stiffness_n_per_m, "N/m"});
      }
    }
  }
  const double slack = std::max(kWeightSlack * std::max(fluid, pump_known ? in.expected_fluid_load_n : 0.0),
                                kWeightSlackOfRods * rods.buoyant_weight_n);
  // A pump that lifts nothing keeps its offset: the evidence of a part or
  // a gas lock, not a doubt of the record.
  if (lifts && std::fabs(s.downstroke_load_n) > slack) {
    doubts->push_back({"rod_weight", check->card_weight_n, rods.buoyant_weight_n, "N"});
  }
  if (pump_known && s.fillage >= kFullFillage &&
      std::fabs(fluid / in.expected_fluid_load_n - 1) > kFluidLoadSlack) {
    doubts->push_back({"fluid_load", fluid, in.expected_fluid_load_n, "N"});
  }
  return scale;
}

double DepthOfWeight(const RodString& rods, double fluid_density, double weight_n) {
  double depth = 0, hung = 0;
  for (const RodElement& e : rods.sections) {
    const double per_metre = (rods.density_kg_m3 - fluid_density) * kGravity * e.area_m2;
    if (per_metre > 0 && hung + per_metre * e.length_m >= weight_n) {
      return depth + std::max(0.0, weight_n - hung) / per_metre;
    }
    hung += per_metre * e.length_m;
    depth += e.length_m;
  }
  return depth;
}

}  // namespace tervolin::pump
