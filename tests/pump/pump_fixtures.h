// Wells, cards and measures shared by the pump card tests and benchmark.
#ifndef TERVOLIN_TESTS_PUMP_PUMP_FIXTURES_H_
#define TERVOLIN_TESTS_PUMP_PUMP_FIXTURES_H_

#include <algorithm>
#include <cmath>
#include <vector>

#include "tervolin/pump_card.h"

namespace tervolin::testing {

// One 22 mm section to a 1000 m pump, 56 mm plunger, 3 m at 6 per minute.
inline SimulationInput OneSectionWell() {
  SimulationInput w;
  w.rods = {{1000, 0.022}};
  w.pump_depth_m = 1000;
  w.plunger_diameter_m = 0.056;
  w.fluid_density_kg_m3 = 950;
  w.strokes_per_minute = 6;
  w.stroke_m = 3;
  w.wellhead_pressure_pa = 0.5e6;
  w.intake_pressure_pa = 1.0e6;
  return w;
}

// A tapered string of three sections (25, 22, 19 mm) to 1800 m, 44 mm
// plunger, 4.8 m at 4 per minute.
inline SimulationInput ThreeSectionWell() {
  SimulationInput w;
  w.rods = {{520, 0.025}, {660, 0.022}, {620, 0.019}};
  w.pump_depth_m = 1800;
  w.plunger_diameter_m = 0.044;
  w.fluid_density_kg_m3 = 950;
  w.strokes_per_minute = 4;
  w.stroke_m = 4.8;
  w.wellhead_pressure_pa = 0.5e6;
  w.intake_pressure_pa = 2.0e6;
  return w;
}

inline double RodLength(const SimulationInput& w) {
  double l = 0;
  for (const RodSection& s : w.rods) l += s.length_m;
  return l;
}

// The surface card the forward model makes for a well and a condition's
// typical pump, as the pump card's input.
inline PumpCardInput SimulatedInput(SimulationInput well, PumpCondition condition) {
  well.pump = TypicalPumpModel(condition, RodLength(well)).value();
  return PumpCardInputFromSimulation(well, SimulateSurfaceCard(well).value());
}

// The fillage the simulated plunger shows: the share of its stroke left
// where, on the way down, its load first falls to 2 % of the fluid load
// (the travelling valve opens); 0 when it never does.
inline double TrueFillage(const SimulatedCard& card) {
  const std::vector<PumpCardPoint>& p = card.pump;
  size_t top = 0;
  double stroke = 0;
  for (size_t k = 0; k < p.size(); ++k) {
    if (p[k].position_m > stroke) stroke = p[k].position_m, top = k;
  }
  if (stroke <= 0) return 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const PumpCardPoint& q = p[(top + i) % p.size()];
    if (q.load_n <= 0.02 * card.expected_fluid_load_n) return q.position_m / stroke;
    if (i > 0 && q.position_m <= 1e-9) break;
  }
  return 0;
}

// Root mean square difference of two load series over the range of the
// first: the "normalised RMS" the methods are compared by.
inline double NormalisedRms(const std::vector<PumpCardPoint>& a,
                            const std::vector<PumpCardPoint>& b) {
  double sum = 0, lo = a[0].load_n, hi = a[0].load_n;
  for (size_t k = 0; k < a.size(); ++k) {
    const double d = a[k].load_n - b[k].load_n;
    sum += d * d;
    lo = std::min(lo, a[k].load_n);
    hi = std::max(hi, a[k].load_n);
  }
  return std::sqrt(sum / static_cast<double>(a.size())) / (hi - lo);
}

// Area enclosed by a closed polygon (shoelace), unsigned.
inline double PolygonArea(const std::vector<double>& x, const std::vector<double>& y) {
  double twice = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    const size_t j = (k + 1) % x.size();
    twice += x[k] * y[j] - x[j] * y[k];
  }
  return std::fabs(twice) / 2;
}

inline double PumpCardArea(const std::vector<PumpCardPoint>& p) {
  std::vector<double> x, y;
  for (const PumpCardPoint& q : p) {
    x.push_back(q.position_m);
    y.push_back(q.load_n);
  }
  return PolygonArea(x, y);
}

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_PUMP_PUMP_FIXTURES_H_
