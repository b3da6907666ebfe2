// A well's loading data from the texts people write: MergedLoadingText,
// LoadingWellFromText and the words of a unit's kind and rotation.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "tervolin/loading_data.h"

namespace tervolin {
namespace {

// Reads the loading data people write as text. MergedLoadingText fills the gaps of one set of
// texts from another, and LoadingWellFromText turns a set into a LoadingWell in SI units or
// returns an error saying what it could not read. Comma lists go through Split and Numbers, the
// words for kind and rotation through UnitKindNamed and CrankRotationNamed. The unit is built in
// layers, from catalogue or designation to geometry, kind, rotation and weights, and a later text
// given overrides what an earlier layer set.
constexpr double kPi = 3.14159265358979323846;

// Empty items are kept, since an item's place tells its taper: "D,,K" gives three items, and an
// empty text gives one empty item.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  // Equality is let through so that a comma at the end still yields its empty last item: "D,"
  // gives two.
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
    // The 0 holds the place, so the numbers after it stay with their own tapers.
    if (part.empty() && allow_empty) {
      out.push_back(0);
      continue;
    }
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(part.c_str(), &end);
    // An empty part needs its own test: strtod leaves end at the terminator and returns 0, which
    // would pass for a number.
    if (part.empty() || errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0) {
      return Status::InvalidArgument(std::string(field) + ": '" + part +
                                     "' is not a number of 0 or more");
    }
    out.push_back(v);
  }
  return out;
}

}  // namespace

// The words must match exactly, in lower case; the caller words the error for anything else.
std::optional<UnitKind> UnitKindNamed(const std::string& word) {
  if (word == "conventional") return UnitKind::kConventional;
  if (word == "phased") return UnitKind::kPhasedCrank;
  if (word == "air") return UnitKind::kAirBalanced;
  return std::nullopt;
}

std::optional<CrankRotation> CrankRotationNamed(const std::string& word) {
  if (word == "cw") return CrankRotation::kClockwise;
  if (word == "ccw") return CrankRotation::kCounterClockwise;
  return std::nullopt;
}

// What a gives wins, and b is used only where a gives nothing. The fields are listed by hand, so a
// new one must be added to its list or b's value is lost.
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
    // Tests whether a value is present, not its size, so a 0 given in a is kept.
    if (!*mine) *mine = *theirs;
  }
  return out;
}

Result<LoadingWell> LoadingWellFromText(const LoadingWellText& t) {
  LoadingWell w;
  if (!t.rod_grades.empty()) w.rod_grades = Split(t.rod_grades);
  for (const std::string& grade : w.rod_grades) {
    if (grade.empty()) continue;  // that taper's grade not given
    // Looked up only to refuse an unknown grade; the strength found is not kept.
    if (Result<double> known = RodGradeTensileStrength(grade); !known.ok()) {
      return Status::InvalidArgument(known.status().message());
    }
  }
  if (!t.tensile_strength_mpa.empty()) {
    Result<std::vector<double>> v = Numbers(t.tensile_strength_mpa, "tensile strength", true);
    if (!v.ok()) return v.status();
    // From MPa to Pa, 793 becomes 793000000; the 0 of an empty item stays 0.
    for (double x : *v) w.tensile_strength_pa.push_back(x * 1e6);
  }
  // Here and below, a value not given leaves the default of LoadingWell.
  if (t.service_factor) w.service_factor = *t.service_factor;
  if (t.tubing_pressure_mpa) w.tubing_pressure_pa = *t.tubing_pressure_mpa * 1e6;
  if (t.casing_pressure_mpa) w.casing_pressure_pa = *t.casing_pressure_mpa * 1e6;
  // Without a designation or a geometry the well has no unit, and the kind, rotation and weights
  // are not looked at.
  if (t.unit.empty() && t.unit_geometry_m.empty()) return w;

  PumpingUnit unit;
  // Tells whether the six lengths are there. A designation that is only parsed leaves it false, so
  // the lengths must then come from unit_geometry_m.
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
  // Lengths given here replace the catalogue's; the rest of the catalogued unit stays.
  if (!t.unit_geometry_m.empty()) {
    Result<std::vector<double>> d = Numbers(t.unit_geometry_m, "unit geometry", false);
    if (!d.ok()) return d.status();
    // The lengths are told apart by place alone, so exactly six are taken, in the order
    // A,C,I,K,P,R.
    if (d->size() != 6) {
      return Status::InvalidArgument("unit geometry: six lengths A,C,I,K,P,R in metres");
    }
    unit.a_m = (*d)[0], unit.c_m = (*d)[1], unit.i_m = (*d)[2];
    unit.k_m = (*d)[3], unit.p_m = (*d)[4], unit.r_m = (*d)[5];
    geometry = true;
  }
  // Reached only with a designation, as a geometry text has either set the flag or returned an
  // error.
  if (!geometry) {
    return Status::InvalidArgument("unit \"" + t.unit +
                                   "\" is not in the catalogue: give its geometry A,C,I,K,P,R");
  }
  // A kind that is given overrides the one the unit came with; an unknown word is an error, not a
  // fallback to that one.
  if (!t.unit_kind.empty()) {
    const std::optional<UnitKind> kind = UnitKindNamed(t.unit_kind);
    if (!kind) {
      return Status::InvalidArgument("unit kind: '" + t.unit_kind +
                                     "' is not conventional, phased or air");
    }
    unit.kind = *kind;
  }
  if (!t.rotation.empty()) {
    const std::optional<CrankRotation> rotation = CrankRotationNamed(t.rotation);
    if (!rotation) {
      return Status::InvalidArgument("rotation: '" + t.rotation + "' is not cw or ccw");
    }
    unit.rotation = *rotation;
  }
  // From kN to N, 2.5 becomes 2500; the phase goes from degrees to radians, so 180 becomes pi.
  // Values not given leave the unit's own.
  if (t.unbalance_kn) unit.structural_unbalance_n = *t.unbalance_kn * 1000;
  if (t.counterbalance_moment_knm) unit.counterbalance_moment_nm = *t.counterbalance_moment_knm * 1000;
  if (t.counterbalance_phase_deg) unit.counterbalance_phase_rad = *t.counterbalance_phase_deg * kPi / 180;
  if (t.movable_weights_kn) unit.movable_weights_n = *t.movable_weights_kn * 1000;
  if (t.air_counterbalance_kn) unit.air_counterbalance_n = *t.air_counterbalance_kn * 1000;
  if (t.gearbox_rating_knm) unit.gearbox_rating_nm = *t.gearbox_rating_knm * 1000;
  w.unit = unit;
  return w;
}

}  // namespace tervolin
