// ConnectionPool.
#include "serve/connection_pool.h"

#include "field/folder_settings.h"

namespace tervolin::serve {

// Leases connections, reusing the last one returned. A discarded or moved-from lease returns
// nothing, and one beyond kMaxIdle is closed with its lease.
ConnectionPool::Lease::~Lease() {
  if (!db_) return;
  std::lock_guard lock(pool_->mu_);
  if (pool_->idle_.size() < kMaxIdle) pool_->idle_.push_back(std::move(db_));
}

Result<ConnectionPool::Lease> ConnectionPool::Take() {
  {
    std::lock_guard lock(mu_);
    if (!idle_.empty()) {
      std::unique_ptr<Database> db = std::move(idle_.back());
      idle_.pop_back();
      return Lease(this, std::move(db));
    }
  }
  // Opened outside the lock, so a slow open delays no other thread.
  Result<std::unique_ptr<Database>> db = app::OpenFolderDatabase();
  if (!db.ok()) return db.status();
  return Lease(this, std::move(*db));
}

}  // namespace tervolin::serve
