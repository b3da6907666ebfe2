// A stored card's loading row (table CardLoading): StoredCardLoading and
// CardLoadingRowOf.
#include <utility>
#include <vector>

#include "tervolin/reanalysis.h"

namespace tervolin {

CardLoadingRow CardLoadingRowOf(const Loading& l, std::string well, std::string time) {
  CardLoadingRow row;
  row.well_name = std::move(well);
  row.test_time = std::move(time);
  std::vector<std::string> assumed;
  if (l.rods_assumed) assumed.push_back("rods");
  if (!l.tapers.empty()) {
    row.goodman_loading = l.highest_goodman_loading;
    if (l.highest_goodman_taper >= 0) row.goodman_taper = l.highest_goodman_taper + 1;
    row.bottom_min_load_kn = l.bottom_min_load_n / 1000;
    row.compression_length_m = l.bottom_in_compression ? l.compression_length_m : 0.0;
    for (const TaperLoading& t : l.tapers) {
      if (t.grade_assumed) {
        assumed.push_back("grades");
        break;
      }
    }
  }
  row.polished_rod_power_kw = l.polished_rod_power_w / 1000;
  row.pump_power_kw = l.pump_power_w / 1000;
  if (l.intake_known) {
    row.intake_pressure_mpa = l.intake_pressure_pa / 1e6;
    row.fluid_level_m = l.fluid_level_above_pump_m;
    row.depth_to_fluid_m = l.depth_to_fluid_m;
    if (!l.tubing_pressure_given) assumed.push_back("tubing pressure");
    if (!l.casing_pressure_given) assumed.push_back("casing pressure");
  }
  if (l.torque_known) {
    row.peak_torque_knm = l.peak_torque_nm / 1000;
    if (l.gearbox_rating_nm > 0) row.gearbox_loading = l.gearbox_loading;
    // kN m for crank weights, kN for an air cylinder, as the command shows it.
    row.counterbalance_change = l.counterbalance_change / 1000;
  }
  for (size_t i = 0; i < assumed.size(); ++i) row.assumed += (i ? ", " : "") + assumed[i];
  return row;
}

std::optional<CardLoadingRow> StoredCardLoading(const PumpCardInput& input,
                                                const PumpCardResult& pump,
                                                const LoadingWell* well, std::string well_name,
                                                std::string time) {
  LoadingWell data = well ? *well : LoadingWell{};
  data.tubing_pressure_pa = input.wellhead_pressure_pa;  // the well record's
  data.times_measured = false;  // the decoder's times, not the controller's
  Result<Loading> loading = ComputeLoading(input, pump, data);
  // What of the well's data does not fit the card is left out, the rest
  // kept: the unit, then the grades (then assumed, and said so).
  if (!loading.ok() && data.unit) {
    data.unit.reset();
    loading = ComputeLoading(input, pump, data);
  }
  if (!loading.ok() && (!data.rod_grades.empty() || !data.tensile_strength_pa.empty())) {
    data.rod_grades.clear();
    data.tensile_strength_pa.clear();
    if (well) data.unit = well->unit;
    loading = ComputeLoading(input, pump, data);
    if (!loading.ok() && data.unit) {
      data.unit.reset();
      loading = ComputeLoading(input, pump, data);
    }
  }
  if (!loading.ok()) return std::nullopt;
  return CardLoadingRowOf(*loading, std::move(well_name), std::move(time));
}

}  // namespace tervolin
