// SQLite backend: one database file opened read-write (never created), WAL
// journal with synchronous FULL, busy and statement time-outs of the
// connection text (5 seconds by default).
#include <sqlite3.h>
#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <list>
#include <thread>
#include <unordered_map>

#include "storage/db_backend.h"

namespace tervolin {
namespace {

// The batch writer keeps about twenty statements in turn.
constexpr size_t kStatementCacheSize = 48;

using Clock = std::chrono::steady_clock;

class SqliteBackend final : public DbBackend {
 public:
  explicit SqliteBackend(const ConnectionInfo& info) {
    try {
      Open(info);
    } catch (...) {
      sqlite3_close_v2(db_);
      db_ = nullptr;
      throw;
    }
  }

  ~SqliteBackend() override {
    for (auto& entry : cache_) sqlite3_finalize(entry.second);
    sqlite3_close_v2(db_);
  }

  // The handle itself cannot go stale; the file it names can be replaced.
  bool Alive() override {
    struct stat st {};
    return stat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
  }

  std::string BeginStatement() const override { return "BEGIN IMMEDIATE"; }
  bool TransactionUsable() override { return sqlite3_get_autocommit(db_) == 0; }

  void Open(const ConnectionInfo& info) {
    timeout_ms_ = info.busy_timeout_ms;
    // Taken against the current directory now; later checks use the same file.
    std::error_code ec;
    path_ = std::filesystem::absolute(info.data_source, ec).string();
    if (ec) path_ = info.data_source;
    const int flags = SQLITE_OPEN_READWRITE | (info.one_thread ? SQLITE_OPEN_NOMUTEX : 0);
    const int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) Fail(kDbConnectFailed);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, timeout_ms_);
    sqlite3_progress_handler(db_, 1000, &SqliteBackend::Progress, this);
    // The pragmas also make sure the file is a database at all. Turning a
    // rollback-journal file to WAL needs the file to itself, and SQLite
    // answers busy at once rather than through the busy handler while
    // other processes read it: wait within the busy time-out like any
    // statement, so a transient lock never becomes a failed connect.
    deadline_ = Clock::now() + std::chrono::milliseconds(timeout_ms_);
    // A new (empty) file gets pages of 16 KB: a card's rows are 2-8 KB
    // each, and larger pages halve the time its writes take. Only
    // possible before the file turns to WAL.
    struct stat before {};
    const char* pragmas = stat(path_.c_str(), &before) == 0 && before.st_size == 0
                              ? "PRAGMA page_size=16384; PRAGMA journal_mode=WAL; "
                                "PRAGMA synchronous=FULL;"
                              : "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;";
    for (;;) {
      const int rc = sqlite3_exec(db_, pragmas, nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) break;
      const int primary = rc & 0xFF;
      if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || Clock::now() >= deadline_) {
        Fail(kDbConnectFailed);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) Fail(kDbConnectFailed);
    dev_ = st.st_dev;
    ino_ = st.st_ino;
  }

  void Run(const std::string& sql, const std::vector<std::string>& params, DbRows* out) override {
    RunStatement(sql, params, out, false);
  }

  void RunWithNumbers(const std::string& sql, const std::vector<std::string>& params,
                      DbRows* out) override {
    RunStatement(sql, params, out, true);
  }

