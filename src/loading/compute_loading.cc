// ComputeLoading: the rods, the intake, the power and the gearbox of one
// card, each from the pump card's own solution and the surface card.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "gearbox_torque.h"
#include "intake_pressure.h"
#include "platform/guarded.h"
#include "pump/orientation.h"
#include "pump/rod_loads.h"
#include "taper_loading.h"
#include "tervolin/loading.h"
#include "unit_kinematics.h"

namespace tervolin {
namespace {

using loading::FillGearboxTorque;
using loading::FillIntakePressure;
using loading::FillPower;
using loading::FillTaperLoading;
using loading::UnitModel;

// A card's stroke further than this share from its unit's.
constexpr double kStrokeMismatchShare = 0.1;

// Every figure of a result is a finite number.
bool AllFinite(const Loading& r) {
  for (const TaperLoading& t : r.tapers) {
    for (double v : {t.max_load_n, t.min_load_n, t.max_stress_pa, t.min_stress_pa,
                     t.allowable_stress_pa, t.goodman_loading}) {
      if (!std::isfinite(v)) return false;
    }
  }
  for (double v : {r.bottom_min_load_n, r.compression_length_m, r.polished_rod_power_w,
                   r.pump_power_w, r.lift_efficiency, r.intake_pressure_pa,
                   r.fluid_level_above_pump_m, r.depth_to_fluid_m, r.peak_torque_nm,
                   r.balanced_counterbalance, r.counterbalance_effect_n}) {
    if (!std::isfinite(v)) return false;
  }
  for (const auto* v : {&r.net_torque_nm, &r.permissible_load_n}) {
    for (double x : *v) {
      if (!std::isfinite(x)) return false;
    }
  }
  return true;
}

}  // namespace

Result<Loading> ComputeLoading(const PumpCardInput& input, const PumpCardResult& pump,
                               const LoadingWell& well) try {
  if (pump.points.size() != input.time_s.size()) {
    return Status::InvalidArgument("pump: not the pump card of this input (point counts differ)");
  }
  Result<pump::RodLoads> loads =
      pump::RodLoads::Make(input, pump.damping, std::max(1, pump.harmonics_used));
  if (!loads.ok()) return loads.status();
  // The surface card in its physical order, as the pump card's points.
  const PumpCardInput in = loads->reversed() ? pump::Reversed(input) : input;
  Loading out;
  if (Status s = FillTaperLoading(in, *loads, well, &out); !s.ok()) return s;
  if (Status s = FillIntakePressure(in, pump, well, &out); !s.ok()) return s;
  FillPower(in, pump, &out);
  if (!well.unit) {
    out.torque_note = "no pumping unit given: no gearbox torque";
  } else {
    Result<UnitModel> unit = UnitModel::Make(*well.unit);
    if (!unit.ok()) return unit.status();
    FillGearboxTorque(*unit, in.time_s, in.position_m, in.load_n, 60 / in.strokes_per_minute,
                      well.times_measured, &out);
    const std::string name =
        well.unit->designation.empty() ? std::string("the given unit") : well.unit->designation;
    out.torque_note = name + (well.times_measured ? ", crank angle from the card's times"
                                                  : ", crank angle from the positions");
    if (!(well.unit->gearbox_rating_nm > 0)) out.torque_note += "; no gearbox rating";
    // A card of another stroke than the unit's was taken on another crank
    // hole or another unit: its torque factors are not these.
    const auto [lo, hi] = std::minmax_element(in.position_m.begin(), in.position_m.end());
    const double card_stroke = *hi - *lo;
    if (std::fabs(card_stroke - unit->stroke_m()) > kStrokeMismatchShare * unit->stroke_m()) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "; the card's stroke (%.2f m) is not the unit's (%.2f m): check the unit and "
                    "its crank hole",
                    card_stroke, unit->stroke_m());
      out.torque_note += text;
    }
  }
  if (!AllFinite(out)) {
    return Status::InvalidArgument("the input's values are too large for finite loading figures");
  }
  return out;
} catch (...) {
  return CaughtStatus("loading");
}

}  // namespace tervolin
