// Faults on SQLite, with real components: eight host processes at once on
// a file made in rollback-journal mode, a lock held past the busy
// time-out, a full disk and failing writes and syncs through the fault
// VFS, and cards whose numbers are not finite. Each prints its line of the
// figures table.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "fault_cards.h"
#include "fault_vfs.h"
#include "host_runs.h"
#include "interface/library.h"
#include "storage/storage_env.h"
#include "tervolin/cdc.h"
#include "tervolin/exports.h"
#include "tervolin/recording_dc.h"
#include "tervolin/store_batch.h"
#include "testing/owned.h"
#include "testing/test_support.h"

namespace tervolin::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr int kCards = 40;  // per host

const std::map<int, CardRow>& Reference() {
  static const std::map<int, CardRow> rows = ReferenceRows();
  return rows;
}

class SqliteFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    Lib().storage.Reset();
    db_ = MakeTestDb(Backend::kSqlite);
    db_->Exec(kFaultWellRow);
    PrepareHostFolder(cwd_.path(), db_->ConnectionText());
    ReadGTP();
  }
  void TearDown() override {
    DisarmDiskFault();
    Lib().storage.Reset();
  }

  // GTCL_DLL in this process on card (day, index); the outcome's word.
  std::string Store(int day, int index, Figure* card_out = nullptr) {
    GTDLY packet = FaultPacket(day, index);
    Figure card = FaultCard(index);
    if (card_out != nullptr) card = *card_out;
    const OwnedFigureList result(GTCL_DLL(&packet, &card).Card);
    if (card_out != nullptr) *card_out = card;
    return OutcomeWord(LastCardStore().outcome);
  }

  ScopedTempCwd cwd_;
  MessageCapture boxes_;
  std::unique_ptr<TestDb> db_;
};

TEST_F(SqliteFaults, EightHostsAtOnceStoreEveryCardOnceAndRight) {
  // Each case on a fresh file in rollback-journal mode, as the schema makes it.
  int n = 0;
  CheckEightHosts("SQLite", kCards, Reference(), [&](const std::filesystem::path& dir) {
    std::unique_ptr<TestDb> db =
        MakeTestDb(Backend::kSqlite, (dir / ("hosts" + std::to_string(n++) + ".db")).string());
    EXPECT_EQ(db->Query("PRAGMA journal_mode")[0][0].value_or(""), "delete");
    return db;
  });
}

TEST_F(SqliteFaults, ConnectWaitsOutABusySwitchToWal) {
  // Another process reads the rollback-journal file for half a second: the
  // switch to WAL waits for it instead of failing the connect.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open("test.db", &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN; SELECT count(*) FROM dly;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Store(1, 0), "stored");
  const auto waited = std::chrono::steady_clock::now() - start;
  release.join();
  sqlite3_close(other);
  EXPECT_GE(waited, std::chrono::milliseconds(400));
  EXPECT_THAT(boxes_.texts(), IsEmpty());
  const std::vector<Row> row = db_->Query("SELECT llcl FROM Figure");
  ASSERT_EQ(row.size(), 1u);
  EXPECT_DOUBLE_EQ(std::stod(row[0][0].value_or("0")), Reference().at(0).llcl)
      << "analysed on the well's parameters";
  EXPECT_EQ(db_->Query("PRAGMA journal_mode")[0][0].value_or(""), "wal");
}

TEST_F(SqliteFaults, LockHeldPastTheBusyTimeOutFailsTheCardWhole) {
  // The time-out shortened from its 5 s: the fault is the same, the wait not.
  PrepareHostFolder(cwd_.path(), db_->ConnectionText() + ";Busy Timeout Ms=300");
  Lib().storage.Reset();
  EXPECT_EQ(Store(1, 0), "stored");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open("test.db", &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  HostRuns runs;
  const auto start = std::chrono::steady_clock::now();
  runs.outcomes[{1, 1}].push_back(Store(1, 1));  // waits out the time-out, then fails
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_THAT(boxes_.texts()[0], HasSubstr("database is locked"));
  const std::vector<std::string> log = LogEntries();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "执行解析数据插入语句失败，插入语句：BEGIN IMMEDIATE");
  runs.outcomes[{1, 2}].push_back(Store(1, 2));
  runs.outcomes[{1, 0}].push_back("present");
  runs.attempts = 3;
  const Figures f = Tally("SQLite, lock held past the busy time-out", *db_, runs, Reference());
  EXPECT_EQ(runs.outcomes[CardKey(1, 1)][0], "failed");
  EXPECT_EQ(runs.outcomes[CardKey(1, 2)][0], "stored");
  EXPECT_EQ(f.stored, 2);
  EXPECT_EQ(f.wrong + f.half + f.duplicated, 0);
}

