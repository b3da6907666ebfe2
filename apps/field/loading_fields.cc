// A card's loading for people: its JSON and its text.
#include "field/loading_fields.h"

#include <cmath>
#include <cstdio>

#include "tervolin/loading_json.h"

namespace tervolin::app {

// Presents a computed loading as a JSON object or as lines of text. LoadingJson parses the text
// LoadingJsonText produces, so the field names and figures are settled there. LoadingText formats
// its own lines from the Loading, with rods first, then power, intake and torque, and leaves out
// figures whose known flag is not set.
nlohmann::json LoadingJson(const Loading& l) {
  // The library's vocabulary, read back whole: every figure keeps its bits.
  return nlohmann::json::parse(LoadingJsonText(l));
}

std::string LoadingText(const Loading& l) {
  std::string out;
  // One buffer serves each formatted line, so its content is appended to out before the next
  // snprintf overwrites it.
  char line[320];
  if (l.tapers.empty()) {
    out += "rods: " + l.rods_note + "\n";
  } else {
    // Tapers are numbered from 1 in the text. Lengths, forces and stresses are scaled for display:
    // a diameter_m of 0.022 prints as 22.0 mm, and a goodman_loading of 0.85 as 85 %.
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
  // The note is printed whether or not the intake is known, so a reader still gets a line when the
  // figures are absent.
  out += "intake: " + l.intake_note + "\n";
  if (l.torque_known) {
    // The share of the rating appears only for a rating above 0: a gearbox_loading of 0.724 adds
    // ", 72 % of the rating". The temporary string behind c_str() lives until the snprintf
    // statement ends, so the pointer holds for the call.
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
