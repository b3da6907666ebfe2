// Database: a connection of its own to a Tervolin database, for work the
// exports do not do (making tables, writing well parameters, updating
// rows). It is separate from the connection the exports share: any number
// may be open at once, each used from one thread at a time. Texts are UTF-8.
#ifndef TERVOLIN_DATABASE_H_
#define TERVOLIN_DATABASE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

class DbBackend;

// Rows of one query, fetched whole; NULL as nullopt, every value as text.
struct QueryResult {
  std::vector<std::string> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
};

class Database {
 public:
  // Opens the database a connection text names (the form of Setting.ini's
  // pDb). A SQLite file must exist. Fails with kInvalidArgument when the
  // text does not parse and kDatabase when the database cannot be opened;
  // no message ever repeats the text (it may hold a password).
  TERVOLIN_EXPORT static Result<std::unique_ptr<Database>> Open(std::string_view connection_text);

  TERVOLIN_EXPORT ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // True on the PostgreSQL backend, false on SQLite.
  bool postgres() const { return postgres_; }

  // Runs one statement; "?" placeholders take params in order, always as
  // bound values. Fails with kDatabase and the backend's message.
  TERVOLIN_EXPORT Status Execute(std::string_view sql, const std::vector<std::string>& params = {});

  // Runs one statement and returns its rows.
  TERVOLIN_EXPORT Result<QueryResult> Query(std::string_view sql,
                                            const std::vector<std::string>& params = {});

 private:
  Database(std::unique_ptr<DbBackend> backend, bool postgres);
  QueryResult QueryRows(std::string_view sql, const std::vector<std::string>& params);

  std::unique_ptr<DbBackend> backend_;
  bool postgres_ = false;
};

}  // namespace tervolin

#endif  // TERVOLIN_DATABASE_H_
