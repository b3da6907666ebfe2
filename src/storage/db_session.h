// DbSession: one connection to one database, UTF-8 in and out, every
// failure a Status (kUnavailable, kBusy, kAlreadyExists or kDatabase; see
// StatusOfDbError). What the C++ API's storage code talks to; the host's
// exports go through DbConn, which keeps their GBK texts and boxes.
//
// The connection is opened on first use and kept. Outside a transaction a
// statement first checks that it is still alive (reopening it when not)
// and is tried once more on a new connection when the server had dropped
// the old one; inside a transaction the connection is never reopened
// behind the transaction's back (a lost one fails its statements).
// Used from one thread at a time.
#ifndef TERVOLIN_STORAGE_DB_SESSION_H_
#define TERVOLIN_STORAGE_DB_SESSION_H_

#include <memory>
#include <string>
#include <vector>

#include "storage/db_backend.h"
#include "tervolin/status.h"

namespace tervolin {

class DbSession {
 public:
  // info as parsed; an SQLite file is taken against the current directory
  // now, as the pool keys of connections are.
  explicit DbSession(ConnectionInfo info);
  DbSession(const DbSession&) = delete;
  DbSession& operator=(const DbSession&) = delete;

  const ConnectionInfo& info() const { return info_; }
  bool postgres() const { return info_.provider == DbProvider::kPostgres; }

  // Opens the connection unless it is open and alive. kUnavailable (with
  // the backend's reason, never the connection text) when it cannot.
  Status Connect();

  // Runs one statement whose "?" placeholders take params in order.
  Status Run(const std::string& sql, const std::vector<std::string>& params = {});
  // As Run, its rows into *out (replaced). numbers: floating-point values
  // may come as DbValue::kNumber (DbBackend::RunWithNumbers).
  Status Query(const std::string& sql, const std::vector<std::string>& params, DbRows* out,
               bool numbers = false);

  // DbBackend::CopyRows: *copied false (and nothing done) where the
  // backend has no bulk path.
  Status CopyRows(const std::string& table, const std::vector<std::string>& columns,
                  const std::vector<bool>& null_if_empty,
                  const std::vector<std::vector<std::string>>& rows, bool* copied);

  // A transaction, or a savepoint inside the open one, so they nest:
  // Commit and Rollback end the innermost. A failed Begin or Commit names
  // its statement: "(BEGIN IMMEDIATE): why". Rollback never fails; where
  // the database cannot roll back, the connection goes with what was open.
  Status Begin();
  Status Commit();
  void Rollback();
  int depth() const { return depth_; }

  // The open connection, or null.
  DbBackend* backend() const { return backend_.get(); }

 private:
  template <typename Step>
  Status Guarded(const Step& step);
  Status RunOn(const std::string& sql, const std::vector<std::string>& params, DbRows* out,
               bool numbers);
  Status InTransaction(const std::string& sql);

  ConnectionInfo info_;
  std::unique_ptr<DbBackend> backend_;
  int depth_ = 0;  // open transactions and savepoints
};

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_DB_SESSION_H_
