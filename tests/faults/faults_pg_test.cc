// Faults on PostgreSQL: eight host processes at once on the test server, a
// lock held past the statement time-out, and a server of the test's own
// killed with kill -9 and restarted in the middle of an ingest. Each prints
// its line of the figures table.
#include <gmock/gmock.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fault_cards.h"
#include "host_runs.h"
#include "interface/library.h"
#include "storage/storage_env.h"
#include "tervolin/exports.h"
#include "tervolin/store_batch.h"
#include "testing/owned.h"
#include "testing/test_support.h"

namespace tervolin::testing {
namespace {

using ::testing::HasSubstr;

constexpr int kCards = 40;  // per host

const std::map<int, CardRow>& Reference() {
  static const std::map<int, CardRow> rows = ReferenceRows();
  return rows;
}

class PgFaults : public ::testing::Test {
 protected:
  void SetUp() override { Lib().storage.Reset(); }
  void TearDown() override { Lib().storage.Reset(); }

  // A fresh database with W1 on the server TERVOLIN_PG_INFO names, and
  // this folder's GT.cfg and Setting.ini naming it.
  std::unique_ptr<TestDb> MakeDb() {
    std::unique_ptr<TestDb> db = MakeTestDb(Backend::kPostgres);
    if (db == nullptr) return nullptr;
    db->Exec(kFaultWellRow);
    PrepareHostFolder(cwd_.path(), db->ConnectionText());
    return db;
  }

  ScopedTempCwd cwd_;
  MessageCapture boxes_;
};

TEST_F(PgFaults, EightHostsAtOnceStoreEveryCardOnceAndRight) {
  CheckEightHosts("PostgreSQL", kCards, Reference(),
                  [](const std::filesystem::path&) { return MakeTestDb(Backend::kPostgres); });
}

TEST_F(PgFaults, LockHeldPastTheStatementTimeOutFailsTheCardWhole) {
  std::unique_ptr<TestDb> db = MakeDb();
  ASSERT_NE(db, nullptr);
  // The time-out shortened from its 5 s: the fault is the same, the wait not.
  PrepareHostFolder(cwd_.path(), db->ConnectionText() + ";Busy Timeout Ms=300");
  ReadGTP();
  auto store = [](int index) {
    GTDLY packet = FaultPacket(1, index);
    Figure card = FaultCard(index);
    const OwnedFigureList result(GTCL_DLL(&packet, &card).Card);
    return LastCardStore().outcome == CardStore::kStored ? "stored" : "failed";
  };
  HostRuns runs;
  runs.outcomes[{1, 0}].push_back(store(0));
  // The test's own session locks the curve table: the card's packet and
  // card rows are written, then the curve waits out the time-out.
  db->Exec("BEGIN; LOCK TABLE GTCureData IN ACCESS EXCLUSIVE MODE");
  const auto start = std::chrono::steady_clock::now();
  runs.outcomes[{1, 1}].push_back(store(1));
  const auto waited = std::chrono::steady_clock::now() - start;
  db->Exec("COMMIT");
  EXPECT_GE(waited, std::chrono::milliseconds(300)) << "the curve waited out the time-out";
  ASSERT_EQ(boxes_.texts().size(), 2u);
  EXPECT_THAT(boxes_.texts()[0], HasSubstr("statement timeout"));
  runs.outcomes[{1, 2}].push_back(store(2));
  runs.attempts = 3;
  const Figures f =
      Tally("PostgreSQL, lock held past the statement time-out", *db, runs, Reference());
  EXPECT_EQ(runs.outcomes[CardKey(1, 1)][0], "failed");
  EXPECT_EQ(f.stored, 2);
  EXPECT_EQ(f.wrong + f.half + f.duplicated, 0);
}

// The fault needs a server of its own: the shared one serves other tests.
class OwnServer {
 public:
  OwnServer() : state_(std::filesystem::current_path() / "own-pg") {
    ok_ = Run("start");
    if (ok_) setenv("TERVOLIN_PG_INFO", (state_ / "pg.info").c_str(), 1);
  }
  ~OwnServer() { Run("stop"); }
  bool ok() const { return ok_; }
  // Clients reach it through its Unix socket (in its folder) from now on.
  void UseSocket() {
    const std::string root = ReadFileBytes(state_ / "root");
    const std::string port = ReadFileBytes(state_ / "port");
    WriteFileBytes(state_ / "pg.info", "host=" + root.substr(0, root.find('\n')) +
                                           "\nport=" + port.substr(0, port.find('\n')) +
                                           "\nuser=tervolin\n");
  }
  bool Run(const std::string& command, const std::string& env = "") {
    const std::string line = env + std::string(TERVOLIN_PG_SERVER_SCRIPT) + " " + command + " " +
                             state_.string() + " >/dev/null";
    return std::system(line.c_str()) == 0;
  }

