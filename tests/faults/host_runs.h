// Host processes for the fault tests (fault_host, started at once in one
// folder) and the tally of what they left in the database.
#ifndef TERVOLIN_TESTS_FAULTS_HOST_RUNS_H_
#define TERVOLIN_TESTS_FAULTS_HOST_RUNS_H_

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "storage/storage_env.h"

namespace tervolin::testing {

struct HostArgs {
  int day = 1, first = 0, count = 0;
  int batch = 0;     // cards per batch; 0: every card on its own
  int pause_ms = 0;  // between cards
  bool writer = false;  // store through tervolin::CardWriter
};

using CardKey = std::pair<int, int>;  // (day, index)

struct HostRuns {
  std::map<CardKey, std::vector<std::string>> outcomes;  // every host's word per card
  int attempts = 0;
  bool all_exited = true;  // every host ended by itself with status 0
};

// Starts one fault_host per entry in dir and waits for all of them, each
// for at most timeout_s; a host that outlives it is killed. between runs
// while they work (e.g. to crash a server); it may be empty.
HostRuns RunHosts(const std::filesystem::path& dir, const std::vector<HostArgs>& hosts,
                  int timeout_s, const std::function<void()>& between = nullptr);

// A folder with GT.cfg and Setting.ini naming connection for pDb and pDba.
void PrepareHostFolder(const std::filesystem::path& dir, const std::string& connection);

// llcl, cl and p of each card shape (index modulo kFaultShapes), from one
// host storing one card of each alone on a fresh SQLite file: what every
// other run must store.
struct CardRow {
  double llcl = 0, cl = 0;
  std::string p;
  bool operator==(const CardRow&) const = default;
};
std::map<int, CardRow> ReferenceRows();

// What a fault did to the cards: one row of the figures table.
struct Figures {
  int tried = 0;       // store attempts
  int stored = 0;      // distinct cards stored whole
  int failed = 0;      // attempts reported failed
  int wrong = 0;       // cards stored with another analysis, claimed but missing, or stray rows
  int half = 0;        // cards with some of their rows only
  int duplicated = 0;  // cards with a row twice
};

// Compares the database with the runs' outcomes and the reference rows,
// prints the figures as "figures | <fault> | ..." and returns them.
Figures Tally(const std::string& fault, TestDb& db, const HostRuns& runs,
              const std::map<int, CardRow>& reference);

// Eight hosts at once storing the same cards, distinct cards, and the same
// cards in batches of 10, each case on a database make_db creates (in or
// for the folder given): every card once, with the reference analysis,
// none failed. backend names the lines of the figures table.
void CheckEightHosts(
    const std::string& backend, int cards, const std::map<int, CardRow>& reference,
    const std::function<std::unique_ptr<TestDb>(const std::filesystem::path&)>& make_db);

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_FAULTS_HOST_RUNS_H_
