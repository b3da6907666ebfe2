// SimulateSurfaceCard: the rods as lumped masses and springs (the damped
// wave equation by explicit central differences in time), driven by the
// polished rod's motion at the top, with the pump chamber, the stops of a
// tagging plunger or the free end of a parted string at the bottom.
//
// Only the motion about the static state is simulated: the buoyant weight
// of the rods hanging from the surface is added to the surface load, and
// the pump's load is taken with the same convention (0 with the travelling
// valve open, the fluid load with the standing valve open).
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>

#include "platform/guarded.h"
#include "pump_chamber.h"
#include "rod_string.h"
#include "tervolin/pump_card.h"

namespace tervolin {
namespace {

using pump::kPi;

constexpr double kElementLength = 25;  // m, target length of one rod element
constexpr double kCourant = 0.7;       // share of the stability limit the time step takes
constexpr int kMaxCycles = 40;
constexpr double kSettled = 1e-5;  // cycle-to-cycle change of the surface load, share of its range
constexpr double kDeadShare =
    0.05;  // chamber volume below the plunger's lowest point, share of swept

Status CheckSimulation(const SimulationInput& in) {
  for (const auto& [v, name, zero] :
       {std::tuple{in.load_noise_n, "load_noise_n", true},
        std::tuple{in.position_noise_m, "position_noise_m", true},
        std::tuple{in.pump.fill, "pump.fill", true},
        std::tuple{in.pump.travelling_valve_leak, "pump.travelling_valve_leak", true},
        std::tuple{in.pump.standing_valve_leak, "pump.standing_valve_leak", true},
        std::tuple{in.pump.tag_bottom_m, "pump.tag_bottom_m", true},
        std::tuple{in.pump.tag_top_m, "pump.tag_top_m", true},
        std::tuple{in.pump.parted_depth_m, "pump.parted_depth_m", true}}) {
    if (Status s = pump::CheckPositive(v, name, zero); !s.ok()) return s;
  }
  if (in.pump.fill > 1) return Status::InvalidArgument("pump.fill is above 1");
  if (in.points < kMinPumpCardPoints || in.points > kMaxCardPoints) {
    return Status::InvalidArgument("points is not within " + std::to_string(kMinPumpCardPoints) +
                                   ".." + std::to_string(kMaxCardPoints));
  }
  if (in.surface_position_m.empty()) {
    if (Status s = pump::CheckPositive(in.stroke_m, "stroke_m"); !s.ok()) return s;
  } else {
    if (in.surface_position_m.size() < 4) {
      return Status::InvalidArgument("surface_position_m: fewer than 4 points");
    }
    if (Status s = pump::CheckFinite(in.surface_position_m, "surface_position_m"); !s.ok()) {
      return s;
    }
  }
  return Status::Ok();
}

// The polished rod's position over the cycle: harmonic, or the given
// samples joined by a periodic Catmull-Rom spline (smooth velocity, so the
// rods are not jerked at every sample).
class SurfaceMotion {
 public:
  SurfaceMotion(const SimulationInput& in, double period)
      : samples_(in.surface_position_m), stroke_(in.stroke_m), period_(period) {}

  double operator()(double t) const {
    const double phase = t / period_ - std::floor(t / period_);
    if (samples_.empty()) return stroke_ * (1 - std::cos(2 * kPi * phase)) / 2;
    const long m = static_cast<long>(samples_.size());
    const double x = phase * static_cast<double>(m);
    const long j = static_cast<long>(x);
    const double f = x - static_cast<double>(j);
    auto at = [&](long i) { return samples_[static_cast<size_t>(((i % m) + m) % m)]; };
    const double p0 = at(j - 1), p1 = at(j), p2 = at(j + 1), p3 = at(j + 2);
    return p1 + 0.5 * f *
                    (p2 - p0 + f * (2 * p0 - 5 * p1 + 4 * p2 - p3 + f * (3 * (p1 - p2) + p3 - p0)));
  }

 private:
  const std::vector<double>& samples_;
  double stroke_;
  double period_;
};

// Normal deviates by Box and Muller from a 64-bit Mersenne Twister: the
// same seed gives the same numbers on every platform.
class Noise {
 public:
  explicit Noise(uint64_t seed) : engine_(seed) {}
  double Normal() {
    if (has_spare_) {
      has_spare_ = false;
      return spare_;
    }
    const double scale = 1.0 / 18446744073709551616.0;  // 2^-64
    const double u1 = (static_cast<double>(engine_()) + 0.5) * scale;
    const double u2 = static_cast<double>(engine_()) * scale;
    const double r = std::sqrt(-2 * std::log(u1));
    spare_ = r * std::sin(2 * kPi * u2);
    has_spare_ = true;
    return r * std::cos(2 * kPi * u2);
  }

