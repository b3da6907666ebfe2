// The wells file's loading columns and the reading of table WellLoading.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "tervolin/loading_data.h"

namespace tervolin {
namespace {

// Turns a well's loading columns, held as text by name, into a LoadingWellText that is known to
// convert. The texts come from a caller's map or from table WellLoading, and both ways end in
// LoadingTextOf. LoadingColumns fixes the order: WellLoadingSelectSql selects by it and
// WellLoadingOfRows pairs cells with names by position, so the two must keep to the same list.
// ReadLoadingWells does this for the whole table and keeps the converted LoadingWell.
std::string Replaced(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

// One number of a column; kInvalidArgument naming it.
Result<std::optional<double>> NumberOf(const std::map<std::string, std::string>& values,
                                       const char* column) {
  const auto it = values.find(column);
  // A missing column and an empty one both mean not given, which is different from 0.
  if (it == values.end() || it->second.empty()) return std::optional<double>();
  // strtod sets errno on overflow but does not clear it, so an old error would be taken for this
  // number's.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(it->second.c_str(), &end);
  // The whole text must be used up: "12kN" stops at the k and is refused. The letter search turns
  // away what strtod would also accept, such as "0x10", read as 16, or "nan".
  if (errno != 0 || *end != '\0' || !std::isfinite(v) ||
      it->second.find_first_of("xXnN") != std::string::npos) {
    return Status::InvalidArgument(std::string("column ") + column + ": '" + it->second +
                                   "' is not a number");
  }
  return std::optional<double>(v);
}

std::string TextOf(const std::map<std::string, std::string>& values, const char* column) {
  const auto it = values.find(column);
  return it == values.end() ? std::string() : it->second;
}

}  // namespace

// A column added here enters the SELECT by itself, but LoadingTextOf names the columns it reads
// and needs its own line for it.
const std::vector<LoadingColumn>& LoadingColumns() {
  static const std::vector<LoadingColumn> columns = {
      {"RodGrades", "", "rod grades from the top, K, C, D or KD, '/' between tapers (D/D/K)"},
      {"TensileStrength", "MPa", "instead of a grade: each taper's own minimum tensile strength (793//620)"},
      {"ServiceFactor", "", "of the Goodman diagram (1)"},
      {"Pcasing", "MPa", "casing pressure, for the fluid level"},
      {"Unit", "", "pumping unit designation, e.g. C-80D-133-48 (a catalogued one has its geometry)"},
      {"UnitGeometry", "m", "the unit's A/C/I/K/P/R (else the catalogue's)"},
      {"UnitKind", "", "conventional, phased or air (else the designation's)"},
      {"Rotation", "", "cw or ccw, seen with the well to the right"},
      {"Unbalance", "kN", "structural unbalance at the polished rod"},
      {"CbMoment", "kN m", "the cranks' largest counterbalance moment"},
      {"CbPhase", "deg", "the counterweights' phase"},
      {"MovableWeights", "kN", "weight of the weights that slide on the cranks"},
      {"AirCb", "kN", "air-balanced units: the counterbalance at the polished rod"},
      {"GearboxRating", "kN m", "instead of the designation's"},
  };
  return columns;
}

Result<LoadingWellText> LoadingTextOf(const std::map<std::string, std::string>& v) {
  LoadingWellText t;
  // "D/D/K" becomes "D,D,K", the comma list that LoadingWellFromText splits by taper.
  t.rod_grades = Replaced(TextOf(v, "RodGrades"), '/', ',');
  t.tensile_strength_mpa = Replaced(TextOf(v, "TensileStrength"), '/', ',');
  t.unit = TextOf(v, "Unit");
  t.unit_geometry_m = Replaced(TextOf(v, "UnitGeometry"), '/', ',');
  t.unit_kind = TextOf(v, "UnitKind");
  t.rotation = TextOf(v, "Rotation");
  // The pointers lead into t, so the loop below fills its fields directly and stops at the first
  // column that is not a number.
  const struct {
    const char* column;
    std::optional<double>* field;
  } numbers[] = {
      {"ServiceFactor", &t.service_factor},
      {"Pcasing", &t.casing_pressure_mpa},
      {"Unbalance", &t.unbalance_kn},
      {"CbMoment", &t.counterbalance_moment_knm},
      {"CbPhase", &t.counterbalance_phase_deg},
      {"MovableWeights", &t.movable_weights_kn},
      {"AirCb", &t.air_counterbalance_kn},
      {"GearboxRating", &t.gearbox_rating_knm},
  };
  for (const auto& n : numbers) {
    Result<std::optional<double>> x = NumberOf(v, n.column);
    if (!x.ok()) return x.status();
    *n.field = *x;
  }
  // Checked whole now, so that a bad row is said at import.
  Result<LoadingWell> w = LoadingWellFromText(t);
  // The converted well serves only as a check here; the caller gets the text.
  if (!w.ok()) return Status::InvalidArgument(w.status().message());
  // A unit whose linkage does not close is said at import, not on every card.
  if (w->unit) {
    if (Result<UnitPosition> p = UnitPositionAt(*w->unit, 0); !p.ok()) {
      return Status::InvalidArgument("column UnitGeometry: " + p.status().message());
    }
  }
  // A factor that is not given passes; 0 and -1 are refused.
  if (t.service_factor && !(*t.service_factor > 0)) {
    return Status::InvalidArgument("column ServiceFactor: not above 0");
  }
  return t;
}

std::string WellLoadingSelectSql() {
  std::string select = "SELECT ";
  // Gives "SELECT RodGrades, TensileStrength, ..." with the well's name left as a bound parameter.
  for (size_t i = 0; i < LoadingColumns().size(); ++i) {
    select += std::string(i ? ", " : "") + LoadingColumns()[i].name;
  }
  return select + " FROM WellLoading WHERE JingM = ?";
}

Result<LoadingWellText> WellLoadingOfRows(const QueryResult& rows) {
  if (rows.rows.empty()) return Status::NotFound("no loading data");
  std::map<std::string, std::string> values;
  const auto& row = rows.rows.front();
  // Only the first row is read, and a row shorter than the list leaves the remaining columns not
  // given.
  for (size_t i = 0; i < LoadingColumns().size() && i < row.size(); ++i) {
    // A NULL cell is kept out of the map, so it too reads as not given.
    if (row[i]) values[LoadingColumns()[i].name] = *row[i];
  }
  return LoadingTextOf(values);
}

// A failed query and a well without a row both come back as NotFound; a row with a bad column is
// InvalidArgument.
Result<LoadingWellText> ReadWellLoading(Database& db, const std::string& well) {
  Result<QueryResult> rows = db.Query(WellLoadingSelectSql(), {well});
  // A folder made before the table has no loading data.
  if (!rows.ok()) return Status::NotFound("no loading data for " + well);
  return WellLoadingOfRows(*rows);
}

// Wells whose row does not read or convert are left out without a message, and Reanalyse passes a
// null loading well for those it does not find. Each well costs a query of its own.
std::map<std::string, LoadingWell> ReadLoadingWells(Database& db) {
  std::map<std::string, LoadingWell> out;
  Result<QueryResult> wells = db.Query("SELECT JingM FROM WellLoading");
  if (!wells.ok()) return out;  // a folder made before the table
  for (const auto& row : wells->rows) {
    if (row.empty() || !row[0]) continue;
    Result<LoadingWellText> text = ReadWellLoading(db, *row[0]);
    if (!text.ok()) continue;
    Result<LoadingWell> well = LoadingWellFromText(*text);
    if (well.ok()) out.emplace(*row[0], std::move(*well));
  }
  return out;
}

}  // namespace tervolin
