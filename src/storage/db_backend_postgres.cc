// PostgreSQL backend over libpq: values travel as bound parameters, results
// come back as text, and the connect and every statement are bounded by
// the connection text's time-outs (5 seconds by default).
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <optional>
#include <thread>
#include <unordered_map>

#include "storage/db_backend.h"

namespace tervolin {
namespace {

constexpr size_t kMaxPrepared = 64;
constexpr std::chrono::milliseconds kConnectRetryPause{50};

// libpq tells a connect failure by its message alone. A restart shows as
// a refused TCP connect, or over a Unix socket as a socket file that is
// not there yet (ENOENT: "No such file or directory") until the server
// has made it again.
bool ServerNotReadyYet(const std::string& message) {
  for (const char* sign : {"starting up", "shutting down", "in recovery mode",
                           "not yet accepting connections", "Connection refused",
                           "No such file or directory",
                           "server closed the connection unexpectedly"}) {
    if (message.find(sign) != std::string::npos) return true;
  }
  return false;
}

// "unreachable since 21:04:05 (waited 5.0 s): " for a connect given up.
std::string UnreachableSince(std::chrono::system_clock::time_point since,
                             std::chrono::steady_clock::duration waited) {
  const std::time_t t = std::chrono::system_clock::to_time_t(since);
  std::tm local{};
  localtime_r(&t, &local);
  char text[96];
  std::snprintf(text, sizeof text, "unreachable since %02d:%02d:%02d (waited %.1f s): ",
                local.tm_hour, local.tm_min, local.tm_sec,
                std::chrono::duration<double>(waited).count());
  return text;
}

struct ResultGuard {
  PGresult* r;
  ~ResultGuard() { PQclear(r); }
};

class PostgresBackend final : public DbBackend {
 public:
  explicit PostgresBackend(const ConnectionInfo& info) {
    std::vector<const char*> keys;
    std::vector<const char*> values;
    auto add = [&](const char* key, const std::string& value) {
      if (value.empty()) return;
      keys.push_back(key);
      values.push_back(value.c_str());
    };
    // libpq's own bound on one attempt, whole seconds of at least 2.
    const std::string timeout = std::to_string(std::max(2, (info.connect_timeout_ms + 999) / 1000));
    const std::string options = "-c statement_timeout=" + std::to_string(info.busy_timeout_ms);
    const std::string encoding = "UTF8";
    const std::string application = "tervolin";
    add("host", info.data_source);
    add("port", info.port);
    add("dbname", info.catalog);
    add("user", info.user);
    if (info.password) add("password", *info.password);
    add("connect_timeout", timeout);
    add("options", options);
    add("client_encoding", encoding);
    add("application_name", application);
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // A server that is starting up (after a crash, say) or refusing
    // while it restarts is a wait, not a failure: try again within the
    // connect time-out. expand_dbname 0: the catalog is a name, never a
    // further connection text.
    const auto started = std::chrono::steady_clock::now();
    const auto since = std::chrono::system_clock::now();
    const auto deadline = started + std::chrono::milliseconds(info.connect_timeout_ms);
    for (;;) {
      conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
      if (conn_ == nullptr) throw DbError{kDbConnectFailed, "out of memory"};
      if (PQstatus(conn_) == CONNECTION_OK) break;
      std::string detail = PQerrorMessage(conn_);
      PQfinish(conn_);
      conn_ = nullptr;
      if (!ServerNotReadyYet(detail)) throw DbError{kDbConnectFailed, detail};
      if (std::chrono::steady_clock::now() + kConnectRetryPause >= deadline) {
        throw DbError{kDbConnectFailed,
                      UnreachableSince(since, std::chrono::steady_clock::now() - started) + detail};
      }
      std::this_thread::sleep_for(kConnectRetryPause);
    }
    // Server notices are not the host's business (and not stderr's).
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
  }

  ~PostgresBackend() override { PQfinish(conn_); }

