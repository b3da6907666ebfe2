// ReadPumpFigures.
#include "pump_rows.h"

#include <cstdlib>

#include "folder.h"

namespace tervolin::app {

// Reads fillage and condition from PumpCard into a map that callers search by well and time. The
// filter's values are bound as parameters, in the order their conditions join the statement. A
// time limit that cannot be parsed is left out, and a database that cannot be opened or queried
// gives an empty map, the same as no match.
std::map<std::string, PumpFigures> ReadPumpFigures(const CardFilter& filter) {
  std::map<std::string, PumpFigures> out;
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return out;
  std::string sql = "SELECT ID, RQ, Fillage, Condition FROM PumpCard WHERE 1 = 1";
  std::vector<std::string> params;
  if (filter.well) {
    sql += " AND ID = ?";
    params.push_back(*filter.well);
  }
  if (filter.from) {
    if (Result<std::string> t = ParseUserTime(*filter.from, false); t.ok()) {
      sql += " AND RQ >= ?";
      params.push_back(*t);
    }
  }
  if (filter.to) {
    if (Result<std::string> t = ParseUserTime(*filter.to, true); t.ok()) {
      sql += " AND RQ <= ?";
      params.push_back(*t);
    }
  }
  Result<QueryResult> rows = (*db)->Query(sql, params);
  if (!rows.ok()) return out;
  for (const auto& row : rows->rows) {
    if (!row[0] || !row[1]) continue;
    PumpFigures f;
    // A NULL fillage becomes 0 and a NULL condition an empty text; only rows without ID or RQ are
    // passed over.
    f.fillage = row[2] ? std::strtod(row[2]->c_str(), nullptr) : 0;
    f.condition = row[3] ? *row[3] : "";
    // The key is ID, a newline and RQ, with RQ spelt exactly as the table has it.
    out[*row[0] + '\n' + *row[1]] = f;
  }
  return out;
}

}  // namespace tervolin::app
