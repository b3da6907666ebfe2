// SimulateLoads: the forward model of the pump card API (the damped wave
// equation on the well's rods with the pump as the lower boundary) in a
// typical model of the named condition, with measurement noise.
#include "cli/card_model.h"

#include <algorithm>
#include <cmath>

#include "tervolin/pump_card.h"

namespace tervolin::app {
namespace {

constexpr double kG = 9.81;

}  // namespace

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
  Result<PumpCondition> named = PumpConditionFromName(condition);
  if (!named.ok()) return named.status();
  Result<PumpModel> model = TypicalPumpModel(*named);
  if (!model.ok()) return model.status();
  // A travelling-valve leak the card shows: the typical one loses only a
  // few per cent of the fluid load on a short, fast well (the demo's at
  // 9 strokes a minute), a card no one would call leaking.
  if (*named == PumpCondition::kTravellingValveLeak) {
    model->travelling_valve_leak = std::max(model->travelling_valve_leak, 4.0);
  }

  SimulationInput in;
  const double lengths[3] = {well.Gcd1, well.Gcd2, well.Gcd3};
  const double diameters[3] = {well.Gzj1, well.Gzj2, well.Gzj3};
  for (int i = 0; i < std::clamp(static_cast<int>(well.gjs), 1, 3); ++i) {
    in.rods.push_back({lengths[i], diameters[i]});
  }
  const double water = well.Vw / (1 + well.Vw);
  in.fluid_density_kg_m3 = water * well.Smd + (1 - water) * well.Yymd;
  in.pump_depth_m = well.Lp;
  in.plunger_diameter_m = well.Dp;
  in.strokes_per_minute = well.n;
  in.stroke_m = well.sl;
  in.wellhead_pressure_pa = well.Pwh;
  // Submergence of the pump below the working fluid level.
  const double submergence = std::max(0.0, static_cast<double>(well.Hd - (well.H - well.Lp)));
  in.intake_pressure_pa = in.fluid_density_kg_m3 * kG * submergence;
  in.pump = *model;
  // A little of each card differs: how full the pump runs, and the noise.
  std::uniform_real_distribution<double> u(-1, 1);
  // A gas lock stays one: a fill above 0 with gas is a gas interference
  // whose valve opens, and the card would not be the condition it claims.
  if (in.pump.fill < 1 && in.pump.fill > 0) {
    in.pump.fill = std::clamp(in.pump.fill + 0.05 * u(rng), 0.05, 1.0);
  }
  in.points = points;
  const double fluid_load =
      (in.fluid_density_kg_m3 * kG * well.Lp + well.Pwh) * M_PI / 4 * well.Dp * well.Dp;
  in.load_noise_n = 0.004 * fluid_load;
  in.seed = rng();
  Result<SimulatedCard> card = SimulateSurfaceCard(in);
  if (!card.ok()) return card.status();
  std::vector<double> loads = card->load_n;
  for (double& n : loads) n = std::max(0.0, n);
  return loads;
}

}  // namespace tervolin::app