TEST_F(SqliteFaults, FullDiskAndIoErrorsLeaveNoHalfCard) {
  InstallFaultVfs();
  struct Case {
    const char* name;
    DiskFault fault;
    const char* message;  // in the connection's box
  };
  const Case cases[] = {
      {"disk full on write", DiskFault::kFullOnWrite, "full"},
      {"I/O error on write", DiskFault::kIoOnWrite, "disk I/O error"},
      {"I/O error on sync", DiskFault::kIoOnSync, "disk I/O error"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_->Exec("DELETE FROM dly; DELETE FROM Figure; DELETE FROM GTCureData");
    HostRuns runs;
    runs.outcomes[{1, index}].push_back(Store(1, index));  // the file is in WAL mode now
    ++index;
    ++runs.attempts;
    // The k-th write (or sync) of the card fails, for every k the card has.
    for (int k = 1; k < 40; ++k) {
      boxes_.clear();
      std::filesystem::remove("log.txt");
      const int card = index++;
      ArmDiskFault(c.fault, k);
      const std::string outcome = Store(1, card);
      const bool fired = DiskFaultFired();
      DisarmDiskFault();
      runs.outcomes[{1, card}].push_back(outcome);
      ++runs.attempts;
      EXPECT_EQ(db_->Query("PRAGMA integrity_check")[0][0].value_or(""), "ok") << "k " << k;
      if (outcome == "failed") {
        // The connection's box names the fault; a connection the fault
        // broke reconnects, and that can fail too.
        ASSERT_FALSE(boxes_.texts().empty()) << "k " << k;
        EXPECT_THAT(boxes_.texts()[0],
                    ::testing::AnyOf(HasSubstr(c.message), HasSubstr("未能连接数据库")))
            << "k " << k;
        EXPECT_FALSE(LogEntries().empty()) << "k " << k;
      } else {
        EXPECT_EQ(outcome, "stored") << "k " << k;
      }
      // The library goes on: the next card stores normally.
      const int next = index++;
      runs.outcomes[{1, next}].push_back(Store(1, next));
      ++runs.attempts;
      EXPECT_EQ(runs.outcomes[CardKey(1, next)][0], "stored") << "k " << k;
      if (!fired) break;  // the card needed fewer operations than k
    }
    // A batch of four cards with a fault somewhere in it: committed whole,
    // or nothing of it, and then stored card by card.
    for (int k = 1; k < 60; ++k) {
      const int first = index;
      index += 4;
      ArmDiskFault(c.fault, k);
      StoreBatch batch;
      const bool begun = batch.Begin().ok();
      std::vector<std::string> outcomes;
      for (int i = first; i < first + 4; ++i) outcomes.push_back(Store(1, i));
      const bool committed = begun && batch.Commit().ok();
      const bool fired = DiskFaultFired();
      DisarmDiskFault();
      EXPECT_EQ(db_->Query("PRAGMA integrity_check")[0][0].value_or(""), "ok") << "batch k " << k;
      for (int i = first; i < first + 4; ++i) {
        const std::vector<Row> rows =
            db_->Query("SELECT count(*) FROM Figure WHERE RQ = '" + FaultPaddedTime(1, i) + "'");
        const bool present = rows[0][0].value_or("") == "1";
        EXPECT_EQ(present, committed && outcomes[i - first] == "stored")
            << "batch k " << k << " card " << i - first;
        if (!committed || outcomes[i - first] != "stored") outcomes[i - first] = Store(1, i);
        runs.outcomes[{1, i}].push_back(outcomes[i - first]);
        ++runs.attempts;
      }
      if (!fired) break;
    }
    const Figures f = Tally(std::string("SQLite, ") + c.name, *db_, runs, Reference());
    EXPECT_EQ(f.wrong + f.half + f.duplicated, 0);
    EXPECT_GT(f.failed, 0);
  }
}

TEST_F(SqliteFaults, NonFiniteCardsAreRefusedOrAnalysedAndNeverStoredAsSuch) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<void(Figure&)> change;
    bool refused;
  };
  const Case cases[] = {
      {"all loads NaN",
       [&](Figure& c) {
         for (int i = 0; i < c.PointCount; ++i) c.Points[i].F = nan;
       },
       true},
      {"one load +inf", [&](Figure& c) { c.Points[7].F = inf; }, true},
      {"one load -inf", [&](Figure& c) { c.Points[0].F = -inf; }, true},
      {"one position NaN", [&](Figure& c) { c.Points[3].W = nan; }, true},
      {"MaxF inf", [&](Figure& c) { c.MaxF = inf; }, true},
      {"MinW NaN", [&](Figure& c) { c.MinW = nan; }, true},
      {"llcl inf set by the host", [&](Figure& c) { c.llcl = inf; }, false},
      {"llcl NaN set by the host", [&](Figure& c) { c.llcl = nan, c.cl = 5; }, false},
      {"cl inf set by the host", [&](Figure& c) { c.llcl = 20, c.cl = inf; }, false},
  };
  HostRuns runs;
  int index = 0;
  for (const bool panel : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (panel ? " through drawmsg_DLL" : " through GTCL_DLL"));
      boxes_.clear();
      Figure card = FaultCard(index);
      c.change(card);
      GTDLY packet = FaultPacket(1, index);
      // What the host gets back: the result's card, or the panel's figures.
      float llcl = -1, cl = -1, bx = -1;
      if (panel) {
        RecordingDC dc;
        const OwnedReport report(drawmsg_DLL(&dc, &packet, CRect(0, 0, 600, 450), &card));
        ASSERT_NE(report, nullptr);
        llcl = report->QTheory, cl = report->QActual, bx = report->Efficiency;
      } else {
        const OwnedFigureList result(GTCL_DLL(&packet, &card).Card);
        ASSERT_NE(result, nullptr);
        llcl = result->llcl, cl = result->cl, bx = result->bx;
        EXPECT_EQ(card.bx, bx);
      }
      const std::string rq = FaultPaddedTime(1, index);
      const std::vector<Row> rows =
          db_->Query("SELECT llcl, cl FROM Figure WHERE RQ = '" + rq + "'");
      if (c.refused) {
        EXPECT_EQ(LastCardStore().outcome, CardStore::kRefused);
        ASSERT_EQ(boxes_.texts().size(), 1u);
        EXPECT_THAT(boxes_.texts()[0], HasSubstr("W1"));
        EXPECT_THAT(boxes_.texts()[0], HasSubstr(rq));
        EXPECT_EQ(llcl, 0.0f);
        EXPECT_EQ(cl, 0.0f);
        EXPECT_EQ(bx, 0.0f);
        EXPECT_TRUE(rows.empty());
        runs.outcomes[{1, index}].push_back("failed");
      } else {
        EXPECT_EQ(LastCardStore().outcome, CardStore::kStored);
        EXPECT_THAT(boxes_.texts(), IsEmpty());
        EXPECT_TRUE(std::isfinite(llcl) && std::isfinite(cl) && std::isfinite(bx));
        EXPECT_EQ(rows.size(), 1u);
        runs.outcomes[{1, index}].push_back("stored");
      }
      ++runs.attempts;
      ++index;
    }
  }
  // No table holds a number that is not finite.
  for (const Row& r : db_->Query("SELECT MaxF, MinF, MaxW, MinW, chongcheng, chongci, llcl, cl "
                                 "FROM Figure UNION ALL SELECT 冲程, 冲次, 0, 0, 0, 0, 0, 0 "
                                 "FROM GTCureData")) {
    for (const auto& v : r) EXPECT_TRUE(std::isfinite(std::stod(v.value_or("x")))) << *v;
  }
  // Refused cards count as reported failed; the analysed ones must match
  // the reference, their own llcl and cl having been thrown away.
  const Figures f =
      Tally("SQLite, non-finite cards (refused counted as failed)", *db_, runs, Reference());
  EXPECT_EQ(f.wrong + f.half + f.duplicated, 0);
}

}  // namespace
}  // namespace tervolin::testing
