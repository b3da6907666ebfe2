// WalCheckpointer: passive checkpoints on a thread of its own, one after
// each batch of commits.
#include "storage/wal_checkpointer.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <utility>

namespace tervolin {

std::unique_ptr<WalCheckpointer> WalCheckpointer::Start(const std::string& path,
                                                        long long log_limit_bytes) {
  sqlite3* db = nullptr;
  // Only this object's thread uses the connection.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  // A connection finds the log only once it has read the database; a
  // database not in WAL mode has nothing for this thread to do.
  bool wal = false;
  auto is_wal = [](void* out, int, char** values, char**) {
    *static_cast<bool*>(out) = values[0] != nullptr && sqlite3_stricmp(values[0], "wal") == 0;
    return 0;
  };
  if (sqlite3_exec(db, "PRAGMA journal_mode", is_wal, &wal, nullptr) != SQLITE_OK || !wal) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  return std::unique_ptr<WalCheckpointer>(new WalCheckpointer(db, path + "-wal", log_limit_bytes));
}

WalCheckpointer::WalCheckpointer(sqlite3* db, std::string wal_path, long long log_limit_bytes)
    : db_(db),
      wal_path_(std::move(wal_path)),
      log_limit_bytes_(log_limit_bytes),
      thread_([this] { Run(); }) {}

WalCheckpointer::~WalCheckpointer() {
  {
    MutexLock lock(&mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  // The last connection to close copies what is left and removes the log.
  sqlite3_close_v2(db_);
}

void WalCheckpointer::Committed() {
  {
    MutexLock lock(&mutex_);
    ++asked_;
  }
  wake_.notify_one();
}

void WalCheckpointer::BoundLog(int timeout_ms) {
  // The file is never shorter than the log in it (the writer truncates it
  // to the limit when the log starts again), so a file within the limit
  // needs no wait, however far behind the thread is.
  struct stat st {};
  if (stat(wal_path_.c_str(), &st) != 0 || st.st_size <= log_limit_bytes_) return;
  MutexLock lock(&mutex_);
  const unsigned long long wanted = ++asked_;
  wake_.notify_one();
  lock.WaitFor(done_, std::chrono::milliseconds(timeout_ms),
               [&]() TERVOLIN_NO_THREAD_SAFETY_ANALYSIS {  // mutex_ held (MutexLock::WaitFor)
                 return stopping_ || runs_ >= wanted;
               });
}

void WalCheckpointer::Run() {
  MutexLock lock(&mutex_);
  for (;;) {
    lock.Wait(wake_, [&]() TERVOLIN_NO_THREAD_SAFETY_ANALYSIS {  // mutex_ held (MutexLock::Wait)
      return stopping_ || asked_ > runs_;
    });
    if (stopping_) return;
    const unsigned long long run = asked_;
    lock.Unlock();
    // Passive: never waits for the writer or a reader, copies what it can.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    lock.Lock();
    runs_ = run;
    done_.notify_all();
  }
}

}  // namespace tervolin
