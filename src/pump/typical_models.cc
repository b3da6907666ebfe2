// Typical pump models of the named conditions, and the pump card input of
// a simulated card.
#include "platform/guarded.h"
#include "tervolin/pump_card.h"

namespace tervolin {

// Each case changes only the fields that set its condition apart and leaves the rest at
// PumpModel's defaults, so a full pump is the default model itself. The rod length is read for a
// rod part alone. An exception leaves as a status through the handler at the end.
Result<PumpModel> TypicalPumpModel(PumpCondition condition, double rod_length_m) try {
  PumpModel m;
  switch (condition) {
    case PumpCondition::kFull:
      return m;
    case PumpCondition::kFluidPound:
      m.fill = 0.6;
      return m;
    case PumpCondition::kGasInterference:
      m.fill = 0.6;
      m.gas = true;
      return m;
    case PumpCondition::kGasLock:
      m.fill = 0;
      m.gas = true;
      return m;
    case PumpCondition::kTravellingValveLeak:
      m.travelling_valve_leak = 2.0;
      return m;
    case PumpCondition::kStandingValveLeak:
      m.standing_valve_leak = 1.5;
      return m;
    case PumpCondition::kHittingDown:
      m.tag_bottom_m = 0.15;
      return m;
    case PumpCondition::kHittingUp:
      m.tag_top_m = 0.15;
      return m;
    case PumpCondition::kRodPart:
      // Written as a negation so that NaN is refused along with zero and negative lengths.
      if (!(rod_length_m > 0)) return Status::InvalidArgument("rod_length_m is not above 0");
      // Rods of 1500 m part at 600 m.
      m.parted_depth_m = 0.4 * rod_length_m;
      return m;
    // Leaves the switch for the error below, as a value outside the enum also does.
    case PumpCondition::kUnknown:
      break;
  }
  return Status::InvalidArgument("no typical model for this condition");
} catch (...) {
  return CaughtStatus("pump card");
}

// Carries over the simulated card and the well it was made with, so the pump card is computed with
// the same rods, material and damping. Nothing is checked here, and input fields not set below
// keep their defaults.
PumpCardInput PumpCardInputFromSimulation(const SimulationInput& well, const SimulatedCard& card) {
  PumpCardInput in;
  in.time_s = card.time_s;
  in.position_m = card.position_m;
  in.load_n = card.load_n;
  in.rods = well.rods;
  in.pump_depth_m = well.pump_depth_m;
  in.plunger_diameter_m = well.plunger_diameter_m;
  in.fluid_density_kg_m3 = well.fluid_density_kg_m3;
  in.strokes_per_minute = well.strokes_per_minute;
  in.wellhead_pressure_pa = well.wellhead_pressure_pa;
  in.intake_pressure_pa = well.intake_pressure_pa;
  in.modulus_pa = well.modulus_pa;
  in.rod_density_kg_m3 = well.rod_density_kg_m3;
  in.damping = well.damping;
  return in;
}

}  // namespace tervolin
