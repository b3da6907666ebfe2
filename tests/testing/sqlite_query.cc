// SqliteQuery over the sqlite3 C API.
#include "testing/sqlite_query.h"

namespace tervolin::testing {

// Prepares sql, copies each row's columns as text while stepping, and finalizes the statement
// before returning. Only the first statement of sql runs.
std::vector<Row> SqliteQuery(sqlite3* db, const std::string& sql, std::string* error) {
  if (error != nullptr) error->clear();
  std::vector<Row> rows;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    // Taken before finalizing, as later calls on db may replace the message.
    if (error != nullptr) *error = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return rows;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    Row& row = rows.emplace_back();
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      // Tested first because sqlite3_column_text gives a null pointer for NULL, which std::string
      // cannot take.
      if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
        row.emplace_back();
      } else {
        row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
      }
    }
  }
  if (rc != SQLITE_DONE && error != nullptr) *error = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  return rows;
}

}  // namespace tervolin::testing
