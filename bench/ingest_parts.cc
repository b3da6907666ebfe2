// The parts of an ingest, measured one by one on a capture: decoding the
// words (ZipdataCode), the analysis (GTLYCalc, each card against its well),
// the pump cards (one thread), and the limit: exactly the rows the ingest
// stores (dly, Figure, GTCureData, PumpCard) inserted through the
// backend's C API on one connection, one transaction per BATCH cards, by
// prepared statements on SQLite and by COPY on PostgreSQL; then the same
// rows through CardWriter (a lookup and a batch per BATCH cards, as the
// ingest stores them). scripts/bench-ingest runs it beside `tervolin
// ingest` on the same capture.
//
//   ingest_parts FOLDER CAPTURE [BATCH]   FOLDER: made with `tervolin init`
//                                         and `wells import`, its tables
//                                         still empty; BATCH: 500
// Prints one line per part, "name seconds", with "sum seconds" (decoding,
// analysis, pump cards and the limit).
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/gtly.h"
#include "cli/capture.h"
#include "field/well_params.h"
#include "platform/gbk.h"
#include "storage/db_backend.h"
#include "storage/hex.h"
#include "storage/storage.h"
#include "storage/store_rows.h"
#include "storage/table_values.h"
#include "storage/texts.h"
#include "tervolin/card_time.h"
#include "tervolin/card_writer.h"
#include "tervolin/exports.h"
#include "tervolin/pump_card.h"

