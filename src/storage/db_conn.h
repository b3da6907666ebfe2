// DbConn: the one database connection object (placeholder until the
// connection layer lands).
#ifndef TERVOLIN_STORAGE_DB_CONN_H_
#define TERVOLIN_STORAGE_DB_CONN_H_

namespace tervolin {

class DbConn {
 public:
  DbConn() = default;
  ~DbConn() = default;
};

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_DB_CONN_H_
