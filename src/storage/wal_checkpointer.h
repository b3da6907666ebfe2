// WalCheckpointer: copies a SQLite database's write-ahead log back into
// the database file on a thread of its own, so that a writer committing
// batch after batch does not stop for it (the writer turns its own
// automatic checkpoints off and caps its log file at the limit). The log
// is kept bounded: once its file has grown past the limit, the writer
// waits before its next transaction until the log is copied back, so that
// transaction starts the log again.
#ifndef TERVOLIN_STORAGE_WAL_CHECKPOINTER_H_
#define TERVOLIN_STORAGE_WAL_CHECKPOINTER_H_

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tervolin/thread_annotations.h"

struct sqlite3;

namespace tervolin {

class WalCheckpointer {
 public:
  static constexpr long long kDefaultLogLimitBytes = 64ll << 20;

  // A connection of its own to the database file at path (which must
  // exist and be in WAL mode); null when it cannot be opened.
  static std::unique_ptr<WalCheckpointer> Start(const std::string& path,
                                                long long log_limit_bytes = kDefaultLogLimitBytes);
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  long long log_limit_bytes() const { return log_limit_bytes_; }

  // The writer committed: copy the log back soon.
  void Committed() TERVOLIN_EXCLUDES(mutex_);

  // Before the writer's next transaction: when the log file is larger
  // than the limit, waits (at most timeout_ms) for one checkpoint run
  // started now, which copies all that no reader still needs.
  void BoundLog(int timeout_ms) TERVOLIN_EXCLUDES(mutex_);

 private:
  WalCheckpointer(sqlite3* db, std::string wal_path, long long log_limit_bytes);
  void Run() TERVOLIN_EXCLUDES(mutex_);

  sqlite3* db_;
  const std::string wal_path_;
  const long long log_limit_bytes_;
  Mutex mutex_;
  std::condition_variable wake_, done_;
  bool stopping_ TERVOLIN_GUARDED_BY(mutex_) = false;
  // Requests made, the last one a run began with.
  unsigned long long asked_ TERVOLIN_GUARDED_BY(mutex_) = 0;
  unsigned long long runs_ TERVOLIN_GUARDED_BY(mutex_) = 0;
  std::thread thread_;
};

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_WAL_CHECKPOINTER_H_
