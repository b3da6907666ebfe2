// A well's loading data (rod grades, pressures, the pumping unit): the
// wells file's optional columns, their checks, and table WellLoading that
// `tervolin wells import` writes and the command and the viewer read.
#ifndef TERVOLIN_APPS_FIELD_WELL_LOADING_H_
#define TERVOLIN_APPS_FIELD_WELL_LOADING_H_

#include <map>
#include <string>
#include <vector>

#include "field/loading_fields.h"
#include "tervolin/database.h"
#include "tervolin/loading_data.h"
#include "tervolin/status.h"

namespace tervolin::app {

// The template's comment lines for the columns.
std::string LoadingColumnsTemplate();

// The statement that makes table WellLoading (both backends), if missing.
std::string WellLoadingTableSql();

// Replaces the rows of the wells named (inside the caller's transaction):
// each well's row deleted, then written where it has a value. The table is
// made first when missing.
Status StoreWellLoading(Database& db,
                        const std::vector<std::pair<std::string, std::map<std::string, std::string>>>& wells);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_WELL_LOADING_H_
