// Real databases for the storage tests: a SQLite file in the test's
// temporary folder, or a fresh database on the PostgreSQL server that the
// CTest fixture started (its details in the file TERVOLIN_PG_INFO names).
#ifndef TERVOLIN_TESTS_STORAGE_STORAGE_ENV_H_
#define TERVOLIN_TESTS_STORAGE_STORAGE_ENV_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/pg_info.h"
#include "testing/sqlite_query.h"

namespace tervolin::testing {

enum class Backend { kSqlite, kPostgres };

// One test database with the shipped schema, reached directly through the
// backend's C API for setting up and checking (all texts UTF-8).
class TestDb {
 public:
  virtual ~TestDb() = default;
  // The library's connection text for this database.
  virtual std::string ConnectionText() const = 0;
  // A text of the same provider whose database cannot be reached (a
  // missing file, a socket folder where no server listens).
  virtual std::string UnreachableText() const = 0;
  // Runs statements (several, separated by ";"); fails the test on error.
  virtual void Exec(const std::string& sql) = 0;
  // Rows of one query, NULL as nullopt.
  virtual std::vector<Row> Query(const std::string& sql) = 0;
  // Opens the test's own connection afresh (after the server restarted).
  virtual void Reconnect() {}
  // Ends every server session of this database but the test's own (the
  // server dropping the library's pooled connection). False if it cannot.
  virtual bool DropOtherSessions() = 0;
};

// The number of rows of a table, as text ("?" when it cannot be counted).
std::string Count(TestDb& db, const std::string& table);

// Server details from TERVOLIN_PG_INFO; null when the variable is not set.
// Fails the test (with the reason) when it is set but the file is unusable.
std::optional<PgInfo> PgInfoFromEnvironment(bool* failed);

// Creates the database, loads share/tervolin/schema/<backend>.sql. For
// SQLite the file is `file` in the current directory.
std::unique_ptr<TestDb> MakeTestDb(Backend backend, const std::string& file = "test.db");

// The shipped schema text of a backend.
std::string SchemaText(Backend backend);

// Writes Setting.ini in the current directory with pDb and pDba.
void WriteSettings(const std::string& pDb, const std::string& pDba);

// Entries of log.txt in the current directory: title and text of each, as
// UTF-8 with carriage returns removed.
std::vector<std::string> LogEntries();

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_STORAGE_STORAGE_ENV_H_