namespace tervolin {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The four inserts, on one backend's C API.
class Inserter {
 public:
  // Run holds the backend as a unique_ptr<Inserter>, so closing its connection depends on this
  // destructor being virtual.
  virtual ~Inserter() = default;
  virtual bool Exec(const char* sql) = 0;
  // table 0: dly, 1: Figure, 2: GTCureData, 3: PumpCard; values UTF-8.
  virtual bool Insert(int table, const std::vector<std::string>& values) = 0;
  // Enough for a backend whose Insert has already run each row; one that gathers rows must
  // override this and send them before the COMMIT.
  virtual bool Commit() { return Exec("COMMIT"); }
};

// Indexed by the table number Insert takes. Values are matched to columns by position, so a change
// in the order here must be made in kCopies and in the value lists Run builds too.
const char* const kInserts[4][2] = {
    {"INSERT INTO dly (ID, str, timedata) VALUES (?, ?, ?)",
     "INSERT INTO dly (ID, str, timedata) VALUES ($1, $2, $3)"},
    {"INSERT INTO Figure (ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, llcl, "
     "cl, p) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
     "INSERT INTO Figure (ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, llcl, "
     "cl, p) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)"},
    {"INSERT INTO GTCureData (井号, 测试时间, 冲程, 冲次, 示功图数据) VALUES (?, ?, ?, ?, ?)",
     "INSERT INTO GTCureData (井号, 测试时间, 冲程, 冲次, 示功图数据) VALUES ($1, $2, $3, $4, "
     "$5)"},
    {"INSERT INTO PumpCard (ID, RQ, GrossStroke, NetStroke, Fillage, FluidLoad, Displacement, "
     "Condition, Confidence, PointCount, p) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
     nullptr}};

// COPY's statements, by table.
const char* const kCopies[4] = {
    "COPY dly (ID, str, timedata) FROM STDIN",
    "COPY Figure (ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, llcl, cl, p) "
    "FROM STDIN",
    "COPY GTCureData (井号, 测试时间, 冲程, 冲次, 示功图数据) FROM STDIN",
    "COPY PumpCard (ID, RQ, GrossStroke, NetStroke, Fillage, FluidLoad, Displacement, Condition, "
    "Confidence, PointCount, p) FROM STDIN"};

// Runs each row as it comes, through one statement per table prepared once, so that parsing SQL is
// not part of the measured time.
class SqliteInserter final : public Inserter {
 public:
  explicit SqliteInserter(const std::string& file) {
    // Without SQLITE_OPEN_CREATE a wrong path does not leave a new, empty database behind.
    sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    // As the library's connections run.
    Exec("PRAGMA journal_mode=WAL");
    // FULL syncs the write-ahead log at each commit, so the measured time includes that disk wait
    // and depends on the batch size.
    Exec("PRAGMA synchronous=FULL");
    // The tables must exist by now: preparing against a missing one leaves a null statement, and
    // Insert then returns false for that table.
    for (int t = 0; t < 4; ++t) sqlite3_prepare_v2(db_, kInserts[t][0], -1, &stmt_[t], nullptr);
  }
  ~SqliteInserter() override {
    for (sqlite3_stmt* s : stmt_) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
  }
  bool Exec(const char* sql) override {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  // Needs one value for each placeholder of the table's statement. Every parameter is bound anew
  // on each call, so nothing of the previous row is carried over.
  bool Insert(int table, const std::vector<std::string>& values) override {
    sqlite3_stmt* s = stmt_[table];
    for (size_t i = 0; i < values.size(); ++i) {
      // Parameters count from 1, hence i + 1. SQLITE_STATIC makes SQLite read the caller's bytes
      // without a copy; that holds because the step below ends before values can go away.
      sqlite3_bind_text(s, static_cast<int>(i + 1), values[i].data(),
                        static_cast<int>(values[i].size()), SQLITE_STATIC);
    }
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    // A statement that has been stepped takes no new bindings until it is reset, so this runs
    // after a failed step as well.
    sqlite3_reset(s);
    return ok;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_[4] = {};
};

// The rows of a transaction gathered per table and sent by COPY (text
// form) at its commit.
class PostgresInserter final : public Inserter {
 public:
  explicit PostgresInserter(const ConnectionInfo& info) {
    // The two arrays are read in parallel up to the null key. UTF8 is asked for because both the
    // values and some table and column names are sent as UTF-8.
    const char* keys[] = {"host", "port", "dbname", "user", "client_encoding", nullptr};
    const char* values[] = {info.data_source.c_str(),
                            info.port.c_str(),
                            info.catalog.c_str(),
                            info.user.c_str(),
                            "UTF8",
                            nullptr};
    // The 0 keeps dbname a plain name; otherwise libpq would expand a value that looks like a
    // connection string.
    conn_ = PQconnectdbParams(keys, values, 0);
  }
  ~PostgresInserter() override { PQfinish(conn_); }
  // True only for commands that return no rows, such as BEGIN and COMMIT; a SELECT would count as
  // failed.
  bool Exec(const char* sql) override {
    PGresult* r = PQexec(conn_, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok;
  }
  // Only appends a line to the table's buffer, so it returns true whatever the row holds; a
  // duplicate key or a bad value shows up in Commit.
  bool Insert(int table, const std::vector<std::string>& values) override {
    std::string& out = rows_[table];
    for (size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out += '\t';
      for (const char c : values[i]) {
        // In COPY's text form a tab ends a column, a newline ends a row and a backslash starts an
        // escape, so these are escaped inside values. The two values W1 and a\b become W1, a real
        // tab, then a\\b. An empty value stays an empty string, since null is written \N.
        switch (c) {
          case '\\': out += "\\\\"; break;
          case '\t': out += "\\t"; break;
          case '\n': out += "\\n"; break;
          case '\r': out += "\\r"; break;
          default: out += c;
        }
      }
    }
    out += '\n';
    return true;
  }
  // Sends the gathered rows table by table inside the transaction that Exec opened with BEGIN,
  // then ends it. Row errors of the whole batch are reported here.
  bool Commit() override {
    bool ok = true;
    for (int t = 0; t < 4; ++t) {
      if (rows_[t].empty()) continue;
      PGresult* r = PQexec(conn_, kCopies[t]);
      ok = ok && PQresultStatus(r) == PGRES_COPY_IN;
      PQclear(r);
      ok = ok && PQputCopyData(conn_, rows_[t].data(), static_cast<int>(rows_[t].size())) == 1;
      ok = ok && PQputCopyEnd(conn_, nullptr) == 1;
      // libpq accepts no further command until PQgetResult has returned null, so the results are
      // read to the end even after a failure. The server's verdict on the rows comes here, not
      // from PQputCopyEnd.
      while (PGresult* done = PQgetResult(conn_)) {
        ok = ok && PQresultStatus(done) == PGRES_COMMAND_OK;
        PQclear(done);
      }
      // Emptied after a failure too, so that the next batch does not send these rows again.
      rows_[t].clear();
    }
    // COMMIT is sent first so that the transaction ends in either case. PostgreSQL answers COMMIT
    // of a failed transaction with a rollback that still reads as a completed command, so ok has
    // to be checked as well.
    return Exec("COMMIT") && ok;
  }

 private:
  PGconn* conn_ = nullptr;
  std::string rows_[4];
};

std::vector<std::string> Utf8(const std::vector<CString>& values) {
  std::vector<std::string> out;
  for (const CString& v : values) out.push_back(GbkToUtf8(v.str()));
  return out;
}

// Runs the parts in turn, each between its own pair of clock readings, with set-up kept outside
// where noted. cards, rows and capture.records share one index throughout, so none of them may be
// reordered or filtered alone. Returns 0, or 1 after a message on stderr.
int Run(const std::string& folder, const std::string& capture_path, size_t batch) {
  std::ifstream in(capture_path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // Comes after the capture is opened, so a relative capture path is taken from the starting
  // directory, while relative paths used from here on are taken from the folder.
  std::filesystem::current_path(folder);

  // Parsing the capture counts as decoding; reading the file does not.
  auto start = Clock::now();
  app::CaptureContents capture = app::ParseCapture(bytes.str());
  std::vector<Figure*> cards;
  cards.reserve(capture.records.size());
  for (app::CaptureRecord& r : capture.records) {
    cards.push_back(ZipdataCode(r.words.data(), static_cast<int>(r.words.size())));
  }
  const double decode = Since(start);

  // Each well's parameters once, as the library reads them (not timed).
  ReadGTP();
  Storage storage;
  std::map<uint16_t, std::pair<CString, JingParam>> wells;
  for (const app::CaptureRecord& r : capture.records) {
    // Keyed by address, so a well with many cards is read once, and the analysis loop finds an
    // entry for every record.
    if (wells.count(r.packet.Addr)) continue;
    const CString name = ReadJinghao(r.packet.Addr);
    wells[r.packet.Addr] = {name, storage.ReadJingCS(name)};
  }

  start = Clock::now();
  GTLY gtly;
  for (size_t i = 0; i < cards.size(); ++i) {
    const GTDATA& p = capture.records[i].packet;
    Figure& card = *cards[i];
    const auto& [name, params] = wells[p.Addr];
    card.ID = name;
    card.RQ = CString(PaddedTimeText(p));
    // The packet holds hundredths: a Stroke100 of 300 gives 3.0.
    card.chongcheng = static_cast<float>(p.Stroke100 / 100.0);
    card.chongci = static_cast<float>(p.Rate100 / 100.0);
    // A copy, because the card's own rate and stroke replace the well's, and the map's entry
    // serves the well's other cards.
    JingParam well = params;
    well.n = card.chongci;
    well.sl = card.chongcheng;
    const GTLYResult result = gtly.GTLYCalc(well, card);
    card.llcl = result.QTheory;
    card.cl = result.QActual;
    // Guards the division: 15 over 20 gives 0.75, and a llcl of 0 gives 0.
    card.bx = card.llcl > 0 ? card.cl / card.llcl : 0;
  }
  const double analysis = Since(start);

  // The pump cards, as the ingest computes them (one thread).
  std::map<std::string, JingParam> pump_wells;
  storage.LoadSettings();
  // If the database or its parameters cannot be read, pump_wells stays empty: the run goes on, but
  // no card gets a pump row.
  if (auto database = Database::Open(GbkToUtf8(storage.settings().pDb.str())); database.ok()) {
    if (auto params = app::ReadWellParameters(**database); params.ok()) pump_wells = *params;
  }
  start = Clock::now();
  std::vector<CardToWrite> rows(cards.size());
  for (size_t i = 0; i < cards.size(); ++i) {
    rows[i].packet = capture.records[i].packet;
    rows[i].card = *cards[i];
    const std::string well = GbkToUtf8(cards[i]->ID.str());
    const auto params = pump_wells.find(well);
    // A card without parameters, or whose input is refused below, keeps its pump unset, and the
    // insert loop then stores no PumpCard row for it.
    if (params == pump_wells.end()) continue;
    Result<PumpCardInput> input = PumpCardInputFromFigure(*cards[i], params->second);
    if (!input.ok()) continue;
    Result<PumpCardResult> pump = ComputePumpCard(*input);
    if (pump.ok()) rows[i].pump = PumpCardToRow(*pump, well, GbkToUtf8(cards[i]->RQ.str()));
    CardWriter::Encode(&rows[i]);
  }
  const double pump = Since(start);

  const std::optional<ConnectionInfo> info =
      ParseConnectionText(GbkToUtf8(storage.settings().pDb.str()));
  if (!info) {
    std::fprintf(stderr, "Setting.ini names no database\n");
    return 1;
  }
  // Connecting and preparing happen before the clock starts, so insert measures only the rows and
  // their transactions.
  std::unique_ptr<Inserter> db;
  if (info->provider == DbProvider::kSqlite) {
    db = std::make_unique<SqliteInserter>(info->data_source);
  } else {
    db = std::make_unique<PostgresInserter>(*info);
  }
  start = Clock::now();
  bool ok = true;
  for (size_t i = 0; i < cards.size(); ++i) {
    // With 1200 cards and a batch of 500, BEGIN runs at 0, 500 and 1000, and Commit after 499, 999
    // and 1199. batch must not be 0; main sees to that. The call stands before && ok so that it
    // runs even after an earlier failure.
    if (i % batch == 0) ok = db->Exec("BEGIN") && ok;
    const GTDATA& p = capture.records[i].packet;
    std::string hex;
    // The packet's bytes as they lie in memory, so the stored text follows GTDATA's layout.
    BytesToHex(reinterpret_cast<const uint8_t*>(&p), sizeof p, &hex);
    ok = db->Insert(0, {GbkToUtf8(cards[i]->ID.str()), hex, TimeText(p).str()}) && ok;
    ok = db->Insert(1, Utf8(FigureInsertValues(*cards[i]))) && ok;
    ok = db->Insert(2, Utf8(CurveInsertValues(*cards[i]))) && ok;
    if (rows[i].pump) ok = db->Insert(3, Utf8(PumpCardStoreRow(*rows[i].pump).values)) && ok;
    if (i % batch == batch - 1 || i + 1 == cards.size()) ok = db->Commit() && ok;
  }
  const double insert = Since(start);
  if (!ok) {
    std::fprintf(stderr, "an insert failed: were the tables empty?\n");
    return 1;
  }

  for (Figure* c : cards) FreeFigure(c);

  // The same rows and the pump cards through CardWriter, on emptied tables.
  {
    auto database = Database::Open(GbkToUtf8(storage.settings().pDb.str()));
    // Deletes every row of the four tables, not only those inserted above, so FOLDER must hold
    // nothing worth keeping.
    if (!database.ok() ||
        !(*database)->Execute("DELETE FROM dly").ok() ||
        !(*database)->Execute("DELETE FROM Figure").ok() ||
        !(*database)->Execute("DELETE FROM GTCureData").ok() ||
        !(*database)->Execute("DELETE FROM PumpCard").ok()) {
      std::fprintf(stderr, "cannot empty the tables\n");
      return 1;
    }
  }
  // Started before the writer opens, so unlike insert this time includes connecting.
  start = Clock::now();
  auto writer = CardWriter::Open(GbkToUtf8(storage.settings().pDb.str()),
                                 GbkToUtf8(storage.settings().pDba.str()));
  if (!writer.ok()) {
    std::fprintf(stderr, "%s\n", writer.status().message().c_str());
    return 1;
  }
  for (size_t from = 0; from < rows.size(); from += batch) {
    std::vector<CardKey> keys;
    // Pointers into rows, which must not grow or shrink while the batches are written.
    std::vector<const CardToWrite*> these;
    for (size_t i = from; i < std::min(rows.size(), from + batch); ++i) {
      keys.push_back({GbkToUtf8(rows[i].card.ID.str()), rows[i].packet});
      these.push_back(&rows[i]);
    }
    // As the ingest asks: what is stored, then the batch.
    if (!(*writer)->Find(keys).ok() || !(*writer)->WriteBatch(these).ok()) {
      std::fprintf(stderr, "the writer failed\n");
      return 1;
    }
  }
  const double written = Since(start);
  // The arguments follow the printed names, with pump after sum although sum includes it. writer
  // stays out of sum, since it stores the same rows a second time.
  std::printf(
      "cards %zu\ndecode %.3f\nanalysis %.3f\ninsert %.3f\nsum %.3f\npump %.3f\nwriter %.3f\n",
      cards.size(), decode, analysis, insert, decode + analysis + pump + insert, pump, written);
  return 0;
}

}  // namespace
}  // namespace tervolin

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: ingest_parts FOLDER CAPTURE [BATCH]\n");
    return 2;
  }
  // atol gives 0 for text that is no number, and the max below turns that, 0 or a negative count
  // into batches of one card.
  const long batch = argc == 4 ? std::atol(argv[3]) : 500;
  return tervolin::Run(argv[1], argv[2], static_cast<size_t>(std::max(1L, batch)));
}
