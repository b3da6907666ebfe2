// LoadingJsonText: the loading's figures in the command's vocabulary.
#include <cmath>
#include <cstdio>
#include <string_view>

#include "tervolin/loading_json.h"

namespace tervolin {
namespace {

// Writes a Loading as one JSON object with the members rods, power, intake and torque, in that
// order. LoadingJsonText chains calls on a JsonText, which appends to a single string and keeps a
// stack of the brackets still to close, so each Open or OpenArray needs its Close before Take.
// Figures are converted to the unit their key names and rounded on the way. Figures that need a
// known intake or torque are left out without one, but the known flag and the note are still
// written.
constexpr double kPi = 3.14159265358979323846;

// Halves go away from zero. With 2 decimals 12.346 becomes 1234.6, then 1235, then 12.35.
double Rounded(double value, int decimals) {
  // Passed through so that Number can choose the word for it.
  if (!std::isfinite(value)) return value;
  const double scale = std::pow(10.0, decimals);
  const double r = std::round(value * scale) / scale;
  // Drops the sign of a negative zero: -0.0004 at 3 decimals rounds to -0 and would be printed
  // with its minus.
  return r == 0 ? 0.0 : r;
}

// A JSON text written in order: objects and arrays opened and closed,
// values after their keys.
class JsonText {
 public:
  explicit JsonText(NonFinite non_finite) : non_finite_(non_finite) {}

  // The key may be left out for the outermost object and for items of an array, where none is
  // written.
  JsonText& Open(std::string_view key = {}) { return Begin(key, '{'); }
  JsonText& OpenArray(std::string_view key) { return Begin(key, '['); }
  // Needs something open. The closed container is itself an item of its parent, so first_ goes
  // false and the next item gets its comma.
  JsonText& Close() {
    out_ += closers_.back();
    closers_.pop_back();
    first_ = false;
    return *this;
  }
  JsonText& Number(std::string_view key, double v) {
    Key(key);
    if (std::isfinite(v)) {
      char text[32];
      // 17 significant digits bring back the same double when read; the longest such text, about
      // 24 characters, fits the buffer.
      std::snprintf(text, sizeof text, "%.17g", v);
      out_ += text;
      // Read back as a floating-point number, not an integer.
      if (std::string_view(text).find_first_of(".eE") == std::string_view::npos) out_ += ".0";
    } else if (non_finite_ == NonFinite::kNull) {
      out_ += "null";
    } else {
      // These words are not standard JSON, so the reader has to accept them; kNull is the choice
      // for one that does not.
      out_ += std::isnan(v) ? "NaN" : v > 0 ? "Infinity" : "-Infinity";
    }
    return *this;
  }
  JsonText& Rounded(std::string_view key, double v, int decimals) {
    // The member hides the function of the same name, hence the namespace.
    return Number(key, tervolin::Rounded(v, decimals));
  }
  JsonText& Integer(std::string_view key, long long v) {
    Key(key);
    out_ += std::to_string(v);
    return *this;
  }
  JsonText& Bool(std::string_view key, bool v) {
    Key(key);
    out_ += v ? "true" : "false";
    return *this;
  }
  JsonText& Text(std::string_view key, std::string_view v) {
    Key(key);
    Quoted(v);
    return *this;
  }
  // Moves the text out, so it is the last call on the writer.
  std::string Take() { return std::move(out_); }

 private:
  JsonText& Begin(std::string_view key, char opener) {
    // The outermost value has no parent, so it takes neither comma nor key, and Key would read the
    // back of an empty closers_.
    if (!closers_.empty()) Key(key);
    out_ += opener;
    closers_ += opener == '{' ? '}' : ']';
    first_ = true;
    return *this;
  }
  // Goes before each item: a comma unless it is the first, and the key only inside an object.
  void Key(std::string_view key) {
    if (!first_) out_ += ',';
    first_ = false;
    if (closers_.back() == '}') {
      Quoted(key);
      out_ += ':';
    }
  }
  void Quoted(std::string_view v) {
    out_ += '"';
    for (const char ch : v) {
      // Where char is signed, a byte of 0x80 or more would be negative and fall under the control
      // characters below.
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += ch;
      } else if (c < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        out_ += escaped;
      } else {
        // Other bytes are copied as they are, so multi-byte UTF-8 stays whole.
        out_ += ch;
      }
    }
    out_ += '"';
  }

  NonFinite non_finite_;
  std::string out_;
  // Closing brackets still owed, the innermost last; its last character also tells Key whether it
  // is in an object or an array.
  std::string closers_;
  // True from an opening bracket until the first item after it.
  bool first_ = true;
};

}  // namespace

