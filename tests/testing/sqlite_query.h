// SqliteQuery: the rows of one query on an open SQLite database, for
// setting up and checking what the library stored.
#ifndef TERVOLIN_TESTS_TESTING_SQLITE_QUERY_H_
#define TERVOLIN_TESTS_TESTING_SQLITE_QUERY_H_

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

namespace tervolin::testing {

// One row; NULL as nullopt, every other value as its text.
using Row = std::vector<std::optional<std::string>>;

// Rows of sql on db. On failure: no rows, and *error (when given) the
// reason; empty otherwise.
std::vector<Row> SqliteQuery(sqlite3* db, const std::string& sql, std::string* error = nullptr);

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_TESTING_SQLITE_QUERY_H_
