// DbConn: a database connection object (Storage owns the library's one)
// and its record set. Texts in and out are GBK; the backends speak UTF-8.
//
// Connections are pooled, one per connection text: Close hands the
// connection back and the next Connect with the same text takes it again
// once it has checked that it is still alive. A connection with an open
// transaction is pinned: it stays pooled whatever happens, the next Connect
// takes it unchecked, and it is never reopened behind the transaction's
// back (a lost one fails its statements instead).
#ifndef TERVOLIN_STORAGE_DB_CONN_H_
#define TERVOLIN_STORAGE_DB_CONN_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/reporter.h"
#include "storage/db_backend.h"
#include "storage/db_error.h"
#include "storage/row_source.h"
#include "tervolin/cstring.h"

namespace tervolin {

class DbConn final : public RowSource {
 public:
  DbConn() = default;
  ~DbConn() = default;
  DbConn(const DbConn&) = delete;
  DbConn& operator=(const DbConn&) = delete;

  // Releases what an earlier operation left open, then connects. False when
  // the text does not parse or the database cannot be reached; reports
  // nothing.
  bool Connect(const CString& connection_text);

  // Opens the statement's rows, fetched whole. Box "打开数据表出错!..." and
  // false on failure.
  bool OpenRecordset(const CString& statement, const std::vector<CString>& params = {});
  // As OpenRecordset, floating-point values perhaps as DbValue::kNumber
  // (DbBackend::RunWithNumbers), which only rows() reads.
  bool OpenRecordsetWithNumbers(const CString& statement, const std::vector<CString>& params);

  // Runs the host's statement, which may only read (see
  // DbBackend::RunReadOnly), and calls per_row for each row as it is
  // fetched, with that row current for GetText and GetNumber. Never on a
  // connection with an open transaction: such a read gets a connection of
  // its own. Box "打开数据表出错!..." and false when the statement is refused
  // or fails, even part-way. *rows counts the rows fetched.
  bool ReadHost(const CString& statement, const std::function<void(DbConn&)>& per_row,
                size_t* rows);

  // Runs a statement. Box "执行语句出错!..." and false on failure, except a
  // row refused by a unique key when duplicate is given: then *duplicate is
  // set, nothing is shown, and the result is false.
  bool Execute(const CString& statement, const std::vector<CString>& params = {},
               bool* duplicate = nullptr);

  // The record set; each raises DbError.
  int RowCount() const;
  bool AtEnd() const;
  void MoveNext();
  CString GetText(const CString& column) const override;
  float GetNumber(const CString& column) const override;
  // The record set's rows as fetched (UTF-8), for a reader that takes its
  // columns by position; empty when none is open.
  const DbRows& rows() const { return rows_; }

  // Closes the record set and hands the connection back. Never raises.
  bool Close();

  // Closes and drops every pooled connection.
  void DropAll();

  // Transactions on the pooled connection of a connection text; each call
  // connects and closes by itself. Begin opens a transaction, or a
  // savepoint inside the open one, so they nest: Commit and Rollback end
  // the innermost. A failed Begin or Commit reports the box of Execute;
  // Rollback never reports and, where the
  // database cannot roll back, drops the connection with what was open.
  enum class Begun { kOk, kConnectFailed, kStatementFailed };
  Begun Begin(const CString& connection_text);
  bool Commit(const CString& connection_text);
  void Rollback(const CString& connection_text);
  // Open transactions and savepoints on the text's connection.
  int Depth(const CString& connection_text) const;
  // The statement the last failed Begin or Commit ran.
  const CString& failed_statement() const { return failed_statement_; }

  // The connections opened from now on are used from one thread at a
  // time (the object never is from two at once): SQLite leaves out its
  // own locking.
  void set_one_thread(bool on) { one_thread_ = on; }

  // Where the boxes of OpenRecordset, Execute, Begin and Commit go; null
  // (the default) shows none. ScopedReporter below lends another for a while.
  void set_reporter(Reporter* reporter) { reporter_ = reporter; }
  Reporter* reporter() const { return reporter_; }
  // ErrorText of the last failed statement.
  const CString& last_error() const { return last_error_; }

  // The pool key of a connection text; empty when the text does not parse.
  static std::string KeyOf(const CString& connection_text);

  // The backend the current connection runs on (null when none).
  DbBackend* backend() const { return backend_.get(); }

 private:
  const DbValue& Value(const CString& column) const;
  void Box(const CString& text);
  int& DepthOfCurrent() { return depth_[key_]; }
  void OpenBox(const DbError& error);
  void ExecuteBox();
  bool RunQuietly(const std::string& sql);
  bool RunInTransaction(const std::string& sql);
  void RunChecked(const CString& statement, const std::vector<CString>& params, DbRows* out,
                  bool numbers = false);
  bool OpenRows(const CString& statement, const std::vector<CString>& params, bool numbers);

  std::unique_ptr<DbBackend> backend_;
  std::optional<ConnectionInfo> info_;  // of backend_
  std::string key_;
  // backend_ came from the pool and has run nothing yet: a server that
  // dropped it without the check noticing costs one reconnect, not an error.
  bool untried_ = false;
  bool one_thread_ = false;
  bool rs_open_ = false;
  DbRows rows_;
  size_t current_ = 0;
  std::map<std::string, std::unique_ptr<DbBackend>> pool_;
  std::map<std::string, int> depth_;  // open transactions per pool key
  Reporter* reporter_ = nullptr;
  CString last_error_;
  CString failed_statement_;
};

// While alive, conn's notices go to reporter; then to its own again. A
// CollectingReporter lent so keeps a card's boxes until its transaction
// has let go of its locks (a modal box must not hold other hosts up), or
// keeps them from a caller that reports through a Status.
class ScopedReporter {
 public:
  ScopedReporter(DbConn& conn, Reporter* reporter) : conn_(conn), own_(conn.reporter()) {
    conn.set_reporter(reporter);
  }
  ~ScopedReporter() { conn_.set_reporter(own_); }
  ScopedReporter(const ScopedReporter&) = delete;
  ScopedReporter& operator=(const ScopedReporter&) = delete;

 private:
  DbConn& conn_;
  Reporter* own_;
};

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_DB_CONN_H_
