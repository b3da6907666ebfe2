// DbLease: the connection taken for one operation. It connects when made
// and hands the connection back to the pool when it goes, on every path.
#ifndef TERVOLIN_STORAGE_DB_LEASE_H_
#define TERVOLIN_STORAGE_DB_LEASE_H_

#include "storage/db_conn.h"
#include "tervolin/cstring.h"

namespace tervolin {

class DbLease {
 public:
  DbLease(DbConn& conn, const CString& connection_text)
      : conn_(conn), connected_(conn.Connect(connection_text)) {}
  ~DbLease() { conn_.Close(); }
  DbLease(const DbLease&) = delete;
  DbLease& operator=(const DbLease&) = delete;

  // False when the text does not parse or the database cannot be reached.
  bool connected() const { return connected_; }
  DbConn& conn() { return conn_; }

 private:
  DbConn& conn_;
  bool connected_;
};

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_DB_LEASE_H_
