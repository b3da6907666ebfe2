// Starting fault_host processes, and counting what they stored.
#include "host_runs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "fault_cards.h"
#include "testing/test_support.h"

namespace tervolin::testing {
namespace {

// Returns in the parent with fork's result. The child never returns: it becomes the host, or
// leaves with 126 (folder or output not set up) or 127 (execv failed), which RunHosts sees as a
// non-zero status. It uses _exit so that the parent's exit handlers do not run in the copy.
pid_t StartHost(const std::filesystem::path& dir, const HostArgs& a, const std::string& out) {
  const std::vector<std::string> args = {TERVOLIN_FAULT_HOST,     std::to_string(a.day),
                                         std::to_string(a.first), std::to_string(a.count),
                                         std::to_string(a.batch), std::to_string(a.pause_ms),
                                         a.writer ? "writer" : "exports"};
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: its folder, its output file, then the host.
  if (chdir(dir.c_str()) != 0) _exit(126);
  // Opened after the chdir, so a relative name would be looked up from inside dir. RunHosts builds
  // the name from dir itself, so dir has to be absolute, as both callers here make it.
  if (std::freopen(out.c_str(), "w", stdout) == nullptr) _exit(126);
  if (std::freopen((out + ".err").c_str(), "w", stderr) == nullptr) _exit(126);
  std::vector<char*> argv;
  // execv takes non-const pointers but does not change the strings. They point into args, which
  // stays alive until the process image is replaced.
  for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// A null column becomes -1, which ReferenceRows' check for llcl above 0 rejects; text that is no
// number gives 0 and is rejected there too.
double Number(const std::optional<std::string>& text) {
  return text ? std::strtod(text->c_str(), nullptr) : -1;
}

}  // namespace

void PrepareHostFolder(const std::filesystem::path& dir, const std::string& connection) {
  std::filesystem::create_directories(dir);
  WriteFileBytes(dir / "GT.cfg", ToGbk(kFaultGtCfg));
  WriteFileBytes(dir / "Setting.ini",
                 ToGbk("[DbConnection]\r\npDb=" + connection + "\r\npDba=" + connection + "\r\n"));
}

// Every host is started before the first is waited for, so they compete for the database. Each
// writes to a file of its own, so no host blocks on a full pipe while another is being waited for.
HostRuns RunHosts(const std::filesystem::path& dir, const std::vector<HostArgs>& hosts,
                  int timeout_s, const std::function<void()>& between) {
  HostRuns runs;
  std::vector<pid_t> pids;
  std::vector<std::string> outs;
  for (size_t h = 0; h < hosts.size(); ++h) {
    outs.push_back((dir / ("host" + std::to_string(h) + ".out")).string());
    pids.push_back(StartHost(dir, hosts[h], outs.back()));
  }
  if (between) between();
  // Taken after between returns, so the time it spends is not charged to the hosts. All hosts
  // share this one deadline, although they are waited for in turn.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  for (pid_t pid : pids) {
    int status = 0;
    for (;;) {
      // With WNOHANG the call returns 0 while the host still runs, which lets the loop look at the
      // deadline every 10 ms instead of blocking.
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        // Reaps the killed host, leaving no zombie, and fills status with the signal, so the
        // WIFEXITED test below clears all_exited.
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "a host did not finish within " << timeout_s << " s";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) runs.all_exited = false;
  }
  // Read only once every host has ended, so the files no longer grow. A line "1 5 stored" adds
  // "stored" under {1, 5}; a second host naming that card adds its word to the same list. Reading
  // stops at the first text that does not fit the pattern.
  for (const std::string& out : outs) {
    std::istringstream in(ReadFileBytes(out));
    int day = 0, index = 0;
    std::string word;
    while (in >> day >> index >> word) {
      runs.outcomes[{day, index}].push_back(word);
      ++runs.attempts;
    }
  }
  return runs;
}

std::map<int, CardRow> ReferenceRows() {
  const int count = kFaultShapes;
  const ScopedTempCwd cwd;
  std::unique_ptr<TestDb> db = MakeTestDb(Backend::kSqlite, "reference.db");
  db->Exec(kFaultWellRow);
  PrepareHostFolder(cwd.path(), db->ConnectionText());
  // One host, day 1, indexes from 0 up, no batches and no pause: with nothing running beside it,
  // its rows can serve as the yardstick.
  const HostRuns runs = RunHosts(cwd.path(), {{1, 0, count}}, 120);
  EXPECT_TRUE(runs.all_exited);
  std::map<int, CardRow> rows;
  for (int i = 0; i < count; ++i) {
    const std::vector<Row> row =
        db->Query("SELECT llcl, cl, p FROM Figure WHERE RQ = '" + FaultPaddedTime(1, i) + "'");
    if (row.size() != 1) {
      ADD_FAILURE() << "the reference run did not store card " << i;
      continue;
    }
    rows[i] = {Number(row[0][0]), Number(row[0][1]), row[0][2].value_or("")};
    EXPECT_GT(rows[i].llcl, 0) << "card " << i << " was analysed on no parameters";
  }
  return rows;
}

void CheckEightHosts(
    const std::string& backend, int cards, const std::map<int, CardRow>& reference,
    const std::function<std::unique_ptr<TestDb>(const std::filesystem::path&)>& make_db) {
  // Tally counts a whole card as wrong when its shape has no reference row, so an incomplete
  // reference would blame the hosts.
  ASSERT_EQ(reference.size(), static_cast<size_t>(kFaultShapes));
  struct Case {
    const char* name;
    bool same_cards;
    int batch;
    bool writer;  // through CardWriter rather than the exports
  };
  const Case cases[] = {
      {"8 hosts, same cards", true, 0, false},
      {"8 hosts, distinct cards", false, 0, false},
      {"8 hosts, same cards, batches of 10", true, 10, false},
      {"8 hosts, same cards, CardWriter batches of 10", true, 10, true},
      {"8 hosts, distinct cards, CardWriter batches of 10", false, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path dir = std::filesystem::current_path() / "hosts";
    // Each case starts from an empty folder; output files or a database file left by the case
    // before would otherwise be counted again.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::unique_ptr<TestDb> db = make_db(dir);
    ASSERT_NE(db, nullptr);
    db->Exec(kFaultWellRow);
    PrepareHostFolder(dir, db->ConnectionText());
    std::vector<HostArgs> hosts;
    for (int h = 0; h < 8; ++h) {
      // The day makes cards distinct: hosts 0 to 7 use days 1 to 8 with the same indexes, so no
      // two share a key. With same_cards all of them use day 1.
      hosts.push_back({c.same_cards ? 1 : h + 1, 0, cards, c.batch, 0, c.writer});
    }
    const HostRuns runs = RunHosts(dir, hosts, 120);
    EXPECT_TRUE(runs.all_exited);
    const Figures f = Tally(backend + ", " + c.name, *db, runs, reference);
    // With 100 cards, 800 attempts are expected in either kind of case, but 100 stored cards when
    // the hosts share them and 800 when they do not.
    EXPECT_EQ(f.tried, 8 * cards);
    EXPECT_EQ(f.stored, c.same_cards ? cards : 8 * cards);
    EXPECT_EQ(f.failed, 0);
    EXPECT_EQ(f.wrong + f.half + f.duplicated, 0);
  }
}

Figures Tally(const std::string& fault, TestDb& db, const HostRuns& runs,
              const std::map<int, CardRow>& reference) {
  Figures f;
  f.tried = runs.attempts;
  // Rows per key in each table.
  std::map<std::string, int> packets, curves;
  std::map<std::string, std::vector<CardRow>> cards;
  // dly is keyed by the plain form of the time, the other two tables by the padded form, so each
  // card is looked up under both. A null key is grouped under the empty text.
  for (const Row& r : db.Query("SELECT timedata FROM dly")) ++packets[r[0].value_or("")];
  for (const Row& r : db.Query("SELECT 测试时间 FROM GTCureData")) ++curves[r[0].value_or("")];
  for (const Row& r : db.Query("SELECT RQ, llcl, cl, p FROM Figure")) {
    cards[r[0].value_or("")].push_back({Number(r[1]), Number(r[2]), r[3].value_or("")});
  }
  std::set<std::string> known_plain, known_padded;
  for (const auto& [key, words] : runs.outcomes) {
    const auto [day, index] = key;
    const std::string plain = FaultPlainTime(day, index), padded = FaultPaddedTime(day, index);
    known_plain.insert(plain);
    known_padded.insert(padded);
    int claimed_new = 0, failed = 0;
    for (const std::string& w : words) {
      if (w == "stored") ++claimed_new;
      if (w == "failed") ++failed;
    }
    f.failed += failed;
    const int n1 = packets.count(plain) ? packets[plain] : 0;
    const int n2 = cards.count(padded) ? static_cast<int>(cards[padded].size()) : 0;
    const int n3 = curves.count(padded) ? curves[padded] : 0;
    if (n1 > 1 || n2 > 1 || n3 > 1) ++f.duplicated;
    // Row counts 1, 1, 0 are half; 2, 2, 2 are duplicated but not half; 2, 1, 1 are both. Only 1,
    // 1, 1 is whole.
    if (n1 != n2 || n2 != n3) ++f.half;
    const bool whole = n1 == 1 && n2 == 1 && n3 == 1;
    if (whole) ++f.stored;
    const auto ref = reference.find(index % kFaultShapes);
    const bool right = whole && ref != reference.end() && cards[padded][0] == ref->second;
    // Wrong: another analysis, two hosts that both claim to have stored
    // it, or a card some host called stored or present that is not there
    // whole. (Stored whole while every host reported it failed is a commit
    // whose answer the connection lost: reported, not wrong.)
    const int claimed = static_cast<int>(words.size()) - failed;
    // Eight hosts on one card may give one "stored" and seven other words that are not "failed":
    // claimed_new is 1, claimed is 8, and the card is right if its rows match. A second "stored"
    // makes it wrong even then. Eight times "failed" with no rows is not wrong, since claimed is
    // 0.
    if ((whole && !right) || claimed_new > 1 || (!whole && claimed > 0)) {
      ++f.wrong;
      ADD_FAILURE() << fault << ": card " << padded << " is wrong: rows " << n1 << n2 << n3 << ", "
                    << claimed_new << " hosts claim to have stored it, " << claimed
                    << " stored or present";
    }
  }
  // Rows of no card tried.
  for (const auto& entry : packets) f.wrong += known_plain.count(entry.first) ? 0 : 1;
  // Counted per key and table, not per row: a stray time with rows in both dly and Figure adds
  // two.
  for (const auto& entry : cards) f.wrong += known_padded.count(entry.first) ? 0 : 1;
  std::printf("figures | %s | %d | %d | %d | %d | %d | %d\n", fault.c_str(), f.tried, f.stored,
              f.failed, f.wrong, f.half, f.duplicated);
  // CheckEightHosts forks again after this. Text still buffered would be copied into each child
  // and written a second time when freopen closes its stdout.
  std::fflush(stdout);
  return f;
}

}  // namespace tervolin::testing
