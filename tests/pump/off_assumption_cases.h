// Forward-model cards whose well differs from what the analysis takes:
// gas locks at several depths and intake pressures, rod parts at several
// depths with the rods given and assumed, leaks on crank motion, gradual
// and sharp unloadings, full cards read through an assumed string that is
// too stiff. Each case knows its true condition. Shared by the diagnosis
// test and tools/forward_table (which prints the calls).
#ifndef TERVOLIN_TESTS_PUMP_OFF_ASSUMPTION_CASES_H_
#define TERVOLIN_TESTS_PUMP_OFF_ASSUMPTION_CASES_H_

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pump_fixtures.h"
#include "tervolin/pump_card.h"

namespace tervolin::testing {

struct OffAssumptionCase {
  std::string name;
  PumpCondition truth;
  SimulationInput well;        // what makes the card
  std::vector<RodSection> assumed;  // empty: the analysis is given the true rods
  bool rods_assumed = false;
};

// A crank-driven polished rod: the upstroke and downstroke take different
// times and the motion is not a cosine (the connecting rod's angle).
inline std::vector<double> CrankMotion(double stroke_m, int steps) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kLinkRatio = 0.3;  // crank over connecting rod
  constexpr double kSkew = 0.15;      // the unit's geometry: the upstroke is slower
  std::vector<double> x(static_cast<size_t>(steps));
  for (int i = 0; i < steps; ++i) {
    const double t = 2 * kPi * i / steps;
    const double a = t - kSkew * std::sin(t);
    const double s = std::sin(a);
    x[static_cast<size_t>(i)] =
        stroke_m * ((1 - std::cos(a)) / 2 + kLinkRatio / 4 * s * s) ;
  }
  return x;
}

inline SimulationInput WithPump(SimulationInput w, PumpModel m) {
  w.pump = m;
  return w;
}

inline std::vector<OffAssumptionCase> OffAssumptionCases() {
  using C = PumpCondition;
  std::vector<OffAssumptionCase> out;
  char name[160];
  // Gas lock: a chamber of gas the plunger never empties, at several
  // depths and intake pressures.
  for (double depth : {800.0, 1500.0, 2200.0}) {
    for (double intake : {0.3e6, 1.5e6, 4.0e6}) {
      SimulationInput w = OneSectionWell();
      w.rods = {{depth, 0.022}};
      w.pump_depth_m = depth;
      w.stroke_m = depth > 2000 ? 3.5 : 3;
      w.strokes_per_minute = depth > 2000 ? 4.5 : 6;
      w.intake_pressure_pa = intake;
      PumpModel m;
      m.fill = 0;
      m.gas = true;
      std::snprintf(name, sizeof name, "gas lock %.0f m, intake %.1f MPa", depth, intake / 1e6);
      out.push_back({name, C::kGasLock, WithPump(w, m), {}, false});
    }
  }
  // Rod part at several depths, the rods given and assumed.
  for (const bool assumed : {false, true}) {
    for (double share : {0.15, 0.4, 0.7, 0.9}) {
      SimulationInput w = share < 0.5 ? ThreeSectionWell() : OneSectionWell();
      PumpModel m;
      m.parted_depth_m = share * RodLength(w);
      std::snprintf(name, sizeof name, "rod part at %.0f %% of %.0f m, rods %s", share * 100,
                    RodLength(w), assumed ? "assumed" : "given");
      OffAssumptionCase c{name, C::kRodPart, WithPump(w, m), {}, false};
      if (assumed) c.assumed = {{w.pump_depth_m, 0.022}}, c.rods_assumed = true;
      out.push_back(c);
    }
  }
  // Standing-valve leaks on crank motion.
  for (double leak : {1.0, 2.0}) {
    for (const bool three : {false, true}) {
      SimulationInput w = three ? ThreeSectionWell() : OneSectionWell();
      w.surface_position_m = CrankMotion(w.stroke_m, 400);
      PumpModel m;
      m.standing_valve_leak = leak;
      std::snprintf(name, sizeof name, "standing valve leak %.1f, crank, %s", leak,
                    three ? "three sections" : "one section");
      out.push_back({name, C::kStandingValveLeak, WithPump(w, m), {}, false});
    }
  }
  // Unloadings: a vapour chamber (sharp) and gas at low and high intake
  // pressure (gradual, the lower the pressure the longer the fall).
  for (double fill : {0.45, 0.7, 0.82}) {
    SimulationInput w = OneSectionWell();
    PumpModel m;
    m.fill = fill;
    std::snprintf(name, sizeof name, "fluid pound fill %.2f", fill);
    out.push_back({name, C::kFluidPound, WithPump(w, m), {}, false});
    for (double intake : {0.4e6, 2.0e6}) {
      m.gas = true;
      w.intake_pressure_pa = intake;
      std::snprintf(name, sizeof name, "gas interference fill %.2f, intake %.1f MPa", fill,
                    intake / 1e6);
      out.push_back({name, C::kGasInterference, WithPump(w, m), {}, false});
    }
  }
  // Full pumps read through an assumed string stiffer than the real one.
  {
    SimulationInput w = OneSectionWell();
    w.rods = {{1000, 0.019}};
    out.push_back({"full, 19 mm rods read as assumed 25 mm", C::kFull, w, {{1000, 0.025}}, true});
    out.push_back({"full, 19 mm rods read as assumed 22 mm", C::kFull, w, {{1000, 0.022}}, true});
    SimulationInput t = ThreeSectionWell();
    out.push_back({"full, tapered rods read as assumed 22 mm", C::kFull, t, {{1800, 0.022}}, true});
    SimulationInput crank = OneSectionWell();
    crank.surface_position_m = CrankMotion(crank.stroke_m, 400);
    out.push_back({"full, crank motion", C::kFull, crank, {}, false});
  }
  // A travelling-valve leak on crank motion.
  {
    SimulationInput w = OneSectionWell();
    w.surface_position_m = CrankMotion(w.stroke_m, 400);
    PumpModel m;
    m.travelling_valve_leak = 2.0;
    out.push_back({"travelling valve leak 2.0, crank", C::kTravellingValveLeak, WithPump(w, m), {}, false});
  }
  // The demo field's leaking well: a short string at 9 strokes a minute.
  for (double leak : {2.0, 4.0}) {
    SimulationInput w;
    w.rods = {{861, 0.022}};
    w.pump_depth_m = 861;
    w.plunger_diameter_m = 0.038;
    w.fluid_density_kg_m3 = (870 + 1000 * 2.15) / 3.15;
    w.strokes_per_minute = 9;
    w.stroke_m = 3.6;
    w.wellhead_pressure_pa = 0.96e6;
    w.intake_pressure_pa = w.fluid_density_kg_m3 * 9.81 * (200 - (888 - 861));
    PumpModel m;
    m.travelling_valve_leak = leak;
    std::snprintf(name, sizeof name, "travelling valve leak %.1f, 861 m at 9 SPM", leak);
    out.push_back({name, C::kTravellingValveLeak, WithPump(w, m), {}, false});
  }
  return out;
}

// The pump card input of a case: the simulated card with the rods the
// analysis is given.
inline PumpCardInput OffAssumptionInput(const OffAssumptionCase& c, const SimulatedCard& card) {
  PumpCardInput in = PumpCardInputFromSimulation(c.well, card);
  if (!c.assumed.empty()) in.rods = c.assumed;
  in.rods_assumed = c.rods_assumed;
  return in;
}

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_PUMP_OFF_ASSUMPTION_CASES_H_
