// SimulateLoads: a kinematic card (rod weight, fluid load picked up over
// the rod stretch, released where the plunger meets the fluid) shaped by
// the condition.
#include "card_model.h"

#include <algorithm>
#include <cmath>

namespace tervolin::app {
namespace {

// Makes synthetic rod loads for one pump stroke, from a well's parameters and a condition's name.
// The rod sections give weight and elasticity and the fluid column gives the load to lift; the
// condition then changes a few shape factors, and one pass round the stroke turns these into loads
// with noise. ConditionMix supplies the names and how often each should occur. Random numbers come
// only from the caller's generator, so its state decides the result along with the arguments.
constexpr double kG = 9.81;
constexpr double kSteelDensity = 7850;
constexpr double kSteelModulus = 2.1e11;

}  // namespace

// The shares add up to 1. The names must match the strings SimulateLoads compares; "full" matches
// none of them and so keeps the default shape, as would a misspelt name.
const std::vector<ConditionShare>& ConditionMix() {
  static const std::vector<ConditionShare> mix = {{"full", 0.50},
                                                  {"fluid_pound", 0.18},
                                                  {"gas_interference", 0.10},
                                                  {"travelling_valve_leak", 0.06},
                                                  {"standing_valve_leak", 0.06},
                                                  {"hitting_down", 0.04},
                                                  {"gas_lock", 0.03},
                                                  {"rod_part", 0.03}};
  return mix;
}

Result<std::vector<double>> SimulateLoads(const JingParam& well, const std::string& condition,
                                          int points, std::mt19937_64& rng) {
  const double lengths[3] = {well.Gcd1, well.Gcd2, well.Gcd3};
  const double diameters[3] = {well.Gzj1, well.Gzj2, well.Gzj3};
  // Held to 1 to 3 so that the loop stays inside the two arrays.
  const int sections = std::clamp(static_cast<int>(well.gjs), 1, 3);
  double weight = 0, compliance = 0;
  for (int i = 0; i < sections; ++i) {
    const double area = M_PI / 4 * diameters[i] * diameters[i];
    if (lengths[i] <= 0 || area <= 0) {
      return Status::InvalidArgument("rod section " + std::to_string(i + 1) +
                                     " has no length or diameter");
    }
    weight += kSteelDensity * kG * area * lengths[i];
    // Sections stretch like springs in series, so their length / (modulus * area) adds up to
    // metres per newton.
    compliance += lengths[i] / (kSteelModulus * area);
  }
  if (well.sl <= 0 || well.n <= 0 || well.Dp <= 0 || well.Lp <= 0) {
    return Status::InvalidArgument("the well has no stroke, rate, plunger or pump depth");
  }
  // Vw is taken as a ratio of water to the rest: 3 gives a water share of 0.75.
  const double water = well.Vw / (1 + well.Vw);
  const double fluid_density = water * well.Smd + (1 - water) * well.Yymd;
  const double buoyant = weight * (1 - fluid_density / kSteelDensity);
  const double plunger = M_PI / 4 * well.Dp * well.Dp;
  // Lift against the fluid column above the working level, plus the tubing pressure.
  const double level = std::clamp(static_cast<double>(well.Hd), 0.0, 0.8 * well.Lp);
  double fluid = (fluid_density * kG * (well.Lp - level) + well.Pwh) * plunger;

  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> noise(0, 1);
  double fill = 1, release = 0.06, upstroke_decay = 0, downstroke_carry = 0, rods = 1;
  if (condition == "fluid_pound") fill = 0.45 + 0.35 * u(rng), release = 0.03;
  if (condition == "gas_interference") fill = 0.55 + 0.3 * u(rng), release = 0.25;
  if (condition == "travelling_valve_leak") upstroke_decay = 0.25 + 0.2 * u(rng);
  if (condition == "standing_valve_leak") downstroke_carry = 0.2 + 0.2 * u(rng);
  if (condition == "gas_lock") fluid *= 0.08, fill = 0.2, release = 0.4;
  if (condition == "rod_part") fluid = 0, rods = 0.3 + 0.4 * u(rng);
  // The part of the stroke spent stretching the rods: 20000 N at 1e-5 m/N over a 2 m stroke gives
  // 0.1. It must come after the condition has changed fluid. The lower limit keeps the division by
  // stretch below valid when rod_part sets fluid to 0.
  const double stretch = std::clamp(fluid * compliance / well.sl, 0.02, 0.45);
  // Inertia of the rods in harmonic motion.
  const double omega = 2 * M_PI * well.n / 60;
  const double inertia = weight * rods / kG * omega * omega * well.sl / 2;

  std::vector<double> loads(static_cast<size_t>(points));
  for (int i = 0; i < points; ++i) {
    const double phase = 2 * M_PI * i / points;
    // Height in the stroke: 0 at the bottom, 1 at the top halfway through the points, and back.
    const double w = (1 - std::cos(phase)) / 2;
    double share;
    if (i <= points / 2) {
      share = std::min(1.0, w / stretch) * (1 - upstroke_decay * w);
    } else {
      // On the way down, fill 0.6, release 0.03 and stretch 0.1 hold the full load until w is 0.7
      // and let go of it all by 0.57.
      share = std::clamp((w - fill + release) / (release + stretch), 0.0, 1.0);
      share = std::max(share, downstroke_carry * (1 - w));
    }
    double load = buoyant * rods + fluid * share + inertia * std::cos(phase);
    if (condition == "hitting_down" && w < 0.04 && i > points / 2) load -= 0.35 * fluid;
    load += noise(rng) * 0.004 * (buoyant + fluid);
    loads[static_cast<size_t>(i)] = std::max(0.0, load);
  }
  return loads;
}

}  // namespace tervolin::app