 private:
  std::filesystem::path state_;
  bool ok_ = false;
};

TEST_F(PgFaults, ServerKilledAndRestartedDuringAnIngest) {
  ASSERT_EQ(Reference().size(), static_cast<size_t>(kFaultShapes));
  const std::string shared = std::getenv("TERVOLIN_PG_INFO") ? std::getenv("TERVOLIN_PG_INFO") : "";
  OwnServer server;
  ASSERT_TRUE(server.ok());
  std::unique_ptr<TestDb> db = MakeDb();
  ASSERT_NE(db, nullptr);
  // One host card by card, one in batches of 10, each a card every 25 ms;
  // the server dies a quarter of a second in and is back 5.5 s later, past
  // the connect time-out, so cards in between fail.
  const std::vector<HostArgs> hosts = {{1, 0, kCards, 0, 25}, {2, 0, kCards, 10, 25}};
  const HostRuns runs = RunHosts(cwd_.path(), hosts, 120, [&server] {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(server.Run("crash"));
    std::this_thread::sleep_for(std::chrono::milliseconds(5500));
    EXPECT_TRUE(server.Run("resume"));
  });
  EXPECT_TRUE(runs.all_exited);
  db->Reconnect();
  const Figures f = Tally("PostgreSQL, kill -9 of the server and restart", *db, runs, Reference());
  EXPECT_EQ(f.tried, 2 * kCards);
  EXPECT_GT(f.failed, 0) << "the outage should have failed some cards";
  EXPECT_EQ(f.wrong + f.half + f.duplicated, 0);

  // The library reconnected by itself; a second ingest completes the set.
  const HostRuns again = RunHosts(cwd_.path(), {{1, 0, kCards}, {2, 0, kCards, 10}}, 120);
  const Figures g =
      Tally("PostgreSQL, the same ingest again after the restart", *db, again, Reference());
  EXPECT_EQ(g.stored, 2 * kCards);
  EXPECT_EQ(g.failed + g.wrong + g.half + g.duplicated, 0);
  db.reset();
  setenv("TERVOLIN_PG_INFO", shared.c_str(), 1);
}

// A restart over a Unix socket: between stop and start the socket file is
// not there (ENOENT), which is a server restarting, waited for within the
// connect time-out as a refused TCP connect is. Back within 2 s, nothing
// fails.
TEST_F(PgFaults, ServerRestartedOverAUnixSocketIsAWait) {
  const std::string shared = std::getenv("TERVOLIN_PG_INFO") ? std::getenv("TERVOLIN_PG_INFO") : "";
  OwnServer server;
  ASSERT_TRUE(server.ok());
  server.UseSocket();
  std::unique_ptr<TestDb> db = MakeDb();
  ASSERT_NE(db, nullptr);
  ASSERT_THAT(db->ConnectionText(), HasSubstr("/tmp/tervolin-pg-"));
  const std::vector<HostArgs> hosts = {{1, 0, kCards, 0, 25}, {2, 0, kCards, 10, 25}};
  const HostRuns runs = RunHosts(cwd_.path(), hosts, 120, [&server] {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(server.Run("halt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    // Back on its socket alone: its clients use nothing else.
    EXPECT_TRUE(server.Run("resume", "TERVOLIN_PG_LISTEN= "));
  });
  EXPECT_TRUE(runs.all_exited);
  db->Reconnect();
  const Figures f =
      Tally("PostgreSQL over a Unix socket, stopped and started again", *db, runs, Reference());
  EXPECT_EQ(f.tried, 2 * kCards);
  // The stop ends the sessions: a card whose transaction was open then
  // fails (one a host at most); every card after waits for the server.
  EXPECT_LE(f.failed, 2);
  EXPECT_EQ(f.stored + f.failed, 2 * kCards);
  EXPECT_EQ(f.wrong + f.half + f.duplicated, 0);
  db.reset();
  setenv("TERVOLIN_PG_INFO", shared.c_str(), 1);
}

}  // namespace
}  // namespace tervolin::testing
