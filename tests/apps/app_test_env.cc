/*
 * Runs the command under test as a child process and hands tests its exit code and captured
 * output. A TestField makes a scratch folder, has the command's own init set up a database there
 * or on a PostgreSQL server, then opens a second connection to that database so that tests can
 * count the rows the command stored. Output goes through files in the folder, which are read once
 * the process has ended and then deleted. The remaining functions build input with known values,
 * wells files and synthetic cards, and parse the summary line that a run prints.
 */
#include "app_test_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "tervolin/card_words.h"

namespace tervolin::testing {
namespace {

// Within single quotes the shell leaves every character as it is except the quote itself, so that
// one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The process id keeps test programs running side by side apart, the counter keeps calls within
// one program apart, and the random part helps against leftovers of an earlier process that had
// the same id.
std::string UniqueName(const char* prefix) {
  static std::atomic<int> counter{0};
  std::random_device rd;
  return std::string(prefix) + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
         std::to_string(rd() % 100000);
}

}  // namespace

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Blocks until the command ends. The output files have fixed names in dir, so two calls at once in
// one folder would overwrite each other's output; StartTervolin with different tags is for that.
// The redirections come after the cd, so dir has to be absolute.
CommandRun Tervolin(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  const std::filesystem::path out = dir / ".out", err = dir / ".err";
  // A sanitizer build's command keeps fontconfig's caches for its life,
  // which are not leaks of ours (tests/lsan.supp).
  std::string command = "cd " + ShellQuote(dir.string()) +
                        " && LSAN_OPTIONS=suppressions=" + ShellQuote(TERVOLIN_LSAN_SUPP) + " " +
                        ShellQuote(TERVOLIN_APP_BIN);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  // With input from /dev/null a command that reads it sees end of file instead of waiting on the
  // test's terminal.
  command += " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string()) + " </dev/null";
  const int status = std::system(command.c_str());
  CommandRun run;
  // WEXITSTATUS has a meaning only after a normal exit; anything else, a failed system() included,
  // becomes -1.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = FileBytes(out);
  run.err = FileBytes(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

RunningCommand StartTervolin(const std::filesystem::path& dir, const std::vector<std::string>& args,
                             const std::string& tag) {
  RunningCommand running;
  running.out = dir / (".out-" + tag);
  running.err = dir / (".err-" + tag);
  std::vector<std::string> argv_text = {TERVOLIN_APP_BIN};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  // The pointers refer into argv_text, so that vector must be complete before this loop and stay
  // unchanged until execv, which also needs the closing null.
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string lsan = std::string("suppressions=") + TERVOLIN_LSAN_SUPP;
  // The child leaves through _exit when a step fails, so it runs none of the parent's exit
  // handlers and does not print the parent's buffered output again. The codes follow the shell:
  // 126 when the folder or files cannot be set up, 127 when the program cannot be started.
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int out = open(running.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(running.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    dup2(in, 0);
    setenv("LSAN_OPTIONS", lsan.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // A failed fork leaves -1 here, which WaitTervolin reports as code -1.
  running.pid = pid;
  return running;
}

CommandRun WaitTervolin(const RunningCommand& running) {
  CommandRun run;
  int status = 0;
  // The test for a positive pid matters: waitpid with -1 or 0 would collect some other child of
  // the test program.
  if (running.pid > 0 && waitpid(running.pid, &status, 0) == running.pid) {
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  run.out = FileBytes(running.out);
  run.err = FileBytes(running.err);
  std::filesystem::remove(running.out);
  std::filesystem::remove(running.err);
  return run;
}

// An explicit pg_info wins over the environment variable. The file is read as key=value lines;
// lines without '=' and other keys are passed over, and the last value of a repeated key counts.
// Without a host the result is empty.
std::string PgConnectionText(const std::string& database, const std::string& pg_info) {
  const char* env = std::getenv("TERVOLIN_PG_INFO");
  const std::string path = !pg_info.empty() ? pg_info : env != nullptr ? env : "";
  if (path.empty()) return {};
  std::istringstream in(FileBytes(path));
  std::string line, host, port, user;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "host") host = value;
    if (key == "port") port = value;
    if (key == "user") user = value;
  }
  if (host.empty()) return {};
  return "Provider=PostgreSQL;Data Source=" + host + ";Port=" + port +
         ";Initial Catalog=" + database + ";User ID=" + user;
}

// Fatal gtest assertions cannot be used in a constructor, so a failed step records a failure and
// returns with db_ still null. Tests must check HasFailure() before they call db(), which
// dereferences it.
TestField::TestField(const std::string& pg_info) {
  dir_ = std::filesystem::temp_directory_path() / UniqueName("tervolin-app-");
  std::filesystem::create_directories(dir_);
#ifdef TERVOLIN_APP_TEST_POSTGRES
  pg_admin_ = PgConnectionText("postgres", pg_info);
  if (pg_admin_.empty()) {
    ADD_FAILURE() << "TERVOLIN_PG_INFO names no server: the PostgreSQL fixture did not start";
    return;
  }
  // The name goes into the SQL unquoted, which works because it is made of lower-case letters,
  // digits and underscores and starts with a letter.
  pg_name_ = UniqueName("app_");
  {
    auto admin = Database::Open(pg_admin_);
    if (!admin.ok()) {
      ADD_FAILURE() << admin.status().message();
      return;
    }
    // PostgreSQL accepts an encoding that differs from the template's only when copying template0.
    Status made =
        (*admin)->Execute("CREATE DATABASE " + pg_name_ + " TEMPLATE template0 ENCODING 'UTF8'");
    if (!made.ok()) {
      ADD_FAILURE() << made.message();
      return;
    }
  }
  connection_ = PgConnectionText(pg_name_, pg_info);
  CommandRun init = Run({"init", "--connection", connection_});
#else
  (void)pg_info;
  // Init is given no connection here, so the file it picks by default has to be this one for db_
  // to see the same tables.
  connection_ = "Provider=SQLite;Data Source=" + (dir_ / "tervolin.db").string();
  CommandRun init = Run({"init"});
#endif
  if (init.code != 0) {
    ADD_FAILURE() << "tervolin init: " << init.err;
    return;
  }
  auto db = Database::Open(connection_);
  if (!db.ok()) {
    ADD_FAILURE() << db.status().message();
    return;
  }
  db_ = std::move(*db);
}

TestField::~TestField() {
  // The test's own connection goes first, before its database is dropped and its folder removed.
  db_.reset();
  if (!pg_name_.empty()) {
    auto admin = Database::Open(pg_admin_);
    // Best effort in a destructor: a database left behind goes with the cluster.
    if (admin.ok()) (void)(*admin)->Execute("DROP DATABASE IF EXISTS " + pg_name_ + " WITH (FORCE)");
  }
  // The error_code overload reports a failed removal through ec instead of throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

long TestField::Count(const std::string& sql) const {
  if (!db_) return -1;
  Result<QueryResult> rows = db_->Query(sql);
  if (!rows.ok()) {
    ADD_FAILURE() << rows.status().message() << " in " << sql;
    return -1;
  }
  // An empty result and an SQL NULL both give -1 without recording a failure, unlike a query that
  // fails.
  if (rows->rows.empty() || !rows->rows[0][0]) return -1;
  return std::atol(rows->rows[0][0]->c_str());
}

void TestField::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string WellsCsv(const std::vector<std::string>& names) {
  std::string text =
      "JingM,AddrHigh,AddrLow,gjs,Dp,Dn,Lp,Pwh,Tjkwd,Smd,Tyqmd,Yymd,Bo,Rp,Vw,Rs,U1,Ug,Hd,H,Z,"
      "Gcd1,Gcd2,Gcd3,Gzj1,Gzj2,Gzj3,n,sl\n";
  for (size_t i = 0; i < names.size(); ++i) {
    std::string name = names[i];
    // CSV quoting: a name with a comma or quote is wrapped in quotes and its own quotes are
    // doubled, so a"b is written "a""b".
    if (name.find_first_of(",\"") != std::string::npos) {
      std::string quoted = "\"";
      for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      name = quoted + "\"";
    }
    text += name + ",1," + std::to_string(5 + i) +
            ",1,56,62,1000,0.5,0,1000,0.8,860,1.1,30,0.5,20,50,10,300,1000,0.9,1000,0,0,22,0,"
            "0,6,3\n";
  }
  return text;
}

app::CaptureRecord CardRecord(uint16_t address, int day, int hour, int minute, float fill) {
  app::CaptureRecord r;
  std::memset(&r.packet, 0, sizeof r.packet);
  r.packet.Addr = address;
  r.packet.Year = 26;
  r.packet.Month = 12;
  r.packet.Day = static_cast<uint8_t>(1 + day);
  r.packet.Hour = static_cast<uint8_t>(hour);
  r.packet.Minute = static_cast<uint8_t>(minute);
  r.packet.Stroke100 = 300;
  r.packet.Rate100 = 600;
  // 200 points at equal times: the rods pick up a 30 kN fluid load over the
  // first 12 % of the upstroke and let it go where the plunger meets the
  // fluid on the way down.
  const int n = 200;
  std::vector<WordPoint> points;
  for (int i = 0; i < n; ++i) {
    // w is the position as a share of the stroke: 0 at i = 0, 1 at i = 100 and back towards 0.
    const double w = (1 - std::cos(2 * M_PI * i / n)) / 2;
    // On the way down the share stays 1 until w falls to fill and reaches 0 at fill - 0.12. With
    // fill 0.6 the load holds down to w = 0.6 and is gone at 0.48; with fill 1 it starts to drop
    // at the top.
    const double share = i <= n / 2 ? std::fmin(1.0, w / 0.12)
                                    : std::fmax(0.0, std::fmin(1.0, (w - fill + 0.12) / 0.12));
    const double load = 2500 + 3000 * share;
    points.push_back({static_cast<float>(load), 1});
  }
  r.words = *EncodeWords(points);
  return r;
}

// Six cards an hour make 144 a day: k = 150 falls on day 1 at 01:00. CardRecord adds the day to 1
// December without carrying into the next month, so count must not exceed 31 * 144 = 4464.
std::vector<app::CaptureRecord> Cards(const std::vector<uint16_t>& addresses, int count) {
  std::vector<app::CaptureRecord> records;
  for (int k = 0; k < count; ++k) {
    for (uint16_t a : addresses)
      records.push_back(CardRecord(a, k / 144, (k / 6) % 24, (k % 6) * 10));
  }
  return records;
}

std::optional<IngestCounts> IngestCountsOf(const std::string& out) {
  IngestCounts c;
  // sscanf matches from the start of out and must fill all six counts; text after the last one is
  // ignored, such as the note on reversed cards.
  if (std::sscanf(out.c_str(),
                  "%lu cards: analysed %lu, stored %lu, already stored %lu, refused %lu, failed %lu",
                  &c.cards, &c.analysed, &c.stored, &c.already, &c.refused, &c.failed) != 6) {
    return std::nullopt;
  }
  return c;
}

}  // namespace tervolin::testing
