// A card's loading for people: its JSON and its text.
#include "field/loading_fields.h"

#include <cmath>
#include <cstdio>

#include "field/vocabulary.h"

namespace tervolin::app {
namespace {

constexpr double kPi = 3.14159265358979323846;

double R(double v, int decimals) { return vocab::Rounded(v, decimals); }

}  // namespace

nlohmann::json LoadingJson(const Loading& l) {
  nlohmann::json tapers = nlohmann::json::array();
  for (const TaperLoading& t : l.tapers) {
    tapers.push_back({{"top_depth_m", R(t.top_depth_m, 1)},
                      {"length_m", R(t.length_m, 1)},
                      {"diameter_mm", R(t.diameter_m * 1000, 2)},
                      {"weight_in_air_N_per_m", R(t.weight_in_air_n_per_m, 2)},
                      {"max_load_kN", R(t.max_load_n / 1000, 3)},
                      {"min_load_kN", R(t.min_load_n / 1000, 3)},
                      {"max_stress_MPa", R(t.max_stress_pa / 1e6, 2)},
                      {"min_stress_MPa", R(t.min_stress_pa / 1e6, 2)},
                      {"grade", t.grade},
                      {"grade_assumed", t.grade_assumed},
                      {"tensile_strength_MPa", R(t.tensile_strength_pa / 1e6, 1)},
                      {"allowable_stress_MPa", R(t.allowable_stress_pa / 1e6, 2)},
                      {"goodman_loading", R(t.goodman_loading, 4)}});
  }
  nlohmann::json out = {
      {"rods",
       {{"assumed", l.rods_assumed},
        {"note", l.rods_note},
        {"service_factor", l.service_factor},
        {"tapers", tapers},
        {"highest_goodman_loading", R(l.highest_goodman_loading, 4)},
        {"highest_goodman_taper", l.highest_goodman_taper},
        {"weight_in_air_kN", R(l.rods_weight_in_air_n / 1000, 3)},
        {"weight_in_fluid_kN", R(l.rods_weight_in_fluid_n / 1000, 3)},
        {"bottom_min_load_kN", R(l.bottom_min_load_n / 1000, 3)},
        {"bottom_in_compression", l.bottom_in_compression},
        {"compression_length_m", R(l.compression_length_m, 1)}}},
      {"power",
       {{"polished_rod_kW", R(l.polished_rod_power_w / 1000, 3)},
        {"pump_kW", R(l.pump_power_w / 1000, 3)},
        {"lift_efficiency", R(l.lift_efficiency, 4)}}},
      {"intake",
       {{"known", l.intake_known},
        {"note", l.intake_note},
        {"tubing_pressure_given", l.tubing_pressure_given},
        {"casing_pressure_given", l.casing_pressure_given}}},
      {"torque", {{"known", l.torque_known}, {"note", l.torque_note}}}};
  if (l.intake_known) {
    out["intake"]["discharge_pressure_MPa"] = R(l.discharge_pressure_pa / 1e6, 4);
    out["intake"]["intake_pressure_MPa"] = R(l.intake_pressure_pa / 1e6, 4);
    out["intake"]["fluid_level_above_pump_m"] = R(l.fluid_level_above_pump_m, 1);
    out["intake"]["depth_to_fluid_m"] = R(l.depth_to_fluid_m, 1);
  }
  if (l.torque_known) {
    nlohmann::json curve = nlohmann::json::array();
    for (size_t k = 0; k < l.net_torque_nm.size(); ++k) {
      curve.push_back({{"crank_angle_deg", R(l.crank_angle_rad[k] * 180 / kPi, 2)},
                       {"net_kNm", R(l.net_torque_nm[k] / 1000, 3)},
                       {"rod_kNm", R(l.rod_torque_nm[k] / 1000, 3)},
                       {"counterbalance_kNm", R(l.counterbalance_torque_nm[k] / 1000, 3)}});
    }
    nlohmann::json permissible = nlohmann::json::array();
    for (size_t k = 0; k < l.permissible_load_n.size(); ++k) {
      permissible.push_back({{"position_m", R(l.permissible_position_m[k], 4)},
                             {"load_kN", R(l.permissible_load_n[k] / 1000, 3)},
                             {"upper", static_cast<bool>(l.permissible_upper[k])}});
    }
    nlohmann::json& t = out["torque"];
    t["peak_kNm"] = R(l.peak_torque_nm / 1000, 3);
    t["peak_upstroke_kNm"] = R(l.peak_upstroke_torque_nm / 1000, 3);
    t["peak_downstroke_kNm"] = R(l.peak_downstroke_torque_nm / 1000, 3);
    t["gearbox_rating_kNm"] = R(l.gearbox_rating_nm / 1000, 3);
    t["gearbox_loading"] = R(l.gearbox_loading, 4);
    t["counterbalance_effect_kN"] = R(l.counterbalance_effect_n / 1000, 3);
    t["balanced_counterbalance"] = R(l.balanced_counterbalance, 1);
    t["counterbalance_change"] = R(l.counterbalance_change, 1);
    t["balanced_peak_kNm"] = R(l.balanced_peak_torque_nm / 1000, 3);
    t["advice"] = l.counterbalance_advice;
    t["curve"] = curve;
    t["permissible_load"] = permissible;
  }
  return out;
}

std::string LoadingText(const Loading& l) {
  std::string out;
  char line[320];
  if (l.tapers.empty()) {
    out += "rods: " + l.rods_note + "\n";
  } else {
    for (size_t i = 0; i < l.tapers.size(); ++i) {
      const TaperLoading& t = l.tapers[i];
      std::snprintf(line, sizeof line,
                    "taper %zu (%.1f mm from %.0f m, grade %s%s): load %.2f..%.2f kN, stress "
                    "%.1f..%.1f MPa, Goodman loading %.0f %%\n",
                    i + 1, t.diameter_m * 1000, t.top_depth_m, t.grade.c_str(),
                    t.grade_assumed ? ", not given" : "", t.min_load_n / 1000, t.max_load_n / 1000,
                    t.min_stress_pa / 1e6, t.max_stress_pa / 1e6, t.goodman_loading * 100);
      out += line;
    }
    if (l.bottom_in_compression) {
      std::snprintf(line, sizeof line,
                    "compression at the bottom: %.2f kN, over %.0f m above the pump\n",
                    l.bottom_min_load_n / 1000, l.compression_length_m);
      out += line;
    }
  }
  std::snprintf(line, sizeof line,
                "power: polished rod %.2f kW, pump %.2f kW, lift efficiency %.0f %%\n",
                l.polished_rod_power_w / 1000, l.pump_power_w / 1000, l.lift_efficiency * 100);
  out += line;
  if (l.intake_known) {
    std::snprintf(line, sizeof line,
                  "intake pressure %.2f MPa (discharge %.2f MPa), fluid level %.0f m above the "
                  "pump, %.0f m from the surface\n",
                  l.intake_pressure_pa / 1e6, l.discharge_pressure_pa / 1e6,
                  l.fluid_level_above_pump_m, l.depth_to_fluid_m);
    out += line;
  }
  out += "intake: " + l.intake_note + "\n";
  if (l.torque_known) {
    std::snprintf(line, sizeof line,
                  "gearbox torque: peak %.1f kN m (up %.1f, down %.1f)%s; counterbalance effect "
                  "%.1f kN; %s\n",
                  l.peak_torque_nm / 1000, l.peak_upstroke_torque_nm / 1000,
                  l.peak_downstroke_torque_nm / 1000,
                  l.gearbox_rating_nm > 0
                      ? (", " + std::to_string(static_cast<int>(std::lround(l.gearbox_loading * 100))) +
                         " % of the rating").c_str()
                      : "",
                  l.counterbalance_effect_n / 1000, l.counterbalance_advice.c_str());
    out += line;
  }
  out += "torque: " + l.torque_note + "\n";
  return out;
}

}  // namespace tervolin::app
