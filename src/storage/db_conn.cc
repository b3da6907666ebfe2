// DbConn: connect through the pool, run statements, walk the fetched rows,
// and the transactions pinned to a pooled connection.
#include "storage/db_conn.h"

#include <limits>

#include "platform/gbk.h"

namespace tervolin {
namespace {

// Order and count are kept because values are bound to the statement's placeholders by position.
std::vector<std::string> ToUtf8(const std::vector<CString>& params) {
  std::vector<std::string> out;
  out.reserve(params.size());
  for (const CString& p : params) out.push_back(GbkToUtf8(p.str()));
  return out;
}

}  // namespace

// Takes the connection out of pool_ while it is in use, and Close puts it back under the same key.
// Every path starts by closing, so a connection still held from earlier is pooled or dropped
// before the lookup.
bool DbConn::Connect(const CString& connection_text) {
  Close();
  std::optional<ConnectionInfo> info = ParseConnectionText(GbkToUtf8(connection_text.str()));
  if (!info) return false;
  info->one_thread = one_thread_;
  std::string key = PoolKey(*info);
  auto pooled = pool_.find(key);
  const auto depth = depth_.find(key);
  if (depth != depth_.end() && depth->second > 0) {
    // Pinned by its open transaction: the same connection or none.
    if (pooled == pool_.end()) {
      // The count refers to a transaction that went with its connection. Forgetting it lets the
      // next Connect with this key open a fresh connection instead of failing again.
      depth_.erase(depth);
      return false;
    }
    backend_ = std::move(pooled->second);
    pool_.erase(pooled);
    info_ = info;
    key_ = std::move(key);
    // Rules out the reconnect in RunChecked: a new connection would run the statement outside the
    // open transaction.
    untried_ = false;
    return true;
  }
  if (pooled != pool_.end()) {
    std::unique_ptr<DbBackend> backend = std::move(pooled->second);
    pool_.erase(pooled);
    // One that fails the check is destroyed at the end of this block, and a new connection is
    // opened below.
    if (backend->Alive()) {
      backend_ = std::move(backend);
      info_ = info;
      key_ = std::move(key);
      untried_ = true;
      return true;
    }
  }
  try {
    backend_ = OpenBackend(*info);
  } catch (const DbError& error) {
    // Kept for the caller's message: why the server could not be reached.
    backend_.reset();
    // Cleared so that the connect error in last_error_ is not paired with a statement from an
    // earlier Begin or Commit.
    failed_statement_ = CString();
    last_error_ = ErrorText(error);
  }
  if (!backend_) return false;
  info_ = info;
  key_ = std::move(key);
  untried_ = false;
  return true;
}

// Common path of OpenRows, Execute and RunQuietly; it raises DbError and leaves the reporting to
// them. The flag untried_ is cleared before running, so only the first statement after taking a
// pooled connection can be repeated, and only once. If the reopening itself fails, backend_ stays
// null and later statements raise kDbNotOpen.
void DbConn::RunChecked(const CString& statement, const std::vector<CString>& params, DbRows* out,
                        bool numbers) {
  if (!backend_) throw DbError{kDbNotOpen, {}};
  const std::string sql = GbkToUtf8(statement.str());
  const std::vector<std::string> values = ToUtf8(params);
  const bool retry = untried_;
  untried_ = false;
  auto run = [&] {
    if (numbers) {
      backend_->RunWithNumbers(sql, values, out);
    } else {
      backend_->Run(sql, values, out);
    }
  };
  try {
    run();
  } catch (const DbError& error) {
    if (!retry || error.code != kDbConnectionLost || !info_) throw;
    // The server dropped the pooled connection before it ran anything.
    backend_.reset();
    backend_ = OpenBackend(*info_);
    run();
  }
}

// Streams rather than collects: rows_ holds just the row being handed over, at index 0, where
// current_ stays. GetText and GetNumber therefore work inside per_row, while RowCount gives 1
// there; the total is in *rows. A DbError raised by per_row itself ends the read and is reported
// like a failed statement.
bool DbConn::ReadHost(const CString& statement, const std::function<void(DbConn&)>& per_row,
                      size_t* rows) {
  *rows = 0;
  rs_open_ = false;
  rows_ = DbRows{};
  current_ = 0;
  const std::string sql = GbkToUtf8(statement.str());
  const DbBackend::RowSink each = [&](const std::vector<std::string>& columns,
                                      std::vector<DbValue>& values) {
    if (rows_.columns.empty()) rows_.columns = columns;
    rows_.rows.resize(1);
    // Swapping avoids copying the values; the backend gets the previous row's vector back in
    // exchange.
    rows_.rows[0].swap(values);
    rs_open_ = true;
    ++*rows;
    per_row(*this);
  };
  try {
    if (!backend_) throw DbError{kDbNotOpen, {}};
    if (DepthOfCurrent() > 0) {
      // The host's statement must not run inside the library's transaction.
      std::unique_ptr<DbBackend> own = OpenBackend(*info_);
      own->RunReadOnly(sql, each);
    } else {
      const bool retry = untried_;
      untried_ = false;
      try {
        backend_->RunReadOnly(sql, each);
      } catch (const DbError& error) {
        // Once a row has been handed over, a second run would give per_row the same rows again, so
        // the retry needs *rows to be 0.
        if (!retry || *rows > 0 || error.code != kDbConnectionLost || !info_) throw;
        backend_.reset();
        backend_ = OpenBackend(*info_);
        backend_->RunReadOnly(sql, each);
      }
    }
    rs_open_ = false;
    rows_ = DbRows{};
    return true;
  } catch (const DbError& error) {
    rs_open_ = false;
    rows_ = DbRows{};
    OpenBox(error);
    return false;
  }
}

bool DbConn::OpenRecordset(const CString& statement, const std::vector<CString>& params) {
  return OpenRows(statement, params, false);
}

bool DbConn::OpenRecordsetWithNumbers(const CString& statement,
                                      const std::vector<CString>& params) {
  return OpenRows(statement, params, true);
}

bool DbConn::OpenRows(const CString& statement, const std::vector<CString>& params, bool numbers) {
  rs_open_ = false;
  rows_ = DbRows{};
  current_ = 0;
  try {
    RunChecked(statement, params, &rows_, numbers);
    rs_open_ = true;
    return true;
  } catch (const DbError& error) {
    // The backend may have filled in columns and some rows before failing; rows() must not show a
    // partial result.
    rows_ = DbRows{};
    OpenBox(error);
    return false;
  }
}

bool DbConn::Execute(const CString& statement, const std::vector<CString>& params,
                     bool* duplicate) {
  if (duplicate != nullptr) *duplicate = false;
  try {
    RunChecked(statement, params, nullptr);
    return true;
  } catch (const DbError& error) {
    // This path leaves last_error_ as it was, since the caller asked to handle the duplicate
    // itself.
    if (duplicate != nullptr && error.code == kDbDuplicateKey) {
      *duplicate = true;
      return false;
    }
    last_error_ = ErrorText(error);
    ExecuteBox();
    return false;
  }
}

int DbConn::RowCount() const {
  if (!rs_open_) throw DbError{kDbNotOpen, {}};
  const size_t n = rows_.rows.size();
  // Clamped, because converting a larger size_t to int would not keep its value.
  return n > static_cast<size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                  : static_cast<int>(n);
}

bool DbConn::AtEnd() const {
  if (!rs_open_) throw DbError{kDbNotOpen, {}};
  return current_ >= rows_.rows.size();
}

// May step one place past the last row, which is where AtEnd turns true. With 2 rows, current_
// goes 0, 1, 2, and a third call raises kDbNoCurrentRow.
void DbConn::MoveNext() {
  if (!rs_open_) throw DbError{kDbNotOpen, {}};
  if (current_ >= rows_.rows.size()) throw DbError{kDbNoCurrentRow, {}};
  ++current_;
}

const DbValue& DbConn::Value(const CString& column) const {
  if (!rs_open_) throw DbError{kDbNotOpen, {}};
  if (current_ >= rows_.rows.size()) throw DbError{kDbNoCurrentRow, {}};
  return ColumnValue(rows_.columns, rows_.rows[current_], column);
}

CString DbConn::GetText(const CString& column) const { return TextOfValue(Value(column), column); }

float DbConn::GetNumber(const CString& column) const {
  return NumberOfValue(Value(column), column);
}

// Safe to call when nothing is open. A pinned connection skips the Alive check, and an exception
// from that check counts as not alive, so the connection is dropped. The key is needed for both
// the depth lookup and the pool entry, hence it is cleared last.
bool DbConn::Close() {
  rs_open_ = false;
  rows_ = DbRows{};
  current_ = 0;
  if (backend_) {
    // Only a connection that still works goes back to the pool, or one
    // that an open transaction pins.
    const auto depth = depth_.find(key_);
    bool alive = depth != depth_.end() && depth->second > 0;
    try {
      if (!alive) alive = backend_->Alive();
    } catch (...) {
    }
    if (alive) {
      pool_[key_] = std::move(backend_);
    } else {
      backend_.reset();
    }
  }
  key_.clear();
  info_.reset();
  untried_ = false;
  return true;
}

void DbConn::DropAll() {
  depth_.clear();
  // Close may hand the current connection back to pool_, so the pool is emptied after it.
  Close();
  pool_.clear();
}

void DbConn::Box(const CString& text) { ReportBox(reporter_, text); }

void DbConn::OpenBox(const DbError& error) {
  static const CString kFormat = Gbk("打开数据表出错!\r\n错误信息:%s");
  last_error_ = ErrorText(error);
  CString text;
  text.Format(kFormat, last_error_.GetString());
  Box(text);
}

// Shows last_error_ as it stands, so callers set it first; OpenBox, by contrast, sets it from its
// argument.
void DbConn::ExecuteBox() {
  static const CString kFormat = Gbk("执行语句出错!\r\n错误信息:%s");
  CString text;
  text.Format(kFormat, last_error_.GetString());
  Box(text);
}

// Goes straight to RunChecked instead of Execute, so a failure neither shows a box nor replaces
// last_error_.
bool DbConn::RunQuietly(const std::string& sql) {
  try {
    RunChecked(CString(sql), {}, nullptr);
    return true;
  } catch (const DbError&) {
    return false;
  }
}

// Where the transaction a statement needs is gone, the statement is not
// run at all: on SQLite it would open a new transaction of its own.
bool DbConn::RunInTransaction(const std::string& sql) {
  // Set before anything can fail and cleared on success, so after a failure it names the statement
  // concerned, even one that was not run.
  failed_statement_ = CString(sql);
  if (!backend_->TransactionUsable()) {
    last_error_ = ErrorText(DbError{kDbStatementFailed, "the transaction was rolled back"});
    ExecuteBox();
    return false;
  }
  if (!Execute(CString(sql))) return false;
  failed_statement_ = CString();
  return true;
}

// The depth before the call picks the statement: three nested calls run the backend's begin
// statement, SAVEPOINT tervolin_1 and SAVEPOINT tervolin_2, leaving depth 3.
DbConn::Begun DbConn::Begin(const CString& connection_text) {
  if (!Connect(connection_text)) {
    Close();
    return Begun::kConnectFailed;
  }
  int& depth = DepthOfCurrent();
  bool ok = false;
  if (depth == 0) {
    failed_statement_ = CString(backend_->BeginStatement());
    ok = Execute(failed_statement_);
    if (ok) failed_statement_ = CString();
  } else {
    ok = RunInTransaction("SAVEPOINT tervolin_" + std::to_string(depth));
  }
  // Must come before Close, which reads the count to decide that the connection is pinned.
  if (ok) ++depth;
  Close();
  return ok ? Begun::kOk : Begun::kStatementFailed;
}

bool DbConn::Commit(const CString& connection_text) {
  if (!Connect(connection_text)) {
    // The pinned connection is gone, and its transaction with it.
    Close();
    failed_statement_ = CString("COMMIT");
    last_error_ = ErrorText(DbError{kDbConnectionLost, {}});
    ExecuteBox();
    return false;
  }
  int& depth = DepthOfCurrent();
  bool ok = false;
  if (depth > 0) {
    // The innermost savepoint carries the number depth - 1: at depth 3 this releases tervolin_2,
    // the name Begin gave it.
    ok = RunInTransaction(depth == 1 ? std::string("COMMIT")
                                     : "RELEASE SAVEPOINT tervolin_" + std::to_string(depth - 1));
    // A failed commit keeps its level, so the caller's Rollback still finds something to undo.
    if (ok) --depth;
  }
  Close();
  return ok;
}

void DbConn::Rollback(const CString& connection_text) {
  if (!Connect(connection_text)) {
    Close();
    return;
  }
  int& depth = DepthOfCurrent();
  if (depth == 1) {
    // Reset whatever the outcome, so Close no longer treats the connection as pinned and checks it
    // before pooling it.
    depth = 0;
    // A transaction the database already ended needs no rollback; one that
    // cannot be rolled back goes with its connection.
    if (!RunQuietly("ROLLBACK") && backend_->TransactionUsable()) backend_.reset();
  } else if (depth > 1) {
    // Depth 3 becomes 2, the number in the savepoint's name. ROLLBACK TO undoes the work but
    // leaves the savepoint itself in place, so a RELEASE follows to remove it.
    --depth;
    const std::string name = "tervolin_" + std::to_string(depth);
    // Where this fails the enclosing transaction is spoiled too, which its
    // own Commit finds out.
    if (RunQuietly("ROLLBACK TO SAVEPOINT " + name)) RunQuietly("RELEASE SAVEPOINT " + name);
  }
  Close();
}

// Looks the key up without connecting and without adding an entry, unlike DepthOfCurrent, which
// creates a zero count.
int DbConn::Depth(const CString& connection_text) const {
  const auto depth = depth_.find(KeyOf(connection_text));
  return depth == depth_.end() ? 0 : depth->second;
}

std::string DbConn::KeyOf(const CString& connection_text) {
  const std::optional<ConnectionInfo> info = ParseConnectionText(GbkToUtf8(connection_text.str()));
  return info ? PoolKey(*info) : std::string();
}

}  // namespace tervolin
