// Intake pressure, fluid level and power.
#include "intake_pressure.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pump/shoelace.h"
#include "oilfield_units.h"

namespace tervolin::loading {
namespace {

// A Pi below 0 by no more than this share of Pd is the card's noise on a
// pumped-off well: read as 0. Further below, the well's figures (depth,
// density, plunger) disagree with the card and nothing is said.
constexpr double kIntakeNoiseShare = 0.05;

Status CheckPressure(const std::optional<double>& p, const char* name) {
  // An absent pressure passes; the caller puts a default in its place.
  if (p && (!std::isfinite(*p) || *p < 0)) {
    return Status::InvalidArgument(std::string(name) + " is negative or not a finite number");
  }
  return Status::Ok();
}

}  // namespace

double LoopWork(std::span<const double> x, std::span<const double> y) {
  // The points form a closed loop, the last joining the first. Up from 0 to 2 m at 10 kN and back
  // at 4 kN runs clockwise: twice the signed area is -24 kJ, so the work is +12 kJ.
  const double twice = pump::TwiceSignedArea(
      x.size(), [&](size_t k) { return x[k]; }, [&](size_t k) { return y[k]; });
  return -twice / 2;  // the shoelace is positive counter-clockwise
}

Status FillIntakePressure(const PumpCardInput& in, const PumpCardResult& pump,
                          const LoadingWell& well, Loading* out) {
  if (Status s = CheckPressure(well.tubing_pressure_pa, "tubing_pressure_pa"); !s.ok()) return s;
  if (Status s = CheckPressure(well.casing_pressure_pa, "casing_pressure_pa"); !s.ok()) return s;
  // Set ahead of the early returns below, so both flags hold even when no intake pressure is
  // found.
  out->tubing_pressure_given = well.tubing_pressure_pa.has_value();
  out->casing_pressure_given = well.casing_pressure_pa.has_value();
  if (in.pump_assumed) {
    out->intake_note = "pump depth, plunger and fluid assumed: no intake pressure";
    return Status::Ok();
  }
  // The negated comparison also turns away a NaN fluid load.
  if (pump.condition == PumpCondition::kRodPart || pump.condition == PumpCondition::kGasLock ||
      !(pump.fluid_load_n > 0)) {
    out->intake_note = "no fluid load on the plunger: no intake pressure";
    return Status::Ok();
  }
  const double gradient = in.fluid_density_kg_m3 * kGravity;  // Pa per m
  const double tubing = well.tubing_pressure_pa.value_or(in.wellhead_pressure_pa);
  const double area = kPi / 4 * in.plunger_diameter_m * in.plunger_diameter_m;
  out->discharge_pressure_pa = tubing + gradient * in.pump_depth_m;
  // The fluid load is the pressure difference across the plunger times its area, solved here for
  // the intake side. With 10 MPa of discharge pressure, 12 kN on 0.0015 m2 takes off 8 MPa and
  // leaves 2 MPa.
  double pi = out->discharge_pressure_pa - pump.fluid_load_n / area;
  // At a discharge pressure of 10 MPa the limit is -0.5 MPa: -0.4 is read as 0, while -0.6 ends
  // here with a note, intake_known not set and the discharge pressure already filled in.
  if (pi < -kIntakeNoiseShare * out->discharge_pressure_pa) {
    out->intake_note = "the fluid load is above the discharge pressure's (" +
                       std::to_string(static_cast<int>(pump.fluid_load_n)) +
                       " N): check pump depth, plunger and fluid density";
    return Status::Ok();
  }
  pi = std::max(0.0, pi);
  out->intake_known = true;
  out->intake_pressure_pa = pi;
  const double casing = well.casing_pressure_pa.value_or(0);
  // An intake of 2 MPa under 0.2 MPa of casing pressure, at 9000 Pa per m, gives 200 m of fluid. A
  // casing pressure above the intake's gives 0, which puts the fluid at pump depth.
  out->fluid_level_above_pump_m = std::max(0.0, (pi - casing) / gradient);
  out->depth_to_fluid_m = std::max(0.0, in.pump_depth_m - out->fluid_level_above_pump_m);
  char taken[96];
  std::snprintf(taken, sizeof taken, "not given (the card's wellhead pressure, %.2f MPa)",
                in.wellhead_pressure_pa / 1e6);
  out->intake_note = std::string("tubing-head pressure ") +
                     (well.tubing_pressure_pa ? "given" : taken) +
                     ", casing pressure " +
                     (well.casing_pressure_pa ? "given" : "not given (taken as 0)") +
                     ", the tubing liquid's gradient over the pump depth";
  return Status::Ok();
}

void FillPower(const PumpCardInput& in, const PumpCardResult& pump, Loading* out) {
  const double rate = in.strokes_per_minute / 60;  // cycles per second
  // Joules per cycle times cycles per second give watts: 12 kJ at 6 strokes per minute is 1.2 kW.
  // The absolute value makes the surface loop's direction irrelevant, unlike the pump's below.
  out->polished_rod_power_w = std::fabs(LoopWork(in.position_m, in.load_n)) * rate;
  std::vector<double> x(pump.points.size()), y(pump.points.size());
  for (size_t k = 0; k < x.size(); ++k) {
    x[k] = pump.points[k].position_m;
    y[k] = pump.points[k].load_n;
  }
  // The pump card in physical order runs clockwise when the pump lifts.
  out->pump_power_w = std::max(0.0, LoopWork(x, y)) * rate;
  out->lift_efficiency =
      out->polished_rod_power_w > 0 ? out->pump_power_w / out->polished_rod_power_w : 0;
}

}  // namespace tervolin::loading