  // A server that dropped the connection has closed the socket (usually
  // after a last error message), so it reads as ready; consuming that input
  // then marks the connection bad. No round trip is needed.
  bool Alive() override {
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) return false;
    pollfd fd{PQsocket(conn_), POLLIN, 0};
    if (fd.fd < 0) return false;
    const int ready = poll(&fd, 1, 0);
    if (ready < 0) return false;
    if (ready > 0) {
      if ((fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
      if (PQconsumeInput(conn_) == 0) return false;
      while (PGnotify* n = PQnotifies(conn_)) PQfreemem(n);
    }
    return PQstatus(conn_) == CONNECTION_OK;
  }

  // In a read-only transaction, so the server refuses any change, and
  // rolled back, so a SET the statement made does not outlive it. Rows
  // come one at a time (single-row mode).
  void RunReadOnly(const std::string& sql, const RowSink& row) override {
    ResultGuard begin{PQexec(conn_, "BEGIN READ ONLY")};
    Check(begin.r);
    struct End {
      PGconn* conn;
      ~End() {
        // Whatever is still coming is not wanted: cancel, drain, roll back.
        if (PQisBusy(conn)) {
          if (PGcancel* cancel = PQgetCancel(conn)) {
            char error[256];
            PQcancel(cancel, error, sizeof error);
            PQfreeCancel(cancel);
          }
        }
        while (PGresult* r = PQgetResult(conn)) PQclear(r);
        PQclear(PQexec(conn, "ROLLBACK"));
      }
    } end{conn_};
    if (PQsendQueryParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 0) {
      throw ErrorOf(nullptr);
    }
    PQsetSingleRowMode(conn_);
    std::vector<std::string> columns;
    std::vector<DbValue> values;
    std::optional<DbError> error;
    while (PGresult* r = PQgetResult(conn_)) {
      ResultGuard result{r};
      const ExecStatusType status = PQresultStatus(r);
      if (error || status == PGRES_COMMAND_OK) continue;
      if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
        error = ErrorOf(r);  // the results still coming are drained first
        continue;
      }
      if (columns.empty()) {
        for (int c = 0; c < PQnfields(r); ++c) columns.emplace_back(PQfname(r, c));
      }
      if (status != PGRES_SINGLE_TUPLE) continue;
      values.assign(columns.size(), DbValue{});
      for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        if (PQgetisnull(r, 0, c)) continue;
        values[c].kind = DbValue::kText;
        values[c].bytes.assign(PQgetvalue(r, 0, c), PQgetlength(r, 0, c));
      }
      row(columns, values);
    }
    if (error) throw *error;
  }

  bool CopyRows(const std::string& table, const std::vector<std::string>& columns,
                const std::vector<bool>& null_if_empty,
                const std::vector<std::vector<std::string>>& rows) override {
    std::string sql = "COPY " + table + " (";
    for (size_t c = 0; c < columns.size(); ++c) sql += (c > 0 ? ", " : "") + columns[c];
    sql += ") FROM STDIN";
    {
      ResultGuard started{PQexec(conn_, sql.c_str())};
      if (PQresultStatus(started.r) != PGRES_COPY_IN) throw ErrorOf(started.r);
    }
    // The text format: tab between columns, a line per row, \N for NULL,
    // and the four characters it gives a meaning escaped.
    constexpr size_t kChunk = size_t{1} << 20;
    std::string data;
    bool sent = true;
    const auto send = [&] {
      if (sent && PQputCopyData(conn_, data.data(), static_cast<int>(data.size())) != 1) {
        sent = false;
      }
      data.clear();
    };
    for (const std::vector<std::string>& row : rows) {
      for (size_t c = 0; c < row.size(); ++c) {
        if (c > 0) data += '\t';
        if (row[c].empty() && c < null_if_empty.size() && null_if_empty[c]) {
          data += "\\N";
          continue;
        }
        for (const char ch : row[c]) {
          switch (ch) {
            case '\\': data += "\\\\"; break;
            case '\t': data += "\\t"; break;
            case '\n': data += "\\n"; break;
            case '\r': data += "\\r"; break;
            default: data += ch;
          }
        }
      }
      data += '\n';
      if (data.size() >= kChunk) send();
    }
    if (!data.empty()) send();
    if (!sent || PQputCopyEnd(conn_, nullptr) != 1) {
      // The server's result, where there is one, says why.
      std::optional<DbError> error;
      while (PGresult* r = PQgetResult(conn_)) {
        ResultGuard result{r};
        if (!error && PQresultStatus(r) != PGRES_COMMAND_OK) error = ErrorOf(r);
      }
      throw error ? *error : ErrorOf(nullptr);
    }
    std::optional<DbError> error;
    while (PGresult* r = PQgetResult(conn_)) {
      ResultGuard result{r};
      if (!error && PQresultStatus(r) != PGRES_COMMAND_OK) error = ErrorOf(r);
    }
    if (error) throw *error;
    return true;
  }