 private:
  std::mt19937_64 engine_;
  double spare_ = 0;
  bool has_spare_ = false;
};

struct Element {
  double dx, area, stiffness;  // stiffness E A / dx
};

// The rods down to the pump, or to the break, as elements with their
// masses lumped at the nodes between them.
struct RodModel {
  std::vector<Element> elements;
  std::vector<double> mass;  // kg, one per node (elements + 1)
  double weight = 0;         // buoyant weight, N
  double stretch_per_n = 0;  // m per N of load at the bottom
};

RodModel ModelRods(const pump::RodString& full, const SimulationInput& in, bool parted) {
  RodModel rods;
  double depth = 0;
  const double end = parted ? in.pump.parted_depth_m : full.length_m;
  for (const pump::RodElement& s : full.sections) {
    const double length = std::min(s.length_m, end - depth);
    if (length <= 0) break;
    const int n = std::max(2, static_cast<int>(std::ceil(length / kElementLength)));
    for (int i = 0; i < n; ++i) {
      rods.elements.push_back({length / n, s.area_m2, in.modulus_pa * s.area_m2 * n / length});
    }
    rods.weight +=
        (in.rod_density_kg_m3 - in.fluid_density_kg_m3) * pump::kGravity * s.area_m2 * length;
    rods.stretch_per_n += length / (in.modulus_pa * s.area_m2);
    depth += length;
  }
  rods.mass.assign(rods.elements.size() + 1, 0);
  for (size_t e = 0; e < rods.elements.size(); ++e) {
    const double half = in.rod_density_kg_m3 * rods.elements[e].area * rods.elements[e].dx / 2;
    rods.mass[e] += half;
    rods.mass[e + 1] += half;
  }
  return rods;
}

// The pump's chamber for a plunger of `area` sweeping `plunger_stroke`
// between intake and discharge pressure, with the pump's fill, gas and
// leaks (the leaks as conductances that lose their share of the swept
// volume over a period).
pump::ChamberSettings ChamberFor(const SimulationInput& in, double area, double discharge,
                                 double plunger_stroke, double period) {
  pump::ChamberSettings cs;
  cs.plunger_area_m2 = area;
  cs.discharge_pa = discharge;
  cs.intake_pa = in.intake_pressure_pa;
  cs.swept_volume_m3 = area * plunger_stroke;
  cs.fill = in.pump.fill;
  cs.gas = in.pump.gas;
  cs.dead_volume_m3 = kDeadShare * cs.swept_volume_m3;
  if (cs.gas && cs.fill <= 0) {
    // Gas lock: a compression ratio too small to reach Pd from Pi.
    cs.dead_volume_m3 = 1.5 * cs.swept_volume_m3 / (discharge / in.intake_pressure_pa - 1);
    cs.start_with_gas = true;
  }
  const double dp = discharge - in.intake_pressure_pa;
  cs.tv_conductance = in.pump.travelling_valve_leak * cs.swept_volume_m3 / (period * dp);
  cs.sv_conductance = in.pump.standing_valve_leak * cs.swept_volume_m3 / (period * dp);
  return cs;
}

// The time steps of one cycle: per_point steps between two card points.
struct StepPlan {
  int per_point = 1, steps = 1;
  double dt = 0;  // s
};

// Time step: the Courant limit of the shortest element, and the bottom
// node's own limit with the stiffest chamber and the stops pressing on it.
StepPlan PlanSteps(const RodModel& rods, const pump::RodString& full, double chamber_stiffness,
                   double period, int points) {
  const double contact = rods.elements.back().stiffness;
  double dt_limit = rods.elements[0].dx / full.wave_speed_m_s;
  for (const Element& e : rods.elements) dt_limit = std::min(dt_limit, e.dx / full.wave_speed_m_s);
  dt_limit =
      std::min(dt_limit, 2 / std::sqrt((contact * 2 + chamber_stiffness) / rods.mass.back()));
  StepPlan plan;
  plan.per_point = std::max(1, static_cast<int>(std::ceil(period / (kCourant * dt_limit) / points)));
  plan.steps = points * plan.per_point;
  plan.dt = period / plan.steps;
  return plan;
}

// The last cycle's samples, one per card point.
struct Cycle {
  std::vector<double> load;       // surface load, N
  std::vector<double> plunger;    // bottom node's height, m
  std::vector<double> pump_load;  // load at the pump, N
};

// Runs the rods cycle after cycle until the surface load repeats itself,
// a tagging pump's stops put in once the free run has shown the
// plunger's travel.
Cycle RunToSteadyState(const SimulationInput& in, const RodModel& rods, double damping_per_s,
                       const SurfaceMotion& motion, const StepPlan& plan, bool parted, double area,
                       double stroke, pump::PumpChamber& chamber) {
  const std::vector<Element>& elements = rods.elements;
  const std::vector<double>& mass = rods.mass;
  const size_t nodes = elements.size() + 1;
  const int points = in.points, steps = plan.steps, per_point = plan.per_point;
  const double dt = plan.dt, c = damping_per_s;
  const double contact = elements.back().stiffness;

  std::vector<double> u(nodes, 0), u_prev(nodes, 0), u_next(nodes, 0), tension(elements.size());
  const double start = motion(0);
  std::fill(u.begin(), u.end(), start);
  u_prev = u;

  Cycle out;
  out.load.resize(static_cast<size_t>(points));
  out.plunger.resize(static_cast<size_t>(points));
  out.pump_load.resize(static_cast<size_t>(points));
  std::vector<double>& load = out.load;
  std::vector<double> last(static_cast<size_t>(points));
  double stop_low = -1e300, stop_high = 1e300;
  bool stops_set = in.pump.tag_bottom_m <= 0 && in.pump.tag_top_m <= 0;
  double low = 0, high = 0;  // the plunger's extremes in the last cycle
  double reference = start;  // plunger height origin for the chamber
  for (int cycle = 0; cycle < kMaxCycles; ++cycle) {
    double cycle_low = 1e300, cycle_high = -1e300;
    for (int step = 0; step < steps; ++step) {
      const double t = (static_cast<double>(cycle) * steps + step) * dt;
      const double z = u[nodes - 1];
      double bottom_force = 0;
      if (!parted) {
        bottom_force = chamber.Step(z - reference, dt);
        if (z < stop_low) bottom_force -= contact * (stop_low - z);
        if (z > stop_high) bottom_force += contact * (z - stop_high);
      }
      for (size_t e = 0; e < elements.size(); ++e)
        tension[e] = elements[e].stiffness * (u[e] - u[e + 1]);
      if (step % per_point == 0) {
        const size_t k = static_cast<size_t>(step / per_point);
        // The polished rod carries the top element and moves its own mass.
        const double acc = (motion(t + dt) - 2 * motion(t) + motion(t - dt)) / (dt * dt);
        const double vel = (motion(t + dt) - motion(t - dt)) / (2 * dt);
        load[k] = rods.weight + tension[0] + mass[0] * (acc + c * vel);
        out.plunger[k] = z;
        out.pump_load[k] = bottom_force;
      }
      cycle_low = std::min(cycle_low, z);
      cycle_high = std::max(cycle_high, z);
      const double damp = c * dt / 2;
      for (size_t i = 1; i < nodes; ++i) {
        const double below = i + 1 < nodes ? tension[i] : bottom_force;
        const double force = tension[i - 1] - below;
        u_next[i] = (2 * u[i] - (1 - damp) * u_prev[i] + dt * dt * force / mass[i]) / (1 + damp);
      }
      u_next[0] = motion(t + dt);
      u_prev.swap(u);
      u.swap(u_next);
    }
    low = cycle_low;
    high = cycle_high;
    if (!parted) {
      reference = std::max(low, stop_low);
      chamber.SetSweptVolume(area * std::max(high - reference, 1e-3 * stroke));
    }
    // Settled: the surface load repeats itself from one cycle to the next.
    const auto [lo, hi] = std::minmax_element(load.begin(), load.end());
    double change = 0;
    for (size_t k = 0; k < load.size(); ++k)
      change = std::max(change, std::fabs(load[k] - last[k]));
    last = load;
    const bool settled = cycle >= 2 && change <= kSettled * std::max(*hi - *lo, 1.0);
    if (settled && !stops_set) {
      // The free run has shown the plunger's travel; now cut it.
      stop_low = in.pump.tag_bottom_m > 0 ? low + in.pump.tag_bottom_m : -1e300;
      stop_high = in.pump.tag_top_m > 0 ? high - in.pump.tag_top_m : 1e300;
      stops_set = true;
      continue;
    }
    if (settled) break;
  }
  return out;
}

// The card at its points in time, with the noise asked for; the pump card
// from the plunger's lowest point (still for a parted string).
Result<SimulatedCard> SampleCard(const SimulationInput& in, const Cycle& cycle,
                                 const SurfaceMotion& motion, double period, bool parted,
                                 double fluid_load) {
  SimulatedCard out;
  out.expected_fluid_load_n = fluid_load;
  Noise noise(in.seed);
  const int points = in.points;
  const double lowest = *std::min_element(cycle.plunger.begin(), cycle.plunger.end());
  for (int k = 0; k < points; ++k) {
    const size_t i = static_cast<size_t>(k);
    const double t = period * k / points;
    out.time_s.push_back(t);
    const double dx = in.position_noise_m > 0 ? in.position_noise_m * noise.Normal() : 0;
    const double df = in.load_noise_n > 0 ? in.load_noise_n * noise.Normal() : 0;
    out.position_m.push_back(motion(t) + dx);
    out.load_n.push_back(cycle.load[i] + df);
    if (parted) {
      out.pump.push_back({0, 0});  // the pump no longer moves
    } else {
      out.pump.push_back({cycle.plunger[i] - lowest, cycle.pump_load[i]});
    }
  }
  for (size_t k = 0; k < out.load_n.size(); ++k) {
    if (!std::isfinite(out.load_n[k]) || !std::isfinite(out.position_m[k])) {
      return Status::InvalidArgument("the simulation did not stay finite for this input");
    }
  }
  return out;
}

}  // namespace

Result<SimulatedCard> SimulateSurfaceCard(const SimulationInput& in) try {
  const Result<pump::RodString> full = pump::CheckedRods(in);
  if (!full.ok()) return full.status();
  if (Status s = CheckSimulation(in); !s.ok()) return s;
  const bool parted = in.pump.parted_depth_m > 0;
  if (parted && in.pump.parted_depth_m >= full->length_m) {
    return Status::InvalidArgument("pump.parted_depth_m is not above the rod string's end");
  }
  const double area = pump::CircleArea(in.plunger_diameter_m);
  const double discharge =
      in.fluid_density_kg_m3 * pump::kGravity * in.pump_depth_m + in.wellhead_pressure_pa;
  if (in.intake_pressure_pa >= discharge) {
    return Status::InvalidArgument("intake_pressure_pa is not below the pump's discharge pressure");
  }
  if (in.pump.gas && in.intake_pressure_pa <= 0) {
    return Status::InvalidArgument("intake_pressure_pa must be above 0 for a pump with gas");
  }
  const double fluid_load = (discharge - in.intake_pressure_pa) * area;
  const RodModel rods = ModelRods(*full, in, parted);

  const double period = 60 / in.strokes_per_minute;
  const SurfaceMotion motion(in, period);
  double stroke = in.stroke_m;
  if (!in.surface_position_m.empty()) {
    const auto [lo, hi] =
        std::minmax_element(in.surface_position_m.begin(), in.surface_position_m.end());
    stroke = *hi - *lo;
  }
  // The plunger's stroke to start from: the polished rod's, less the
  // stretch of the fluid load (the measured stroke replaces it each cycle).
  const double plunger_stroke = std::max(0.2 * stroke, stroke - fluid_load * rods.stretch_per_n);
  const pump::ChamberSettings cs = ChamberFor(in, area, discharge, plunger_stroke, period);
  pump::PumpChamber chamber(cs);

  const double chamber_stiffness =
      parted ? 0 : area * area * cs.bulk_modulus_pa / cs.dead_volume_m3;
  const StepPlan plan = PlanSteps(rods, *full, chamber_stiffness, period, in.points);
  const Cycle cycle = RunToSteadyState(in, rods, full->damping_per_s, motion, plan, parted, area,
                                       stroke, chamber);
  return SampleCard(in, cycle, motion, period, parted, fluid_load);
} catch (...) {
  return CaughtStatus("pump card");
}

}  // namespace tervolin
