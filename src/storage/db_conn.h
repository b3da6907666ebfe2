// DbConn: a database connection object (Storage owns the library's one)
// and its record set. Texts in and out are GBK; the backends speak UTF-8.
//
// Connections are pooled, one per connection text: Close hands the
// connection back and the next Connect with the same text takes it again
// once it has checked that it is still alive.
#ifndef TERVOLIN_STORAGE_DB_CONN_H_
#define TERVOLIN_STORAGE_DB_CONN_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/db_backend.h"
#include "storage/db_error.h"
#include "tervolin/cstring.h"

namespace tervolin {

class DbConn {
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

  // Runs a statement. Box "执行语句出错!..." and false on failure, except a
  // row refused by a unique key when duplicate is given: then *duplicate is
  // set, nothing is shown, and the result is false.
  bool Execute(const CString& statement, const std::vector<CString>& params = {},
               bool* duplicate = nullptr);

  // The record set; each raises DbError.
  int RowCount() const;
  bool AtEnd() const;
  void MoveNext();
  CString GetText(const CString& column) const;
  float GetNumber(const CString& column) const;

  // Closes the record set and hands the connection back. Never raises.
  bool Close();

  // Closes and drops every pooled connection.
  void DropAll();

  // The backend the current connection runs on (null when none).
  DbBackend* backend() const { return backend_.get(); }

 private:
  const DbValue& Value(const CString& column) const;
  void RunChecked(const CString& statement, const std::vector<CString>& params, DbRows* out);

  std::unique_ptr<DbBackend> backend_;
  std::optional<ConnectionInfo> info_;  // of backend_
  std::string key_;
  // backend_ came from the pool and has run nothing yet: a server that
  // dropped it without the check noticing costs one reconnect, not an error.
  bool untried_ = false;
  bool rs_open_ = false;
  DbRows rows_;
  size_t current_ = 0;
  std::map<std::string, std::unique_ptr<DbBackend>> pool_;
};

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_DB_CONN_H_