  void RunStatement(const std::string& sql, const std::vector<std::string>& params, DbRows* out,
                    bool numbers) {
    sqlite3_stmt* stmt = Prepare(sql);
    struct Reset {
      sqlite3_stmt* s;
      ~Reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
      }
    } reset{stmt};
    if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(params.size())) {
      throw DbError{kDbBadParameters, {}};
    }
    for (size_t i = 0; i < params.size(); ++i) {
      if (sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(),
                            static_cast<int>(params[i].size()), SQLITE_STATIC) != SQLITE_OK) {
        Fail(kDbStatementFailed);
      }
    }
    if (out == nullptr) {
      Step(stmt, nullptr);
      return;
    }
    out->columns = ColumnNames(stmt);
    out->rows.clear();
    const RowSink keep = [out](const std::vector<std::string>&, std::vector<DbValue>& row) {
      out->rows.push_back(std::move(row));
    };
    Step(stmt, &keep, numbers);
  }

  void RunReadOnly(const std::string& sql, const RowSink& row) override {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // The authorizer checks the statement as it is compiled and lets only
    // reading through; the read-only test catches what it has no code for.
    deadline_ = Clock::now() + std::chrono::milliseconds(timeout_ms_);
    sqlite3_set_authorizer(db_, &SqliteBackend::OnlyReading, nullptr);
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    struct Finalize {
      sqlite3_stmt* s;
      ~Finalize() { sqlite3_finalize(s); }
    } finalize{stmt};
    if (rc == SQLITE_AUTH) {
      throw DbError{kDbStatementFailed,
                    std::string(sqlite3_errmsg(db_)) + ": a read may not change the database"};
    }
    if (rc != SQLITE_OK) Fail(kDbStatementFailed);
    if (stmt == nullptr) throw DbError{kDbStatementFailed, "empty statement"};
    RefuseFurtherStatements(tail);
    if (!sqlite3_stmt_readonly(stmt)) {
      throw DbError{kDbStatementFailed,
                    "the statement would change the database: a read only reads"};
    }
    const std::vector<std::string> columns = ColumnNames(stmt);
    const RowSink each = [&](const std::vector<std::string>&, std::vector<DbValue>& values) {
      row(columns, values);
    };
    Step(stmt, &each);
  }

 private:
  // Reading, and the functions a query calls; nothing else.
  static int OnlyReading(void*, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
      case SQLITE_SELECT:
      case SQLITE_READ:
      case SQLITE_FUNCTION:
      case SQLITE_RECURSIVE:
        return SQLITE_OK;
      default:
        return SQLITE_DENY;
    }
  }

  static std::vector<std::string> ColumnNames(sqlite3_stmt* stmt) {
    std::vector<std::string> names;
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
      const char* name = sqlite3_column_name(stmt, c);
      names.emplace_back(name ? name : "");
    }
    return names;
  }

  // Whether SQLite's text of x ("%!.15g") reads back as x itself: so for
  // a normal number whose shortest form has at most 15 significant digits,
  // since 15 digits always survive the trip through a double (and SQLite's
  // rounding errs far below the margin that leaves).
  static bool TextReadsBackAsItself(double x) {
    if (!std::isnormal(x)) return false;
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, x);
    if (r.ec != std::errc()) return false;
    int digits = 0;
    bool leading = true;
    for (const char* c = text; c != r.ptr && *c != 'e'; ++c) {
      if (*c < '0' || *c > '9') continue;
      if (leading && *c == '0') continue;
      leading = false;
      ++digits;
    }
    return digits <= 15;
  }

  // Steps to the end within the statement time-out, handing each row to
  // sink (when given) as it comes; numbers: a floating-point value as
  // kNumber where its text would read back as itself.
  void Step(sqlite3_stmt* stmt, const RowSink* sink, bool numbers = false) {
    const int columns = sqlite3_column_count(stmt);
    static const std::vector<std::string> kNoNames;
    deadline_ = Clock::now() + std::chrono::milliseconds(timeout_ms_);
    std::vector<DbValue> row;
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail(StatusOf(rc));
      if (sink == nullptr) continue;
      row.assign(columns, DbValue{});
      for (int c = 0; c < columns; ++c) {
        const int type = sqlite3_column_type(stmt, c);
        if (type == SQLITE_NULL) continue;
        DbValue& v = row[c];
        if (numbers && type == SQLITE_FLOAT) {
          const double x = sqlite3_column_double(stmt, c);
          if (TextReadsBackAsItself(x)) {
            v.kind = DbValue::kNumber;
            v.number = x;
            continue;
          }
        }
        if (type == SQLITE_BLOB) {
          v.kind = DbValue::kBinary;
          const void* p = sqlite3_column_blob(stmt, c);
          v.bytes.assign(static_cast<const char*>(p), sqlite3_column_bytes(stmt, c));
        } else {
          v.kind = DbValue::kText;
          const unsigned char* p = sqlite3_column_text(stmt, c);
          v.bytes.assign(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt, c));
        }
      }
      (*sink)(kNoNames, row);
    }
  }

  // One statement per call: a further statement is refused, while blanks,
  // semicolons and comments after the first one are not statements.
  void RefuseFurtherStatements(const char* tail) {
    while (tail != nullptr && *tail != '\0') {
      sqlite3_stmt* next = nullptr;
      const char* rest = nullptr;
      const int more = sqlite3_prepare_v2(db_, tail, -1, &next, &rest);
      sqlite3_finalize(next);
      if (more != SQLITE_OK || next != nullptr) {
        throw DbError{kDbStatementFailed, "more than one statement"};
      }
      if (rest == nullptr || rest == tail) break;
      tail = rest;
    }
  }

  static int Progress(void* self) {
    return Clock::now() > static_cast<SqliteBackend*>(self)->deadline_ ? 1 : 0;
  }

  static uint32_t StatusOf(int rc) {
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
      return kDbDuplicateKey;
    }
    return kDbStatementFailed;
  }

  [[noreturn]] void Fail(uint32_t code) {
    std::string detail = db_ ? sqlite3_errmsg(db_) : "out of memory";
    const int primary = db_ ? sqlite3_extended_errcode(db_) & 0xff : SQLITE_NOMEM;
    throw DbError{code, detail, primary == SQLITE_BUSY || primary == SQLITE_LOCKED};
  }

  // Statements are kept prepared, a few of them, most recent first.
  sqlite3_stmt* Prepare(const std::string& sql) {
    auto found = index_.find(sql);
    if (found != index_.end()) {
      cache_.splice(cache_.begin(), cache_, found->second);
      return found->second->second;
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    deadline_ = Clock::now() + std::chrono::milliseconds(timeout_ms_);
    const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) Fail(kDbStatementFailed);
    if (stmt == nullptr) throw DbError{kDbStatementFailed, "empty statement"};
    try {
      RefuseFurtherStatements(tail);
    } catch (...) {
      sqlite3_finalize(stmt);
      throw;
    }
    cache_.emplace_front(sql, stmt);
    index_[sql] = cache_.begin();
    if (cache_.size() > kStatementCacheSize) {
      index_.erase(cache_.back().first);
      sqlite3_finalize(cache_.back().second);
      cache_.pop_back();
    }
    return stmt;
  }

  sqlite3* db_ = nullptr;
  std::string path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  Clock::time_point deadline_{};
  int timeout_ms_ = 5000;  // busy and statement time-out
  std::list<std::pair<std::string, sqlite3_stmt*>> cache_;
  std::unordered_map<std::string, std::list<std::pair<std::string, sqlite3_stmt*>>::iterator>
      index_;
};

}  // namespace

std::unique_ptr<DbBackend> OpenSqliteBackend(const ConnectionInfo& info) {
  return std::make_unique<SqliteBackend>(info);
}

}  // namespace tervolin