std::string LoadingJsonText(const Loading& l, NonFinite non_finite) {
  JsonText j(non_finite);
  j.Open().Open("rods");
  j.Bool("assumed", l.rods_assumed).Text("note", l.rods_note);
  j.Number("service_factor", l.service_factor);
  j.OpenArray("tapers");
  for (const TaperLoading& t : l.tapers) {
    j.Open()
        .Rounded("top_depth_m", t.top_depth_m, 1)
        .Rounded("length_m", t.length_m, 1)
        .Rounded("diameter_mm", t.diameter_m * 1000, 2)
        .Rounded("weight_in_air_N_per_m", t.weight_in_air_n_per_m, 2)
        .Rounded("max_load_kN", t.max_load_n / 1000, 3)
        .Rounded("min_load_kN", t.min_load_n / 1000, 3)
        .Rounded("max_stress_MPa", t.max_stress_pa / 1e6, 2)
        .Rounded("min_stress_MPa", t.min_stress_pa / 1e6, 2)
        .Text("grade", t.grade)
        .Bool("grade_assumed", t.grade_assumed)
        .Rounded("tensile_strength_MPa", t.tensile_strength_pa / 1e6, 1)
        .Rounded("allowable_stress_MPa", t.allowable_stress_pa / 1e6, 2)
        .Rounded("goodman_loading", t.goodman_loading, 4)
        .Close();
  }
  // Ends the tapers array only; rods stays open for the totals, and the Close ending their chain
  // shuts it.
  j.Close();
  j.Rounded("highest_goodman_loading", l.highest_goodman_loading, 4)
      .Integer("highest_goodman_taper", l.highest_goodman_taper)
      .Rounded("weight_in_air_kN", l.rods_weight_in_air_n / 1000, 3)
      .Rounded("weight_in_fluid_kN", l.rods_weight_in_fluid_n / 1000, 3)
      .Rounded("bottom_min_load_kN", l.bottom_min_load_n / 1000, 3)
      .Bool("bottom_in_compression", l.bottom_in_compression)
      .Rounded("compression_length_m", l.compression_length_m, 1)
      .Close();
  j.Open("power")
      .Rounded("polished_rod_kW", l.polished_rod_power_w / 1000, 3)
      .Rounded("pump_kW", l.pump_power_w / 1000, 3)
      .Rounded("lift_efficiency", l.lift_efficiency, 4)
      .Close();
  j.Open("intake")
      .Bool("known", l.intake_known)
      .Text("note", l.intake_note)
      .Bool("tubing_pressure_given", l.tubing_pressure_given)
      .Bool("casing_pressure_given", l.casing_pressure_given);
  if (l.intake_known) {
    j.Rounded("discharge_pressure_MPa", l.discharge_pressure_pa / 1e6, 4)
        .Rounded("intake_pressure_MPa", l.intake_pressure_pa / 1e6, 4)
        .Rounded("fluid_level_above_pump_m", l.fluid_level_above_pump_m, 1)
        .Rounded("depth_to_fluid_m", l.depth_to_fluid_m, 1);
  }
  j.Close();
  j.Open("torque").Bool("known", l.torque_known).Text("note", l.torque_note);
  if (l.torque_known) {
    // balanced_counterbalance and counterbalance_change go out undivided, and their keys name no
    // unit.
    j.Rounded("peak_kNm", l.peak_torque_nm / 1000, 3)
        .Rounded("peak_upstroke_kNm", l.peak_upstroke_torque_nm / 1000, 3)
        .Rounded("peak_downstroke_kNm", l.peak_downstroke_torque_nm / 1000, 3)
        .Rounded("gearbox_rating_kNm", l.gearbox_rating_nm / 1000, 3)
        .Rounded("gearbox_loading", l.gearbox_loading, 4)
        .Rounded("counterbalance_effect_kN", l.counterbalance_effect_n / 1000, 3)
        .Rounded("balanced_counterbalance", l.balanced_counterbalance, 1)
        .Rounded("counterbalance_change", l.counterbalance_change, 1)
        .Rounded("balanced_peak_kNm", l.balanced_peak_torque_nm / 1000, 3)
        .Text("advice", l.counterbalance_advice);
    j.OpenArray("curve");
    // The angle, rod and counterbalance arrays are read by the same index and must be at least as
    // long as net_torque_nm.
    for (size_t k = 0; k < l.net_torque_nm.size(); ++k) {
      j.Open()
          .Rounded("crank_angle_deg", l.crank_angle_rad[k] * 180 / kPi, 2)
          .Rounded("net_kNm", l.net_torque_nm[k] / 1000, 3)
          .Rounded("rod_kNm", l.rod_torque_nm[k] / 1000, 3)
          .Rounded("counterbalance_kNm", l.counterbalance_torque_nm[k] / 1000, 3)
          .Close();
    }
    j.Close().OpenArray("permissible_load");
    for (size_t k = 0; k < l.permissible_load_n.size(); ++k) {
      j.Open()
          .Rounded("position_m", l.permissible_position_m[k], 4)
          .Rounded("load_kN", l.permissible_load_n[k] / 1000, 3)
          .Bool("upper", static_cast<bool>(l.permissible_upper[k]))
          .Close();
    }
    j.Close();
  }
  // Closes torque and then the outermost object; the arrays above open and close within the if, so
  // this holds with torque unknown too.
  j.Close().Close();
  return j.Take();
}

}  // namespace tervolin
