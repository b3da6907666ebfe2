/*
 * Creates the throwaway databases of the storage tests and gives them one interface for set-up and
 * checks. MakeTestDb picks SQLite or PostgreSQL; the constructor creates the database and loads
 * the schema, and for PostgreSQL the destructor drops it again. Database errors are recorded as
 * test failures instead of being thrown, so callers go on and have to check for a null database or
 * missing rows. ConnectionText is what the tests pass to WriteSettings for Setting.ini, from which
 * the library opens its own connection beside the one held here, and LogEntries reads back what
 * the library logged.
 */
#include "storage/storage_env.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#if TERVOLIN_WITH_POSTGRESQL
#include <libpq-fe.h>
#endif

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "testing/sqlite_query.h"
#include "testing/test_support.h"

namespace tervolin::testing {
namespace {

class SqliteDb final : public TestDb {
 public:
  // The handle here opens the absolute path, while ConnectionText gives the bare file name, so the
  // library finds the same file only while the current directory stays as it is now.
  explicit SqliteDb(std::string file) : file_(std::move(file)) {
    const std::string path = (std::filesystem::current_path() / file_).string();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      ADD_FAILURE() << "cannot create " << path;
    }
    Exec(SchemaText(Backend::kSqlite));
  }
  ~SqliteDb() override { sqlite3_close_v2(db_); }

  std::string ConnectionText() const override { return "Provider=SQLite;Data Source=" + file_; }
  // SQLite creates a missing file but not a missing folder, so this path cannot be opened.
  std::string UnreachableText() const override {
    return "Provider=SQLite;Data Source=missing/none.db";
  }
  void Exec(const std::string& sql) override {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << "sqlite: " << (error ? error : "?") << "\n in: " << sql;
    }
    // SQLite allocates the message; sqlite3_free accepts the null left by a success.
    sqlite3_free(error);
  }
  std::vector<Row> Query(const std::string& sql) override {
    std::string error;
    std::vector<Row> rows = SqliteQuery(db_, sql, &error);
    if (!error.empty()) ADD_FAILURE() << "sqlite: " << error << "\n in: " << sql;
    return rows;
  }
  bool DropOtherSessions() override { return false; }

 private:
  std::string file_;
  sqlite3* db_ = nullptr;
};

#if TERVOLIN_WITH_POSTGRESQL
// The caller owns the result and has to PQfinish it even when the connect failed, since libpq then
// still returns an object that holds the message.
PGconn* ConnectPg(const PgInfo& info, const std::string& db) {
  const char* keys[] = {"host", "port", "user", "dbname", nullptr};
  const char* values[] = {info.host.c_str(), info.port.c_str(), info.user.c_str(), db.c_str(),
                          nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 0);
  if (PQstatus(conn) != CONNECTION_OK) {
    ADD_FAILURE() << "postgres connect to " << db << ": " << PQerrorMessage(conn);
  }
  return conn;
}

void ExecPg(PGconn* conn, const std::string& sql) {
  PGresult* r = PQexec(conn, sql.c_str());
  const ExecStatusType s = PQresultStatus(r);
  if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
    ADD_FAILURE() << "postgres: " << PQresultErrorMessage(r) << " in: " << sql;
  }
  PQclear(r);
}

