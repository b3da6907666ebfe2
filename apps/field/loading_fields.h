// A card's loading (tervolin/loading.h) as the command and the viewer show
// it: JSON with the units in the names, a few lines of text, and the well
// data that goes into it from options or a file's columns.
#ifndef TERVOLIN_APPS_FIELD_LOADING_FIELDS_H_
#define TERVOLIN_APPS_FIELD_LOADING_FIELDS_H_

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tervolin/loading.h"

namespace tervolin::app {

// The well's loading data as a user writes it (units in the comments).
struct LoadingWellText {
  std::string rod_grades;                 // "D,D,K", from the top; empty: not given
  std::string tensile_strength_mpa;       // "793,,620": a user's own T per taper
  std::optional<double> service_factor;   // default 1
  std::optional<double> tubing_pressure_mpa;
  std::optional<double> casing_pressure_mpa;
  std::string unit;                       // a designation, e.g. "C-80D-133-48"
  std::string unit_geometry_m;            // "A,C,I,K,P,R" in metres (else the catalogue's)
  std::string unit_kind;                  // conventional | phased | air (else the designation's)
  std::string rotation;                   // cw | ccw
  std::optional<double> unbalance_kn;     // structural unbalance
  std::optional<double> counterbalance_moment_knm;
  std::optional<double> counterbalance_phase_deg;
  std::optional<double> movable_weights_kn;
  std::optional<double> air_counterbalance_kn;
  std::optional<double> gearbox_rating_knm;  // instead of the designation's
};

// first, with what it leaves empty taken from second (options over a
// well's stored data).
LoadingWellText MergedLoadingText(const LoadingWellText& first, const LoadingWellText& second);

// The LoadingWell of the text; kInvalidArgument naming the field for a
// list that does not parse, an unknown kind or rotation, or a unit given
// with neither a catalogued designation nor a geometry (a designation out
// of the catalogue gives its ratings, the geometry the rest).
Result<LoadingWell> LoadingWellFromText(const LoadingWellText& text);

// JSON of a loading: kN, MPa, kW, m and degrees, the figures rounded.
nlohmann::json LoadingJson(const Loading& loading);

// A few lines of text: each taper, compression, power, intake and torque.
std::string LoadingText(const Loading& loading);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_LOADING_FIELDS_H_
