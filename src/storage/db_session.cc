// DbSession: connect, run, and nest transactions, each DbError turned
// into a Status by StatusOfDbError alone.
#include "storage/db_session.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace tervolin {

DbSession::DbSession(ConnectionInfo info) : info_(std::move(info)) {
  if (info_.provider == DbProvider::kSqlite) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(info_.data_source, ec);
    if (!ec) info_.data_source = absolute.string();
  }
}

template <typename Step>
Status DbSession::Guarded(const Step& step) {
  try {
    step();
    return Status::Ok();
  } catch (const DbError& error) {
    return StatusOfDbError(error);
  }
}

Status DbSession::Connect() {
  if (backend_) {
    // A transaction's connection is kept whatever became of it.
    if (depth_ > 0) return Status::Ok();
    bool alive = false;
    try {
      alive = backend_->Alive();
    } catch (...) {
    }
    if (alive) return Status::Ok();
    backend_.reset();
  }
  if (depth_ > 0) {
    return StatusOfDbError(DbError{kDbConnectionLost, "the transaction's connection is gone"});
  }
  return Guarded([&] { backend_ = OpenBackend(info_); });
}

Status DbSession::RunOn(const std::string& sql, const std::vector<std::string>& params,
                        DbRows* out, bool numbers) {
  const auto run = [&] {
    if (numbers) {
      backend_->RunWithNumbers(sql, params, out);
    } else {
      backend_->Run(sql, params, out);
    }
  };
  const bool may_retry = depth_ == 0;
  try {
    run();
    return Status::Ok();
  } catch (const DbError& error) {
    if (!may_retry || error.code != kDbConnectionLost) return StatusOfDbError(error);
  }
  // The server dropped the connection before it ran anything of ours.
  backend_.reset();
  return Guarded([&] {
    backend_ = OpenBackend(info_);
    if (out != nullptr) *out = DbRows{};
    run();
  });
}

Status DbSession::Run(const std::string& sql, const std::vector<std::string>& params) {
  if (Status s = Connect(); !s.ok()) return s;
  return RunOn(sql, params, nullptr, false);
}

Status DbSession::Query(const std::string& sql, const std::vector<std::string>& params,
                        DbRows* out, bool numbers) {
  *out = DbRows{};
  if (Status s = Connect(); !s.ok()) return s;
  return RunOn(sql, params, out, numbers);
}

Status DbSession::CopyRows(const std::string& table, const std::vector<std::string>& columns,
                           const std::vector<bool>& null_if_empty,
                           const std::vector<std::vector<std::string>>& rows, bool* copied) {
  *copied = false;
  if (Status s = Connect(); !s.ok()) return s;
  return Guarded([&] { *copied = backend_->CopyRows(table, columns, null_if_empty, rows); });
}

// Where the transaction a statement needs is gone, the statement is not
// run at all: on SQLite it would open a new transaction of its own.
Status DbSession::InTransaction(const std::string& sql) {
  Status s = Connect();
  if (s.ok() && !backend_->TransactionUsable()) {
    s = StatusOfDbError(DbError{kDbStatementFailed, "the transaction was rolled back"});
  }
  if (s.ok()) s = RunOn(sql, {}, nullptr, false);
  if (s.ok()) return s;
  return Status(s.code(), "(" + sql + "): " + s.message());
}

Status DbSession::Begin() {
  if (depth_ > 0) {
    Status s = InTransaction("SAVEPOINT tervolin_" + std::to_string(depth_));
    if (s.ok()) ++depth_;
    return s;
  }
  if (Status s = Connect(); !s.ok()) return s;
  const std::string begin = backend_->BeginStatement();
  Status s = RunOn(begin, {}, nullptr, false);
  if (!s.ok()) return Status(s.code(), "(" + begin + "): " + s.message());
  depth_ = 1;
  return s;
}

Status DbSession::Commit() {
  if (depth_ == 0) return Status::Database("(COMMIT): no transaction is open");
  if (!backend_) {
    depth_ = 0;
    return StatusOfDbError(DbError{kDbConnectionLost, "(COMMIT): the connection is gone"});
  }
  Status s = InTransaction(depth_ == 1 ? std::string("COMMIT")
                                       : "RELEASE SAVEPOINT tervolin_" + std::to_string(depth_ - 1));
  if (s.ok()) --depth_;
  return s;
}

void DbSession::Rollback() {
  if (depth_ == 0) return;
  if (!backend_) {
    depth_ = 0;
    return;
  }
  if (depth_ == 1) {
    depth_ = 0;
    // A transaction the database already ended needs no rollback; one that
    // cannot be rolled back goes with its connection.
    bool rolled = false;
    try {
      backend_->Run("ROLLBACK", {}, nullptr);
      rolled = true;
    } catch (const DbError&) {
    }
    bool usable = true;
    try {
      usable = backend_->TransactionUsable();
    } catch (...) {
    }
    if (!rolled && usable) backend_.reset();
    return;
  }
  --depth_;
  const std::string name = "tervolin_" + std::to_string(depth_);
  // Where this fails the enclosing transaction is spoiled too, which its
  // own Commit finds out.
  try {
    backend_->Run("ROLLBACK TO SAVEPOINT " + name, {}, nullptr);
    backend_->Run("RELEASE SAVEPOINT " + name, {}, nullptr);
  } catch (const DbError&) {
  }
}

}  // namespace tervolin
