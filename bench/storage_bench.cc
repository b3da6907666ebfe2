// The three stores of one analysed card (packet, card and curve, which
// commit together) on each backend, beside a baseline: the same lookups
// and inserts through the backend's C API on one open connection with
// prepared statements, in one transaction per card. The Batch benchmarks
// store 500 cards in one StoreBatch beside the same 500 cards' rows in
// one C-API transaction.
//
// SQLite runs on a database file in a temporary folder. PostgreSQL runs
// when TERVOLIN_PG_INFO names a file with host=, port= and user= lines (as
// scripts/bench-storage provides); otherwise its benchmarks are skipped.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "interface/library.h"
#include "platform/gbk.h"
#include "storage/db_backend.h"
#include "storage/storage.h"
#include "storage/table_values.h"
#include "storage/texts.h"
#include "tervolin/card_time.h"
#include "testing/pg_info.h"
#include "testing/test_support.h"

namespace tervolin {
namespace {

// Card fills this many points. The last one has load 199 * 160 = 31840, which Card also sets as
// MaxF, so changing the count means changing MaxF with it.
constexpr int kPoints = 200;

using testing::PgInfo;
using testing::SchemaText;

// The caller owns the connection and must PQfinish it even when connecting failed; failure shows
// in PQstatus, not in the return value alone.
PGconn* ConnectPg(const PgInfo& info, const std::string& db) {
  const char* keys[] = {"host", "port", "user", "dbname", nullptr};
  const char* values[] = {info.host.c_str(), info.port.c_str(), info.user.c_str(), db.c_str(),
                          nullptr};
  // The 0 makes libpq take dbname literally instead of expanding it as a connection string.
  return PQconnectdbParams(keys, values, 0);
}

// The status is read before PQclear because the result's memory is gone afterwards. SQL that
// returns rows counts as success too, but the rows are dropped.
bool ExecPg(PGconn* conn, const std::string& sql) {
  PGresult* r = PQexec(conn, sql.c_str());
  const ExecStatusType s = PQresultStatus(r);
  PQclear(r);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// A temporary folder as the current directory with a database in it and
// Setting.ini naming it; removed at the end.
class BenchDb {
 public:
  // The static local is built on the first call and shared by later ones, so the schema is created
  // once per process. A failure is kept in error_, which the benchmarks check before using the
  // database.
  static BenchDb* Sqlite() {
    static BenchDb* db = [] {
      auto* d = new BenchDb;
      sqlite3* raw = nullptr;
      // The relative name lands in the temporary folder because the BenchDb constructor has
      // already made it the current directory. SqliteBaseline opens the same file by the same
      // name.
      sqlite3_open_v2("bench.db", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
      const bool ok = sqlite3_exec(raw, SchemaText("sqlite.sql").c_str(), nullptr, nullptr,
                                   nullptr) == SQLITE_OK;
      sqlite3_close(raw);
      if (!ok) d->error_ = "cannot create the SQLite schema";
      d->text_ = "Provider=SQLite;Data Source=bench.db";
      return d;
    }();
    return db;
  }

  static BenchDb* Postgres() {
    static BenchDb* db = [] {
      auto* d = new BenchDb;
      std::string error;
      std::optional<PgInfo> info = testing::ReadPgInfo(&error);
      if (!info) {
        d->error_ = "no PostgreSQL server given (TERVOLIN_PG_INFO)";
        return d;
      }
      d->pg_ = *info;
      // The process id keeps runs at the same time on one server apart, and the name stays a plain
      // identifier that needs no quoting in the SQL below.
      d->pg_db_ = "bench_" + std::to_string(getpid());
      PGconn* admin = ConnectPg(*info, "postgres");
      // CREATE DATABASE has to be sent from another database and outside a transaction, hence the
      // admin connection and a statement of its own. template0 keeps local additions to template1
      // out of the bench database.
      bool ok = PQstatus(admin) == CONNECTION_OK &&
                ExecPg(admin, "CREATE DATABASE " + d->pg_db_ + " TEMPLATE template0");
      PQfinish(admin);
      if (ok) {
        PGconn* conn = ConnectPg(*info, d->pg_db_);
        ok = PQstatus(conn) == CONNECTION_OK && ExecPg(conn, SchemaText("postgresql.sql"));
        PQfinish(conn);
      }
      if (!ok) d->error_ = "cannot create the PostgreSQL bench database";
      // The exit handler captures nothing, so what it needs lives in statics. They are built
      // before std::atexit is called and are therefore destroyed after the handler has run.
      static const PgInfo admin_info = *info;
      static const std::string name = d->pg_db_;
      // Handlers run in reverse order of registration, so this one runs before the folder removal
      // that the constructor registered. It is registered even if the set-up failed halfway, which
      // IF EXISTS allows for. FORCE ends sessions still connected, which would otherwise block the
      // drop.
      std::atexit([] {
        Lib().storage.Reset();
        PGconn* admin = ConnectPg(admin_info, "postgres");
        ExecPg(admin, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        PQfinish(admin);
      });
      d->text_ = "Provider=PostgreSQL;Data Source=" + info->host + ";Port=" + info->port +
                 ";Initial Catalog=" + d->pg_db_ + ";User ID=" + info->user;
      return d;
    }();
    return db;
  }

  const std::string& error() const { return error_; }
  const std::string& text() const { return text_; }
  const PgInfo& pg() const { return pg_; }
  const std::string& pg_db() const { return pg_db_; }

  // Points the library at this database.
  void Use() const {
    // Truncating replaces the settings of the backend used before, since both BenchDb objects
    // share one folder. The file is closed before Reset so that its whole text is written by the
    // time the storage starts over.
    std::ofstream ini(dir_ / "Setting.ini", std::ios::binary | std::ios::trunc);
    ini << "[DbConnection]\r\npDb=" << text_ << "\r\npDba=" << text_ << "\r\n";
    ini.close();
    Lib().storage.Reset();
  }

 private:
  BenchDb() {
    // Both backends share this folder, as the static is initialised once. Making it changes the
    // current directory of the whole process, which the relative paths here rely on.
    static const std::filesystem::path dir = [] {
      std::string templ =
          (std::filesystem::temp_directory_path() / "tervolin-bench-XXXXXX").string();
      // mkdtemp replaces the XXXXXX inside templ itself, so templ holds the real path from here
      // on.
      if (mkdtemp(templ.data()) == nullptr) std::abort();
      std::filesystem::current_path(templ);
      static const std::string removed = templ;
      std::atexit([] {
        Lib().storage.Reset();
        std::error_code ec;
        // The process leaves the folder before deleting it. The error_code overloads report
        // failures without throwing, as an exception leaving an exit handler would end the
        // program.
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(removed, ec);
      });
      return std::filesystem::path(templ);
    }();
    dir_ = dir;
  }

  std::filesystem::path dir_;
  std::string text_;
  std::string error_;
  PgInfo pg_;
  std::string pg_db_;
};

// Packets with distinct times, so every iteration inserts.
GTDATA NextPacket() {
  // The counter runs on across all benchmarks and is split like a clock: i = 90061 gives day 2,
  // 01:01:01 of month 1, year 0. Days stop at 28 so that each date exists in its month. Times
  // repeat after 2,903,040,000 packets.
  static long n = 0;
  const long i = n++;
  GTDATA p;
  std::memset(&p, 0x5A, sizeof p);
  p.Second = static_cast<uint8_t>(i % 60);
  p.Minute = static_cast<uint8_t>(i / 60 % 60);
  p.Hour = static_cast<uint8_t>(i / 3600 % 24);
  p.Day = static_cast<uint8_t>(1 + i / 86400 % 28);
  p.Month = static_cast<uint8_t>(1 + i / (86400L * 28) % 12);
  p.Year = static_cast<uint8_t>(i / (86400L * 28 * 12) % 100);
  return p;
}

Figure Card(const GTDATA& packet, const std::string& well) {
  Figure card;
  card.PointCount = kPoints;
  for (int i = 0; i < kPoints; ++i) {
    // W runs from 0 to 0.995 and F from 0 to 31840, so with 200 points the modulo never wraps.
    card.Points[i] = {static_cast<float>(i) / kPoints, static_cast<float>((i * 160) % 65536)};
  }
  card.MaxW = 1;
  card.MaxF = 31840;
  card.chongcheng = 3;
  card.chongci = 4.5f;
  card.llcl = 20;
  card.cl = 12;
  // The card holds its well name in GBK; StepValues turns it back into UTF-8 for the baselines.
  card.ID = CString(Utf8ToGbk(well));
  card.RQ = CString(PaddedTimeText(packet));
  return card;
}

void LibraryStores(benchmark::State& state, BenchDb* db) {
  if (!db->error().empty()) {
    state.SkipWithError(db->error().c_str());
    return;
  }
  db->Use();
  tervolin::Storage& table = tervolin::Lib().storage;
  // The L prefix keeps these rows apart from the baselines' B wells in the same tables, so neither
  // side's lookups find the other's cards.
  const std::string well = "井L" + std::to_string(state.range(0));
  for (auto _ : state) {
    const int batch = static_cast<int>(state.range(1));
    // With a batch size of 0 no batch is opened and the loop below stores one card per iteration.
    if (batch > 0 && !table.BeginBatch().ok()) {
      state.SkipWithError("BeginBatch failed");
      break;
    }
    for (int i = 0; i < std::max(batch, 1); ++i) {
      const GTDATA packet = NextPacket();
      const Figure card = Card(packet, well);
      if (table.SaveResults(&packet, &card) != CardStore::kStored) {
        state.SkipWithError("SaveResults failed");
        break;
      }
    }
    if (batch > 0 && !table.CommitBatch().ok()) {
      state.SkipWithError("CommitBatch failed");
      break;
    }
  }
  // Counting cards rather than iterations makes the single and the 500-card runs comparable per
  // card.
  state.SetItemsProcessed(state.iterations() * std::max<int64_t>(state.range(1), 1));
  Lib().storage.Reset();
}

// The statements, values and work of the library's three stores, straight
// through the C API.
struct Step {
  std::string lookup, insert;
};
// The order is packet, card, curve, and the index is the step number StepValues takes. Its values
// must follow the order of the question marks here. The card and curve lookups accept the time in
// two spellings, plain and padded.
const Step kSteps[] = {
    {"SELECT * FROM dly WHERE timedata = ? AND ID = ?",
     "INSERT INTO dly (ID, str, timedata) VALUES (?, ?, ?)"},
    {"SELECT * FROM Figure WHERE (RQ = ? OR RQ = ?) AND ID = ?",
     "INSERT INTO Figure (ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, llcl, "
     "cl, p) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"},
    {"SELECT * FROM GTCureData WHERE (测试时间 = ? OR 测试时间 = ?) AND 井号 = ?",
     "INSERT INTO GTCureData (井号, 测试时间, 冲程, 冲次, 示功图数据) VALUES (?, ?, ?, ?, ?)"},
};

std::vector<std::string> Utf8(const std::vector<CString>& values) {
  std::vector<std::string> out;
  for (const CString& v : values) out.push_back(GbkToUtf8(v.str()));
  return out;
}

// Lookup and insert values of the three steps for one packet.
std::vector<std::string> StepValues(int step, bool insert, const GTDATA& packet,
                                    const Figure& card) {
  const std::string well = GbkToUtf8(card.ID.str());
  const std::string time = TimeText(packet).str(), padded = PaddedTimeText(packet);
  if (!insert) {
    if (step == 0) return {time, well};
    return {time, padded, well};
  }
  if (step == 0) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    const auto* b = reinterpret_cast<const uint8_t*>(&packet);
    // Each byte gives two digits, high half first: 0x5A becomes "5A". The text is thus twice as
    // long as the packet.
    for (size_t i = 0; i < sizeof packet; ++i) {
      hex += kDigits[b[i] >> 4];
      hex += kDigits[b[i] & 15];
    }
    return {well, hex, time};
  }
  return Utf8(step == 1 ? FigureInsertValues(card) : CurveInsertValues(card));
}

void SqliteBaseline(benchmark::State& state) {
  BenchDb* db = BenchDb::Sqlite();
  if (!db->error().empty()) {
    state.SkipWithError(db->error().c_str());
    return;
  }
  sqlite3* conn = nullptr;
  sqlite3_open_v2("bench.db", &conn, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(conn, 5000);
  // FULL makes each commit in WAL mode wait for the log to reach the disk, so that cost is part of
  // the measured time.
  sqlite3_exec(conn, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
               nullptr);
  std::vector<std::pair<sqlite3_stmt*, sqlite3_stmt*>> stmts;
  for (const Step& s : kSteps) {
    sqlite3_stmt* lookup = nullptr;
    sqlite3_stmt* insert = nullptr;
    // Preparing happens before the timed loop, so the baseline measures execution without parsing.
    sqlite3_prepare_v2(conn, s.lookup.c_str(), -1, &lookup, nullptr);
    sqlite3_prepare_v2(conn, s.insert.c_str(), -1, &insert, nullptr);
    stmts.emplace_back(lookup, insert);
  }
  auto run = [](sqlite3_stmt* st, const std::vector<std::string>& values, int* rows) {
    for (size_t i = 0; i < values.size(); ++i) {
      // SQLITE_STATIC makes SQLite keep the pointer without copying, so values must outlive the
      // stepping. The callers' temporaries do, as they last until the call ends.
      sqlite3_bind_text(st, static_cast<int>(i + 1), values[i].data(),
                        static_cast<int>(values[i].size()), SQLITE_STATIC);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) ++*rows;
    // Without the reset the next bind on this statement would be refused.
    sqlite3_reset(st);
    return rc == SQLITE_DONE;
  };
  const std::string well = "井B" + std::to_string(state.range(0));
  const int cards = static_cast<int>(std::max<int64_t>(state.range(1), 1));
  for (auto _ : state) {
    // IMMEDIATE takes the write lock at once. A plain BEGIN would start as a reader at the first
    // lookup and could fail when the insert tries to upgrade.
    sqlite3_exec(conn, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < cards; ++i) {
      const GTDATA packet = NextPacket();
      const Figure card = Card(packet, well);
      for (int step = 0; step < 3; ++step) {
        int rows = 0;
        run(stmts[step].first, StepValues(step, false, packet, card), &rows);
        // The insert depends on the lookup finding nothing, which NextPacket's distinct times
        // bring about for each card.
        if (rows == 0 && !run(stmts[step].second, StepValues(step, true, packet, card), &rows)) {
          state.SkipWithError(sqlite3_errmsg(conn));
        }
      }
    }
    if (sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      state.SkipWithError(sqlite3_errmsg(conn));
    }
  }
  state.SetItemsProcessed(state.iterations() * cards);
  // Statements are finalized first because sqlite3_close refuses to close a connection that still
  // has some.
  for (auto& [a, b] : stmts) {
    sqlite3_finalize(a);
    sqlite3_finalize(b);
  }
  sqlite3_close(conn);
}

void PostgresBaseline(benchmark::State& state) {
  BenchDb* db = BenchDb::Postgres();
  if (!db->error().empty()) {
    state.SkipWithError(db->error().c_str());
    return;
  }
  PGconn* conn = ConnectPg(db->pg(), db->pg_db());
  if (PQstatus(conn) != CONNECTION_OK) {
    state.SkipWithError(PQerrorMessage(conn));
    PQfinish(conn);
    return;
  }
  for (int step = 0; step < 3; ++step) {
    int n = 0;
    // The names l0 to l2 and i0 to i2 are what run is given later. PostgreSQL wants numbered
    // parameters such as $1, so the shared question-mark SQL goes through NumberPlaceholders. With
    // no types passed, the server infers them.
    PQclear(PQprepare(conn, ("l" + std::to_string(step)).c_str(),
                      NumberPlaceholders(kSteps[step].lookup, &n).c_str(), 0, nullptr));
    PQclear(PQprepare(conn, ("i" + std::to_string(step)).c_str(),
                      NumberPlaceholders(kSteps[step].insert, &n).c_str(), 0, nullptr));
  }
  auto run = [conn](const std::string& name, const std::vector<std::string>& values, int* rows) {
    std::vector<const char*> v;
    for (const std::string& s : values) v.push_back(s.c_str());
    // Null lengths and formats mean that all parameters are zero-terminated text. The pointers in
    // v refer to strings in values, which stay alive during the call.
    PGresult* r = PQexecPrepared(conn, name.c_str(), static_cast<int>(v.size()), v.data(), nullptr,
                                 nullptr, 0);
    const ExecStatusType s = PQresultStatus(r);
    *rows = PQntuples(r);
    PQclear(r);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  };
  const std::string well = "井B" + std::to_string(state.range(0));
  const int cards = static_cast<int>(std::max<int64_t>(state.range(1), 1));
  for (auto _ : state) {
    ExecPg(conn, "BEGIN");
    for (int i = 0; i < cards; ++i) {
      const GTDATA packet = NextPacket();
      const Figure card = Card(packet, well);
      for (int step = 0; step < 3; ++step) {
        int rows = 0;
        run("l" + std::to_string(step), StepValues(step, false, packet, card), &rows);
        if (rows == 0 &&
            !run("i" + std::to_string(step), StepValues(step, true, packet, card), &rows)) {
          state.SkipWithError(PQerrorMessage(conn));
        }
      }
    }
    if (!ExecPg(conn, "COMMIT")) state.SkipWithError(PQerrorMessage(conn));
  }
  state.SetItemsProcessed(state.iterations() * cards);
  PQfinish(conn);
}

// The database is fetched as an argument, so its creation on first use falls outside the timed
// loop.
void BM_Sqlite_LibraryStores(benchmark::State& state) { LibraryStores(state, BenchDb::Sqlite()); }
void BM_Sqlite_Baseline(benchmark::State& state) { SqliteBaseline(state); }
void BM_Postgres_LibraryStores(benchmark::State& state) {
  LibraryStores(state, BenchDb::Postgres());
}
void BM_Postgres_Baseline(benchmark::State& state) { PostgresBaseline(state); }

// Args: a well number (each benchmark its own), cards per transaction (0:
// every card on its own, no batch).
BENCHMARK(BM_Sqlite_Baseline)->Args({0, 0})->Args({1, 500})->Unit(benchmark::kMicrosecond);
// The pair {0, 0} stores one card per transaction and {1, 500} one batch of 500. The baselines
// raise the 0 to 1 themselves, so both sides do the same number of cards.
BENCHMARK(BM_Sqlite_LibraryStores)->Args({0, 0})->Args({1, 500})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Postgres_Baseline)->Args({0, 0})->Args({1, 500})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Postgres_LibraryStores)->Args({0, 0})->Args({1, 500})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tervolin
