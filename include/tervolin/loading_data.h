// A well's loading data (rod grades, pressures, the pumping unit) as
// people write it and table WellLoading holds it: the texts of the wells
// file's loading columns, the LoadingWell the loading is computed on, and
// the reading of the table. What the command, the viewer and the Python
// fleet's workers all read, in one place. Reentrant.
#ifndef TERVOLIN_LOADING_DATA_H_
#define TERVOLIN_LOADING_DATA_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tervolin/database.h"
#include "tervolin/loading.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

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
TERVOLIN_EXPORT LoadingWellText MergedLoadingText(const LoadingWellText& first,
                                                  const LoadingWellText& second);

// The LoadingWell of the text; kInvalidArgument naming the field for a
// list that does not parse, an unknown kind or rotation, or a unit given
// with neither a catalogued designation nor a geometry (a designation out
// of the catalogue gives its ratings, the geometry the rest).
TERVOLIN_EXPORT Result<LoadingWell> LoadingWellFromText(const LoadingWellText& text);

// A unit's kind and its crank's rotation by their words ("conventional",
// "phased", "air"; "cw", "ccw"); nullopt for any other word.
TERVOLIN_EXPORT std::optional<UnitKind> UnitKindNamed(const std::string& word);
TERVOLIN_EXPORT std::optional<CrankRotation> CrankRotationNamed(const std::string& word);

// The optional loading columns of the wells file and table WellLoading,
// in the order of the table and the template.
struct LoadingColumn {
  const char* name;
  const char* unit;     // "" for a text or a plain number
  const char* meaning;
};
TERVOLIN_EXPORT const std::vector<LoadingColumn>& LoadingColumns();

// The well data of a row's values (column name -> text, empty or absent:
// not given). kInvalidArgument naming the column for a value that does
// not parse or a unit that cannot be assembled.
TERVOLIN_EXPORT Result<LoadingWellText> LoadingTextOf(
    const std::map<std::string, std::string>& values);

// A well's row of table WellLoading in two steps, for a reader with
// connections of its own: the statement (one parameter, the well's name)
// and the data of its answer (kNotFound: no row).
TERVOLIN_EXPORT std::string WellLoadingSelectSql();
TERVOLIN_EXPORT Result<LoadingWellText> WellLoadingOfRows(const QueryResult& rows);

// A well's row (kNotFound: none, or no table WellLoading).
TERVOLIN_EXPORT Result<LoadingWellText> ReadWellLoading(Database& db, const std::string& well);

// The loading data of the wells that have a row in WellLoading (a row
// that does not parse is left out: its wells are computed without it).
// Empty when there is no table WellLoading.
TERVOLIN_EXPORT std::map<std::string, LoadingWell> ReadLoadingWells(Database& db);

}  // namespace tervolin

#endif  // TERVOLIN_LOADING_DATA_H_
