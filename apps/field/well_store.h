// Writing the wells of a field: each well's JingCS row (table units, as
// the wells file gives it) and its marks (TervolinWell), all wells or none.
#ifndef TERVOLIN_APPS_FIELD_WELL_STORE_H_
#define TERVOLIN_APPS_FIELD_WELL_STORE_H_

#include <optional>
#include <string>
#include <vector>

#include "field/wells_csv.h"
#include "tervolin/database.h"
#include "tervolin/status.h"

namespace tervolin::app {

// A well's JingCS values as the table holds them, in ParameterColumns()
// order (NULL as nullopt); nullopt when JingCS has no row of that name.
Result<std::optional<std::vector<std::optional<std::string>>>> ReadJingRow(Database& db,
                                                                           const std::string& name);

// Replaces each well's JingCS row and its marks, in one transaction: all
// wells or none. A well whose values change is marked stale, so that
// reanalyze takes its cards again. Fails with kDatabase naming the well.
Status StoreWells(Database& db, const std::vector<WellRow>& wells);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_WELL_STORE_H_