class PostgresDb final : public TestDb {
 public:
  explicit PostgresDb(PgInfo info) : info_(std::move(info)) {
    // Process id, counter and random number keep parallel test processes apart on one server, as
    // in t_4711_0_52817. The name is lower case with digits and underscores, so it needs no
    // quoting in the statements below.
    static std::atomic<int> counter{0};
    std::random_device rd;
    name_ = "t_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
            std::to_string(rd() % 100000);
    // CREATE DATABASE needs a session in some other database. template0 allows an encoding other
    // than the server's default.
    PGconn* admin = ConnectPg(info_, "postgres");
    ExecPg(admin, "CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8'");
    PQfinish(admin);
    conn_ = ConnectPg(info_, name_);
    ExecPg(conn_, "SET client_min_messages = warning");
    Exec(SchemaText(Backend::kPostgres));
  }
  ~PostgresDb() override {
    // A database cannot be dropped from inside, so the test's own session ends first; FORCE then
    // ends those the library may still hold pooled.
    PQfinish(conn_);
    PGconn* admin = ConnectPg(info_, "postgres");
    ExecPg(admin, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    PQfinish(admin);
  }

  std::string ConnectionText() const override {
    return "Provider=PostgreSQL; Data Source=" + info_.host + "; Port=" + info_.port +
           "; Initial Catalog=" + name_ + "; User ID=" + info_.user;
  }
  std::string UnreachableText() const override {
    // A socket folder that does not exist: no server there, and no wait
    // either (a refused connect is retried as a server restarting).
    return "Provider=PostgreSQL;Data Source=/nonexistent/tervolin-no-server;Port=" + info_.port +
           ";Initial Catalog=" + name_ + ";User ID=" + info_.user;
  }
  void Exec(const std::string& sql) override { ExecPg(conn_, sql); }
  void Reconnect() override { PQreset(conn_); }
  std::vector<Row> Query(const std::string& sql) override {
    std::vector<Row> rows;
    PGresult* r = PQexec(conn_, sql.c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
      ADD_FAILURE() << "postgres: " << PQresultErrorMessage(r) << " in: " << sql;
    } else {
      for (int i = 0; i < PQntuples(r); ++i) {
        Row& row = rows.emplace_back();
        for (int c = 0; c < PQnfields(r); ++c) {
          // PQgetvalue returns an empty string for NULL, so the two are told apart here.
          if (PQgetisnull(r, i, c)) {
            row.emplace_back();
          } else {
            row.emplace_back(PQgetvalue(r, i, c));
          }
        }
      }
    }
    PQclear(r);
    return rows;
  }
  bool DropOtherSessions() override {
    // Counts the sessions the server was asked to end, leaving out this one; "0" means there was
    // no other session and gives false.
    const std::vector<Row> rows =
        Query("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = '" +
              name_ + "' AND pid <> pg_backend_pid()");
    return !rows.empty() && rows[0][0] && *rows[0][0] != "0";
  }

 private:
  PgInfo info_;
  std::string name_;
  PGconn* conn_ = nullptr;
};
#endif  // TERVOLIN_WITH_POSTGRESQL

}  // namespace

std::string Count(TestDb& db, const std::string& table) {
  const std::vector<Row> rows = db.Query("SELECT count(*) FROM " + table);
  return rows.empty() || !rows[0][0] ? "?" : *rows[0][0];
}

std::optional<PgInfo> PgInfoFromEnvironment(bool* failed) {
  std::string error;
  std::optional<PgInfo> info = ReadPgInfo(&error);
  *failed = !error.empty();
  if (*failed) ADD_FAILURE() << error;
  return info;
}

std::unique_ptr<TestDb> MakeTestDb(Backend backend, const std::string& file) {
  if (backend == Backend::kSqlite) return std::make_unique<SqliteDb>(file);
  bool failed = false;
  std::optional<PgInfo> info = PgInfoFromEnvironment(&failed);
  if (!info) {
    // With failed set, PgInfoFromEnvironment has already recorded the reason.
    if (!failed) ADD_FAILURE() << "TERVOLIN_PG_INFO is not set";
    return nullptr;
  }
#if TERVOLIN_WITH_POSTGRESQL
  return std::make_unique<PostgresDb>(*info);
#else
  ADD_FAILURE() << "this build has no PostgreSQL backend";
  return nullptr;
#endif
}

std::string SchemaText(Backend backend) {
  const char* file = backend == Backend::kSqlite ? "sqlite.sql" : "postgresql.sql";
  // Calls the overload that takes a file name, not this function again.
  std::string text = SchemaText(file);
  if (text.empty()) ADD_FAILURE() << "cannot read the schema " << file;
  return text;
}

void WriteSettings(const std::string& pDb, const std::string& pDba) {
  WriteFileBytes("Setting.ini", ToGbk("[Server]\r\nsystem=test\r\n[DbConnection]\r\npDb=" + pDb +
                                      "\r\npDba=" + pDba + "\r\n"));
}

std::vector<std::string> LogEntries() {
  std::string text = ToUtf8(ReadFileBytes("log.txt"));
  std::string clean;
  for (char c : text) {
    if (c != '\r') clean += c;
  }
  std::vector<std::string> entries;
  std::istringstream in(clean);
  std::string line;
  bool open = false;
  while (std::getline(in, line)) {
    // A separator has 18 dashes at each end, so at least 36 characters; whatever stands between
    // them is not compared.
    const bool separator = line.size() >= 36 && line.compare(0, 18, std::string(18, '-')) == 0 &&
                           line.compare(line.size() - 18, 18, std::string(18, '-')) == 0;
    if (separator) {
      entries.emplace_back();
      open = true;
      continue;
    }
    // Text before the first separator belongs to no entry.
    if (!open) continue;
    std::string& e = entries.back();
    // The newline goes in only after some text, so blank lines at the start of an entry vanish: an
    // empty line, then a, then b gives "a\nb".
    if (!e.empty()) e += '\n';
    e += line;
  }
  for (std::string& e : entries) {
    while (!e.empty() && e.back() == '\n') e.pop_back();
  }
  return entries;
}

}  // namespace tervolin::testing
