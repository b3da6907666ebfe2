// The writer's checkpoint thread: the log stays bounded while a writer
// commits without checkpointing itself, nothing committed is lost, a
// reader holding old pages only stops the copying, and a file not in WAL
// mode gets no thread.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "storage/wal_checkpointer.h"
#include "testing/test_support.h"

namespace tervolin::testing {
namespace {

namespace fs = std::filesystem;

// Drives a WalCheckpointer beside an ordinary SQLite connection and checks the outcome through the
// log's size on disk and through SQL. Db wraps one connection, so a second Db on the same path
// acts as an independent reader. The write loop calls BoundLog before a transaction opens and
// Committed once it has ended.
struct Db {
  sqlite3* db = nullptr;
  explicit Db(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  }
  ~Db() { sqlite3_close_v2(db); }
  void Exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
    sqlite3_free(error);
  }
  // Gives the first column of the first row, or -1 when no row comes back, a value no count can
  // equal.
  long long Number(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    long long n = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW) n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
  }
};

// A log that is missing or unreadable counts as 0, so it can't raise the maximum kept by Write.
uintmax_t SizeOf(const std::string& path) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

// 64 transactions of 256 KB each through a writer that never checkpoints.
void Write(Db& writer, WalCheckpointer* checkpointer, const std::string& wal, uintmax_t* largest) {
  for (int t = 0; t < 64; ++t) {
    if (checkpointer) checkpointer->BoundLog(5000);
    writer.Exec("BEGIN IMMEDIATE");
    // The recursion yields i = 1 to 4, so each transaction adds four blobs of 65536 bytes.
    writer.Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4) "
        "INSERT INTO t SELECT randomblob(65536) FROM n");
    writer.Exec("COMMIT");
    if (checkpointer) checkpointer->Committed();
    *largest = std::max(*largest, SizeOf(wal));
  }
}

TEST(WalCheckpointer, KeepsTheLogBoundedAndLosesNothing) {
  ScopedTempCwd dir;
  const std::string path = (dir.path() / "w.db").string();
  Db writer(path);
  writer.Exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0");
  writer.Exec("CREATE TABLE t (x BLOB)");
  // A WAL file normally keeps its size when it is reset for reuse; this limit lets SQLite cut it
  // back to 1 MB, which the file size measured below depends on.
  writer.Exec("PRAGMA journal_size_limit=" + std::to_string(1 << 20));
  const std::string wal = path + "-wal";
  uintmax_t unbounded = 0, bounded = 0;
  // Without the thread the log holds every transaction: 16 MB.
  Write(writer, nullptr, wal, &unbounded);
  // Empties the 16 MB log of the first run, which would otherwise count as the second run's
  // largest size.
  writer.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  std::unique_ptr<WalCheckpointer> checkpointer = WalCheckpointer::Start(path, 1 << 20);
  ASSERT_NE(checkpointer, nullptr);
  Write(writer, checkpointer.get(), wal, &bounded);
  EXPECT_GT(unbounded, 15u << 20);
  // The limit, the transaction that passed it and the one after.
  EXPECT_LT(bounded, 2u << 20) << "unbounded: " << unbounded;
  checkpointer.reset();
  // Two runs of 64 transactions with 4 rows each: 512 rows.
  EXPECT_EQ(writer.Number("SELECT count(*) FROM t"), 2 * 64 * 4);
  EXPECT_EQ(writer.Number("SELECT sum(length(x)) FROM t"), 2LL * 64 * 4 * 65536);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(writer.db, "PRAGMA integrity_check", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok");
  sqlite3_finalize(stmt);
}

TEST(WalCheckpointer, AReaderOnOldPagesDoesNotHoldTheWriterPastItsTimeOut) {
  ScopedTempCwd dir;
  const std::string path = (dir.path() / "r.db").string();
  Db writer(path);
  writer.Exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0");
  writer.Exec("CREATE TABLE t (x BLOB)");
  writer.Exec("INSERT INTO t VALUES (zeroblob(10))");
  // One 65536-byte blob with its frame headers already exceeds this 64 KB limit, so every insert
  // in the loop passes it.
  std::unique_ptr<WalCheckpointer> checkpointer = WalCheckpointer::Start(path, 64 << 10);
  ASSERT_NE(checkpointer, nullptr);
  Db reader(path);
  reader.Exec("BEGIN");
  // BEGIN alone takes no snapshot; this first read does, so it must come before the inserts.
  EXPECT_EQ(reader.Number("SELECT count(*) FROM t"), 1);  // holds this snapshot
  for (int t = 0; t < 8; ++t) {
    checkpointer->BoundLog(200);
    writer.Exec("INSERT INTO t VALUES (randomblob(65536))");
    checkpointer->Committed();
  }
  checkpointer->BoundLog(200);
  // Still 1 inside the open transaction, though eight more rows are committed; after COMMIT a new
  // read sees 1 + 8 = 9.
  EXPECT_EQ(reader.Number("SELECT count(*) FROM t"), 1);
  reader.Exec("COMMIT");
  EXPECT_EQ(reader.Number("SELECT count(*) FROM t"), 9);
}

TEST(WalCheckpointer, NoThreadForAFileNotInWalModeOrNoFile) {
  ScopedTempCwd dir;
  const std::string path = (dir.path() / "j.db").string();
  {
    // The inner scope closes this connection before Start, leaving a file in the default
    // rollback-journal mode.
    Db plain(path);
    plain.Exec("CREATE TABLE t (x)");
  }
  EXPECT_EQ(WalCheckpointer::Start(path), nullptr);
  EXPECT_EQ(WalCheckpointer::Start((dir.path() / "absent.db").string()), nullptr);
}

}  // namespace
}  // namespace tervolin::testing
