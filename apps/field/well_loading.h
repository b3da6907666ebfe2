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
#include "tervolin/status.h"

namespace tervolin::app {

// The optional columns, in the order of the table and the template.
struct LoadingColumn {
  const char* name;
  const char* unit;     // "" for a text or a plain number
  const char* meaning;
};
const std::vector<LoadingColumn>& LoadingColumns();

// The template's comment lines for the columns.
std::string LoadingColumnsTemplate();

// The well data of a row's values (column name -> text, empty or absent:
// not given). kInvalidArgument naming the column for a value that does
// not parse or a unit that cannot be assembled.
Result<LoadingWellText> LoadingTextOf(const std::map<std::string, std::string>& values);

// The statement that makes table WellLoading (both backends), if missing.
std::string WellLoadingTableSql();

// Replaces the rows of the wells named (inside the caller's transaction):
// each well's row deleted, then written where it has a value. The table is
// made first when missing.
Status StoreWellLoading(Database& db,
                        const std::vector<std::pair<std::string, std::map<std::string, std::string>>>& wells);

// A well's row (kNotFound: none, or no table WellLoading).
Result<LoadingWellText> ReadWellLoading(Database& db, const std::string& well);

// The same in two steps, for a reader with its own connections: the
// statement (one parameter, the well's name) and the data of its answer.
std::string WellLoadingSelectSql();
Result<LoadingWellText> WellLoadingOfRows(const QueryResult& rows);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_WELL_LOADING_H_