  std::string BeginStatement() const override { return "BEGIN"; }
  bool TransactionUsable() override {
    return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_INTRANS;
  }

  void Run(const std::string& sql, const std::vector<std::string>& params, DbRows* out) override {
    int placeholders = 0;
    const std::string text = params.empty() ? sql : NumberPlaceholders(sql, &placeholders);
    if (placeholders != static_cast<int>(params.size())) throw DbError{kDbBadParameters, {}};
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::string& p : params) values.push_back(p.c_str());
    const int n = static_cast<int>(params.size());

    ResultGuard result{nullptr};
    if (params.empty() || (prepared_.size() >= kMaxPrepared && !prepared_.count(text))) {
      // A host statement (or one too many to keep): run once as given.
      result.r = PQexecParams(conn_, text.c_str(), n, nullptr, values.data(), nullptr, nullptr, 0);
    } else {
      // The library's own statements are few; each is prepared once per
      // connection, which spares the server parsing and planning it again.
      const std::string* name = Prepared(text);
      result.r = PQexecPrepared(conn_, name->c_str(), n, values.data(), nullptr, nullptr, 0);
      if (IsStalePlan(result.r)) {
        // The table changed under a kept plan: prepare afresh once.
        prepared_.erase(text);
        name = Prepared(text);
        PQclear(result.r);
        result.r = PQexecPrepared(conn_, name->c_str(), n, values.data(), nullptr, nullptr, 0);
      }
    }
    Check(result.r);
    if (out == nullptr) return;
    const int columns = PQnfields(result.r);
    const int rows = PQntuples(result.r);
    out->columns.clear();
    out->rows.clear();
    for (int c = 0; c < columns; ++c) out->columns.emplace_back(PQfname(result.r, c));
    out->rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
      std::vector<DbValue>& row = out->rows.emplace_back(columns);
      for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(result.r, r, c)) continue;
        row[c].kind = DbValue::kText;
        row[c].bytes.assign(PQgetvalue(result.r, r, c), PQgetlength(result.r, r, c));
      }
    }
  }

 private:
  // Raises the DbError of a failed result.
  void Check(PGresult* r) {
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    throw ErrorOf(r);
  }

  DbError ErrorOf(PGresult* r) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    std::string detail = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
    if (state != nullptr && std::strcmp(state, "23505") == 0) return {kDbDuplicateKey, detail};
    if (PQstatus(conn_) != CONNECTION_OK) return {kDbConnectionLost, detail};
    // lock_not_available: a lock another session holds outlasted the wait.
    const bool busy = state != nullptr && std::strcmp(state, "55P03") == 0;
    return {kDbStatementFailed, detail, busy};
  }

  // "cached plan must not change result type", or the statement is gone.
  static bool IsStalePlan(PGresult* r) {
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return false;
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return state != nullptr &&
           (std::strcmp(state, "0A000") == 0 || std::strcmp(state, "26000") == 0);
  }

  const std::string* Prepared(const std::string& text) {
    auto found = prepared_.find(text);
    if (found != prepared_.end()) return &found->second;
    std::string name = "tervolin_" + std::to_string(++statements_);
    ResultGuard result{PQprepare(conn_, name.c_str(), text.c_str(), 0, nullptr)};
    Check(result.r);
    return &prepared_.emplace(text, std::move(name)).first->second;
  }

  PGconn* conn_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;  // statement text -> name
  unsigned statements_ = 0;
};

}  // namespace

std::unique_ptr<DbBackend> OpenPostgresBackend(const ConnectionInfo& info) {
  return std::make_unique<PostgresBackend>(info);
}

}  // namespace tervolin
