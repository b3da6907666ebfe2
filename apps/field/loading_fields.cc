// A card's loading for people: its JSON, its text and the well data read
// from what they type.
#include "field/loading_fields.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "field/vocabulary.h"

namespace tervolin::app {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(at, end - at);
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    out.push_back(part);
    at = end + 1;
  }
  return out;
}

// Numbers of a comma list; empty items are 0 when allow_empty.
Result<std::vector<double>> Numbers(const std::string& text, const char* field, bool allow_empty) {
  std::vector<double> out;
  for (const std::string& part : Split(text)) {
    if (part.empty() && allow_empty) {
      out.push_back(0);
      continue;
    }
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(part.c_str(), &end);
    if (part.empty() || errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0) {
      return Status::InvalidArgument(std::string(field) + ": '" + part +
                                     "' is not a number of 0 or more");
    }
    out.push_back(v);
  }
  return out;
}

double R(double v, int decimals) { return vocab::Rounded(v, decimals); }

}  // namespace

LoadingWellText MergedLoadingText(const LoadingWellText& a, const LoadingWellText& b) {
  LoadingWellText out = a;
  for (auto [mine, theirs] :
       {std::pair{&out.rod_grades, &b.rod_grades},
        std::pair{&out.tensile_strength_mpa, &b.tensile_strength_mpa},
        std::pair{&out.unit, &b.unit}, std::pair{&out.unit_geometry_m, &b.unit_geometry_m},
        std::pair{&out.unit_kind, &b.unit_kind}, std::pair{&out.rotation, &b.rotation}}) {
    if (mine->empty()) *mine = *theirs;
  }
  for (auto [mine, theirs] :
       {std::pair{&out.service_factor, &b.service_factor},
        std::pair{&out.tubing_pressure_mpa, &b.tubing_pressure_mpa},
        std::pair{&out.casing_pressure_mpa, &b.casing_pressure_mpa},
        std::pair{&out.unbalance_kn, &b.unbalance_kn},
        std::pair{&out.counterbalance_moment_knm, &b.counterbalance_moment_knm},
        std::pair{&out.counterbalance_phase_deg, &b.counterbalance_phase_deg},
        std::pair{&out.movable_weights_kn, &b.movable_weights_kn},
        std::pair{&out.air_counterbalance_kn, &b.air_counterbalance_kn},
        std::pair{&out.gearbox_rating_knm, &b.gearbox_rating_knm}}) {
    if (!*mine) *mine = *theirs;
  }
  return out;
}

Result<LoadingWell> LoadingWellFromText(const LoadingWellText& t) {
  LoadingWell w;
  if (!t.rod_grades.empty()) w.rod_grades = Split(t.rod_grades);
  for (const std::string& grade : w.rod_grades) {
    if (grade.empty()) continue;  // that taper's grade not given
    if (Result<double> known = RodGradeTensileStrength(grade); !known.ok()) {
      return Status::InvalidArgument(known.status().message());
    }
  }
  if (!t.tensile_strength_mpa.empty()) {
    Result<std::vector<double>> v = Numbers(t.tensile_strength_mpa, "tensile strength", true);
    if (!v.ok()) return v.status();
    for (double x : *v) w.tensile_strength_pa.push_back(x * 1e6);
  }
  if (t.service_factor) w.service_factor = *t.service_factor;
  if (t.tubing_pressure_mpa) w.tubing_pressure_pa = *t.tubing_pressure_mpa * 1e6;
  if (t.casing_pressure_mpa) w.casing_pressure_pa = *t.casing_pressure_mpa * 1e6;
  if (t.unit.empty() && t.unit_geometry_m.empty()) return w;

  PumpingUnit unit;
  bool geometry = false;
  if (!t.unit.empty()) {
    Result<PumpingUnit> catalogued = CatalogueUnit(t.unit);
    if (catalogued.ok()) {
      unit = *catalogued;
      geometry = true;
    } else {
      Result<PumpingUnit> parsed = ParseUnitDesignation(t.unit);
      if (!parsed.ok()) return parsed.status();
      unit = *parsed;
    }
  }
  if (!t.unit_geometry_m.empty()) {
    Result<std::vector<double>> d = Numbers(t.unit_geometry_m, "unit geometry", false);
    if (!d.ok()) return d.status();
    if (d->size() != 6) {
      return Status::InvalidArgument("unit geometry: six lengths A,C,I,K,P,R in metres");
    }
    unit.a_m = (*d)[0], unit.c_m = (*d)[1], unit.i_m = (*d)[2];
    unit.k_m = (*d)[3], unit.p_m = (*d)[4], unit.r_m = (*d)[5];
    geometry = true;
  }
  if (!geometry) {
    return Status::InvalidArgument("unit \"" + t.unit +
                                   "\" is not in the catalogue: give its geometry A,C,I,K,P,R");
  }
  if (!t.unit_kind.empty()) {
    if (t.unit_kind == "conventional") {
      unit.kind = UnitKind::kConventional;
    } else if (t.unit_kind == "phased") {
      unit.kind = UnitKind::kPhasedCrank;
    } else if (t.unit_kind == "air") {
      unit.kind = UnitKind::kAirBalanced;
    } else {
      return Status::InvalidArgument("unit kind: '" + t.unit_kind +
                                     "' is not conventional, phased or air");
    }
  }
  if (!t.rotation.empty()) {
    if (t.rotation == "cw") {
      unit.rotation = CrankRotation::kClockwise;
    } else if (t.rotation == "ccw") {
      unit.rotation = CrankRotation::kCounterClockwise;
    } else {
      return Status::InvalidArgument("rotation: '" + t.rotation + "' is not cw or ccw");
    }
  }
  if (t.unbalance_kn) unit.structural_unbalance_n = *t.unbalance_kn * 1000;
  if (t.counterbalance_moment_knm) unit.counterbalance_moment_nm = *t.counterbalance_moment_knm * 1000;
  if (t.counterbalance_phase_deg) unit.counterbalance_phase_rad = *t.counterbalance_phase_deg * kPi / 180;
  if (t.movable_weights_kn) unit.movable_weights_n = *t.movable_weights_kn * 1000;
  if (t.air_counterbalance_kn) unit.air_counterbalance_n = *t.air_counterbalance_kn * 1000;
  if (t.gearbox_rating_knm) unit.gearbox_rating_nm = *t.gearbox_rating_knm * 1000;
  w.unit = unit;
  return w;
}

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
