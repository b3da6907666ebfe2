// Connections of the viewer's own to the folder's database (beside the
// one the exports share), kept open between requests: a fresh SQLite
// connection starts with an empty page cache, and reading the wells'
// windows through one cost a third more. Any thread may take one; each is
// used by one thread at a time.
#ifndef TERVOLIN_APPS_SERVE_CONNECTION_POOL_H_
#define TERVOLIN_APPS_SERVE_CONNECTION_POOL_H_

#include <memory>
#include <mutex>
#include <vector>

#include "tervolin/database.h"
#include "tervolin/status.h"

namespace tervolin::serve {

class ConnectionPool {
 public:
  // A connection taken from the pool; back into it when it goes.
  class Lease {
   public:
    Lease(ConnectionPool* pool, std::unique_ptr<Database> db) : pool_(pool), db_(std::move(db)) {}
    Lease(Lease&&) = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Database& operator*() const { return *db_; }
    Database* get() const { return db_.get(); }
    // Closes the connection instead of keeping it (after a failure: it may
    // be broken, e.g. by a database server's restart).
    void Discard() { db_.reset(); }

   private:
    ConnectionPool* pool_;
    std::unique_ptr<Database> db_;
  };

  // An idle connection, or a new one to Setting.ini's pDb.
  Result<Lease> Take();

 private:
  // At most this many stay open when idle.
  static constexpr size_t kMaxIdle = 8;
  std::mutex mu_;
  std::vector<std::unique_ptr<Database>> idle_;
};

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_CONNECTION_POOL_H_
