// The small interface each database backend implements, and the parsed
// connection text that picks one. Everything here is UTF-8.
#ifndef TERVOLIN_STORAGE_DB_BACKEND_H_
#define TERVOLIN_STORAGE_DB_BACKEND_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/db_error.h"

namespace tervolin {

// One value of a fetched row.
struct DbValue {
  enum Kind { kNull, kText, kBinary, kNumber };
  Kind kind = kNull;
  std::string bytes;  // UTF-8 text for kText
  double number = 0;  // kNumber: the number strtod reads from the value's text
};

// A statement's rows, fetched whole.
struct DbRows {
  std::vector<std::string> columns;
  std::vector<std::vector<DbValue>> rows;
};

class DbBackend {
 public:
  virtual ~DbBackend() = default;

  // Whether a pooled connection can still be used; avoids a round trip to
  // the server where the backend can tell without one.
  virtual bool Alive() = 0;

  // Runs one statement whose "?" placeholders take params, in order. Rows go
  // to out when it is not null. Raises DbError.
  virtual void Run(const std::string& sql, const std::vector<std::string>& params, DbRows* out) = 0;

  // As Run, but a floating-point value may come as kNumber where the
  // backend knows the number its text reads back as without making the
  // text (a reader of many numbers asks for this); the default is Run.
  virtual void RunWithNumbers(const std::string& sql, const std::vector<std::string>& params,
                              DbRows* out) {
    Run(sql, params, out);
  }

  // Runs a statement that the host wrote and that may only read. One that
  // would change the database (or, on SQLite, the connection: transactions,
  // ATTACH, pragmas) is refused with a DbError saying why. Each row goes to
  // row as it is fetched, never buffered whole; columns are the same for
  // every row. Raises DbError, also after some rows were delivered.
  using RowSink =
      std::function<void(const std::vector<std::string>& columns, std::vector<DbValue>& row)>;
  virtual void RunReadOnly(const std::string& sql, const RowSink& row) = 0;

  // Appends rows to table in one go where the backend has a way faster
  // than inserts (PostgreSQL's COPY), storing what an insert binding the
  // same texts to the columns stores: each value a column's text, where
  // null_if_empty[c] an empty text of column c is NULL. False (nothing
  // done) where the backend has none. Raises DbError as Run.
  virtual bool CopyRows(const std::string& table, const std::vector<std::string>& columns,
                        const std::vector<bool>& null_if_empty,
                        const std::vector<std::vector<std::string>>& rows) {
    (void)table, (void)columns, (void)null_if_empty, (void)rows;
    return false;
  }

  // The statement that opens a write transaction: on SQLite it takes the
  // write lock at once (waiting out the busy time-out), so two writers
  // never meet half-way through a card.
  virtual std::string BeginStatement() const = 0;

  // Whether a transaction is open and can still commit: false when none is
  // open, when the database rolled it back by itself (SQLite after a full
  // disk or an I/O error) or when a failed statement spoiled it (PostgreSQL).
  virtual bool TransactionUsable() = 0;
};

enum class DbProvider { kSqlite, kPostgres };

// A connection text "key=value;key=value", keys case-insensitive:
//   Provider=SQLite;Data Source=<file, relative to the current directory>
//   Provider=PostgreSQL;Data Source=<host or socket folder>;Port=<port>;
//     Initial Catalog=<database>;User ID=<user>;Password=<password>
// Password may be left out: libpq then takes it from ~/.pgpass (or the
// file PGPASSFILE names) or from PGPASSWORD, which keeps it out of
// Setting.ini. Either provider takes the time-outs, in milliseconds
// (1..600000; 5000 when left out):
//   Busy Timeout Ms=<how long a statement waits for another's lock>
//   Connect Timeout Ms=<how long a connect retries a server not ready yet>
// A pooled connection keeps the time-outs it was opened with.
struct ConnectionInfo {
  DbProvider provider = DbProvider::kSqlite;
  std::string data_source;
  std::string port;
  std::string catalog;
  std::string user;
  std::optional<std::string> password;
  int busy_timeout_ms = 5000;
  int connect_timeout_ms = 5000;
  // Not from the text: the connection is used from one thread at a time,
  // so SQLite may leave its own locking out.
  bool one_thread = false;
};

// Null when the text does not parse or names another provider.
std::optional<ConnectionInfo> ParseConnectionText(std::string_view text);

// The pool key of a connection: the absolute database file for SQLite (the
// relative path is taken against the current directory now), every field
// for PostgreSQL.
std::string PoolKey(const ConnectionInfo& info);

// Opens a connection; raises DbError when it cannot.
std::unique_ptr<DbBackend> OpenSqliteBackend(const ConnectionInfo& info);
std::unique_ptr<DbBackend> OpenPostgresBackend(const ConnectionInfo& info);

using BackendOpener = std::function<std::unique_ptr<DbBackend>(const ConnectionInfo&)>;

// The opener the connection object uses; the default picks by provider.
std::unique_ptr<DbBackend> OpenBackend(const ConnectionInfo& info);

// Replaces the opener (null restores the default), so tests can wrap a real
// backend in one that injects faults.
void SetBackendOpenerForTesting(BackendOpener opener);

// Rewrites "?" placeholders outside quotes and comments as "$1", "$2", ...
// and counts them.
std::string NumberPlaceholders(std::string_view sql, int* count);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_DB_BACKEND_H_
