// serve_pages: the web viewer's pages against direct SQL on a big SQLite
// field, in one run. The viewer serves in this process on a loopback port
// and is asked over HTTP as a browser asks (gzip accepted); the same rows
// are then read straight from the database with SQLite's C API, and the
// card drawing is timed alone. Prints the median of each, then the wells
// page with five users asking at once and a card picture asked meanwhile
// (median, p95, max), and with 5 and 50 clients while new cards are
// committed ten times a second as an ingest commits them. Usage
// (scripts/bench-serve makes the field; the commits stay in it):
//   serve_pages FIELD_DIR [RUNS]
// SERVE_WORKERS=N sets the server's worker count (default as `serve`).
// It links the shared library (through tervolin_serve), so it is not one
// of the Google Benchmark programs, which link the static objects.
#include <httplib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "field/folder_settings.h"
#include "field/pump_rows.h"
#include "serve/card_image.h"
#include "serve/field_reader.h"
#include "serve/pages.h"
#include "serve/request_values.h"
#include "serve/server.h"
#include "serve/static_files.h"
#include "serve/viewer.h"
#include "tervolin/database.h"
#include "tervolin/exports.h"
#include "tervolin/owned.h"
#include "tervolin/pump_card_plot.h"
#include "tervolin/stored_cards.h"

namespace {

using tervolin::serve::SqlLiteral;

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double MedianMs(int runs, const std::function<void()>& job) {
  job();  // warm-up: caches as a server in service has them
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    job();
    ms.push_back(Since(start));
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// Medians of two jobs run in turn, so that a change of the machine's load
// falls on both alike.
std::pair<double, double> MedianPair(int runs, const std::function<void()>& a,
                                     const std::function<void()>& b) {
  a();
  b();
  std::vector<double> ma, mb;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    a();
    ma.push_back(Since(start));
    start = std::chrono::steady_clock::now();
    b();
    mb.push_back(Since(start));
  }
  std::sort(ma.begin(), ma.end());
  std::sort(mb.begin(), mb.end());
  return {ma[ma.size() / 2], mb[mb.size() / 2]};
}

struct Spread {
  double median = 0, p95 = 0, max = 0;
  size_t n = 0;
};

Spread SpreadOf(std::vector<double> ms) {
  Spread s;
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  s.n = ms.size();
  s.median = ms[ms.size() / 2];
  s.p95 = ms[std::min(ms.size() - 1, (ms.size() * 95 + 99) / 100 - 1)];
  s.max = ms.back();
  return s;
}

// The field's database as the bench reads and writes it straight: SQLite's
// own API on a SQLite field (nothing of the library between), the
// library's Database on PostgreSQL (its direct reads then include the
// library's conversion of each value to text). One thread at a time.
class Direct {
 public:
  virtual ~Direct() = default;
  // Steps through every row of sql, reading each column as text; returns
  // the number of rows.
  virtual int Rows(const std::string& sql) = 0;
  // The first column of every row ("" for NULL).
  virtual std::vector<std::string> Column(const std::string& sql) = 0;
  // Runs the statements in turn; exits on a failure.
  virtual void Exec(const std::vector<std::string>& statements) = 0;

  std::string First(const std::string& sql) {
    const std::vector<std::string> column = Column(sql);
    return column.empty() ? std::string() : column.front();
  }
};

class SqliteDirect final : public Direct {
 public:
  explicit SqliteDirect(bool write) {
    const int flags = write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2("tervolin.db", &db_, flags, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "cannot open tervolin.db\n");
      std::exit(1);
    }
    sqlite3_busy_timeout(db_, 5000);
  }
  ~SqliteDirect() override { sqlite3_close(db_); }

  int Rows(const std::string& sql) override {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db_));
      std::exit(1);
    }
    int rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      ++rows;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const unsigned char* text = sqlite3_column_text(stmt, c);
        if (text) bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, c));
      }
    }
    sqlite3_finalize(stmt);
    return bytes > 0 ? rows : rows;
  }

  std::vector<std::string> Column(const std::string& sql) override {
    sqlite3_stmt* stmt = nullptr;
    std::vector<std::string> out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
    }
    sqlite3_finalize(stmt);
    return out;
  }

  void Exec(const std::vector<std::string>& statements) override {
    std::string sql;
    for (const std::string& s : statements) sql += (sql.empty() ? "" : "; ") + s;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db_));
      std::exit(1);
    }
  }

 private:
  sqlite3* db_ = nullptr;
};

class DatabaseDirect final : public Direct {
 public:
  explicit DatabaseDirect(std::unique_ptr<tervolin::Database> db) : db_(std::move(db)) {}

  int Rows(const std::string& sql) override { return static_cast<int>(Query(sql).rows.size()); }

  std::vector<std::string> Column(const std::string& sql) override {
    std::vector<std::string> out;
    for (const auto& row : Query(sql).rows) out.push_back(!row.empty() && row[0] ? *row[0] : "");
    return out;
  }

  void Exec(const std::vector<std::string>& statements) override {
    for (const std::string& s : statements) {
      if (tervolin::Status st = db_->Execute(s); !st.ok()) {
        std::fprintf(stderr, "database: %s\n", st.message().c_str());
        std::exit(1);
      }
    }
  }

 private:
  tervolin::QueryResult Query(const std::string& sql) {
    tervolin::Result<tervolin::QueryResult> rows = db_->Query(sql);
    if (!rows.ok()) {
      std::fprintf(stderr, "database: %s\n", rows.status().message().c_str());
      std::exit(1);
    }
    return std::move(*rows);
  }

  std::unique_ptr<tervolin::Database> db_;
};

// A reader and a writer of the field's database, as its Setting.ini names it.
std::unique_ptr<Direct> OpenDirect(bool write, bool* postgres) {
  tervolin::Result<std::string> text = tervolin::FolderConnectionText(".");
  if (!text.ok()) {
    std::fprintf(stderr, "no database: %s\n", text.status().message().c_str());
    std::exit(1);
  }
  tervolin::Result<std::unique_ptr<tervolin::Database>> db = tervolin::Database::Open(*text);
  if (!db.ok()) {
    std::fprintf(stderr, "cannot open the database: %s\n", db.status().message().c_str());
    std::exit(1);
  }
  *postgres = (*db)->postgres();
  if (*postgres) return std::make_unique<DatabaseDirect>(std::move(*db));
  return std::make_unique<SqliteDirect>(write);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: %s FIELD_DIR [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  bool postgres = false;
  const std::unique_ptr<Direct> db = OpenDirect(false, &postgres);
  const std::string cards = db->First("SELECT COUNT(*) FROM Figure");
  const std::string pump_cards = db->First("SELECT COUNT(*) FROM PumpCard");
  const std::string wells = db->First("SELECT COUNT(DISTINCT ID) FROM Figure");
  // A well from the middle of the field (the first of a small one).
  std::string well = db->First("SELECT MIN(ID) FROM Figure WHERE ID >= 'F-0500'");
  if (well.empty()) well = db->First("SELECT MIN(ID) FROM Figure");
  const std::string silent = db->First("SELECT MAX(ID) FROM Figure");
  const std::string newest = db->First("SELECT MAX(RQ) FROM Figure");
  const std::string latest =
      db->First("SELECT MAX(RQ) FROM Figure WHERE ID = " + SqlLiteral(well));

  tervolin::serve::FieldReader reader;
  auto files = tervolin::serve::StaticFiles::Load(tervolin::serve::DefaultWebFolder());
  if (!files.ok()) return 1;
  tervolin::serve::Viewer viewer(reader, std::move(*files));
  std::ofstream quiet("/dev/null");
  tervolin::serve::ServerLimits limits;
  if (const char* w = std::getenv("SERVE_WORKERS")) limits.workers = std::atoi(w);
  tervolin::serve::HttpServer server(viewer, quiet, limits);
  auto port = server.Bind("127.0.0.1", 0);
  if (!port.ok()) return 1;
  std::thread serving([&] { server.Listen(); });
  // As a browser asks: gzip accepted (the client inflates it).
  const httplib::Headers browser = {{"Accept-Encoding", "gzip"}};
  auto get_with = [&](httplib::Client& client, const std::string& path) {
    auto res = client.Get(path, browser);
    if (!res || res->status != 200) {
      std::fprintf(stderr, "GET %s failed: %s\n", path.c_str(),
                   res ? std::to_string(res->status).c_str() : httplib::to_string(res.error()).c_str());
      std::exit(1);
    }
  };
  httplib::Client client("127.0.0.1", *port);
  client.set_keep_alive(true);  // as a browser does
  // A page made anew on a big field under load may take longer than the
  // client's 5 s by default; the bench times it rather than failing.
  client.set_read_timeout(120, 0);
  auto get = [&](const std::string& path) { get_with(client, path); };

  // The rows each page shows, in the statements' best form.
  const std::string walk =
      "WITH RECURSIVE w(ID) AS (SELECT MIN(ID) FROM Figure UNION ALL SELECT (SELECT MIN(ID) "
      "FROM Figure WHERE ID > w.ID) FROM w WHERE w.ID IS NOT NULL) ";
  const auto wells_sql = [&] {
    db->First("SELECT MAX(RQ) FROM Figure");
    db->Rows(walk +
                 "SELECT f.ID, f.RQ, f.MaxF, f.MinF, f.chongcheng, f.chongci, f.llcl, f.cl, "
                 "(SELECT COUNT(*) FROM Figure c WHERE c.ID = f.ID AND c.RQ > " +
                 SqlLiteral(tervolin::serve::AddDays(newest, -1)) +
                 "), p.Fillage, p.Condition FROM w JOIN Figure f ON f.ID = w.ID AND f.RQ = "
                 "(SELECT MAX(RQ) FROM Figure g WHERE g.ID = w.ID) LEFT JOIN PumpCard p ON "
                 "p.ID = f.ID AND p.RQ = f.RQ");
  };
  int week_rows = 0;
  const auto week_sql = [&](const std::string& name) {
    const std::string q = SqlLiteral(name);
    const std::string last = db->First("SELECT MAX(RQ) FROM Figure WHERE ID = " + q);
    const std::string from = SqlLiteral(tervolin::serve::AddDays(last, -7));
    week_rows = db->Rows("SELECT f.ID, f.RQ, f.MaxF, f.MinF, f.chongcheng, f.chongci, f.llcl, "
                         "f.cl, p.Fillage, p.Condition FROM Figure f LEFT JOIN PumpCard p ON "
                         "p.ID = f.ID AND p.RQ = f.RQ WHERE f.ID = " +
                             q + " AND f.RQ >= " + from + " AND f.RQ <= " + SqlLiteral(last) +
                             " ORDER BY f.RQ");
  };

  struct Line {
    std::string what;
    double page, sql, draw;
  };
  std::vector<Line> lines;
  auto line = [&](const std::string& what, const std::function<void()>& page,
                  const std::function<void()>& sql) {
    const auto [p, q] = MedianPair(runs, page, sql);
    lines.push_back({what, p, q, 0});
  };
  line("wells page", [&] { get("/"); }, wells_sql);
  line("wells JSON (/api/wells)", [&] { get("/api/wells"); }, wells_sql);
  // The same when the field changed since the last request (the answers
  // are kept until then): a commit on a connection of its own (the oldest
  // card's production up a unit and back by turns: a row written as it
  // was is no change), so every request makes its answer anew.
  bool writing_postgres = false;
  const std::unique_ptr<Direct> writer = OpenDirect(true, &writing_postgres);
  std::mutex writer_mu;
  bool up = false;
  // PostgreSQL has no rowid: the first card by the unique index instead.
  const std::string oldest = postgres ? "(ID, RQ) = (SELECT ID, RQ FROM Figure ORDER BY ID, RQ "
                                        "LIMIT 1)"
                                      : "rowid = (SELECT MIN(rowid) FROM Figure)";
  const auto touch = [&] {
    std::lock_guard lock(writer_mu);
    up = !up;
    writer->Exec({std::string("UPDATE Figure SET cl = cl ") + (up ? "+" : "-") + " 1 WHERE " +
                  oldest});
  };
  line("wells page, field changed", [&] { touch(); get("/"); }, wells_sql);
  line("wells JSON, field changed", [&] { touch(); get("/api/wells"); }, wells_sql);
  const std::string page_path = tervolin::serve::WellPath(well);
  const auto own_week = [&] { week_sql(well); };
  own_week();
  const int shown_rows = week_rows;
  line("well page, a week", [&] { get(page_path); }, own_week);
  line("a week's cards (JSON API)", [&] { get("/api" + page_path + "/cards"); }, own_week);
  // Where a well page's time goes: its reads, and the whole answer
  // without HTTP.
  const std::string week_from = tervolin::serve::AddDays(latest, -7);
  line("  its reads (FieldReader)", [&] {
        (void)reader.LatestTime(well);
        (void)reader.Cards(well, week_from, latest);
      }, own_week);
  line("  its answer without HTTP", [&] { (void)viewer.Get(page_path); }, own_week);
  // The wells page's reading after a commit of new cards for 10 wells
  // (its recent cards read again for those alone), against a reader that
  // reads the whole field for the first time.
  const std::vector<std::string> names = db->Column(
      "WITH RECURSIVE w(ID) AS (SELECT MIN(ID) FROM Figure UNION ALL SELECT (SELECT MIN(ID) "
          "FROM Figure WHERE ID > w.ID) FROM w WHERE w.ID IS NOT NULL) SELECT ID FROM w WHERE ID "
          "IS NOT NULL");
  size_t next_well = 0;
  // New cards (with their pump cards), 30 minutes after each of n wells'
  // newest, in one commit: what an ingest commits.
  const auto new_cards = [&](size_t n) {
    std::string in;
    for (size_t i = 0; i + 1 < names.size() && i < n; ++i) {
      in += (in.empty() ? "" : ", ") + SqlLiteral(names[next_well]);
      next_well = (next_well + 1) % (names.size() - 1);  // the silent well stays silent
    }
    const std::string later =
        postgres ? "to_char(CAST(RQ AS timestamp) + interval '30 minutes', "
                   "'YYYY-MM-DD HH24:MI:SS')"
                 : "datetime(RQ, '+30 minutes')";
    const std::string insert = postgres ? "INSERT INTO " : "INSERT OR IGNORE INTO ";
    const std::string ignore = postgres ? " ON CONFLICT DO NOTHING" : "";
    std::lock_guard lock(writer_mu);
    writer->Exec(
        {"BEGIN",
         insert + "PumpCard SELECT ID, " + later + ", GrossStroke, NetStroke, Fillage, "
             "FluidLoad, Displacement, Condition, Confidence, PointCount, p FROM PumpCard q "
             "WHERE ID IN (" + in + ") AND RQ = (SELECT MAX(RQ) FROM Figure g WHERE g.ID = "
             "q.ID)" + ignore,
         insert + "Figure SELECT ID, " + later + ", MaxF, MinF, MaxW, MinW, PointCount, "
             "chongcheng, chongci, llcl, cl, p FROM Figure f WHERE ID IN (" + in + ") AND RQ = "
             "(SELECT MAX(RQ) FROM Figure g WHERE g.ID = f.ID)" + ignore,
         "COMMIT"});
  };
  line("  its reading, 10 wells new", [&] { new_cards(10); (void)reader.Wells(); }, wells_sql);
  line("  its reading, all anew", [&] {
        tervolin::serve::FieldReader fresh;
        (void)fresh.Wells();
      }, wells_sql);
  line("a static file (2.8 KB)", [&] { get("/static/viewer.css"); }, [] {});
  line("silent well's page", [&] { get(tervolin::serve::WellPath(silent)); },
       [&] { week_sql(silent); });

  // Every well page against its own rows: 50 wells across the field.
  double worst = 0;
  std::string worst_well;
  for (size_t i = 0; i < names.size(); i += std::max<size_t>(1, names.size() / 50)) {
    const std::string& name = names[i];
    const auto [page, sql] = MedianPair(5, [&] { get(tervolin::serve::WellPath(name)); },
                                        [&] { week_sql(name); });
    if (page / sql > worst) {
      worst = page / sql;
      worst_well = name;
    }
  }

  // Pictures: the default (surface and pump card), the classic chart.
  const std::string picture = tervolin::serve::CardImagePath(well, latest, "png");
  tervolin::OwnedFigureList record(ReadDataBaseF(CString(
      "SELECT * FROM Figure WHERE ID = " + SqlLiteral(well) + " AND RQ = " + SqlLiteral(latest))));
  if (!record) return 1;
  const double drawing = MedianMs(runs, [&] {
    (void)tervolin::serve::DrawCardImage(
        [&](tervolin::ImageDC& dc, CRect rect) { GTVIEW_DLL(&dc, rect, record.get()); }, "png");
  });
  const std::string record_statement =
      "SELECT * FROM Figure WHERE ID = " + SqlLiteral(well) + " AND RQ = " + SqlLiteral(latest);
  auto folder_db = tervolin::app::OpenFolderDatabase();
  if (!folder_db.ok()) return 1;
  auto pump = tervolin::app::PumpCardOfCard(
      **folder_db, *record, well, tervolin::app::ReadStoredPumpCard(**folder_db, well, latest));
  if (!pump.ok()) return 1;
  const double pump_drawing = MedianMs(runs, [&] {
    (void)tervolin::serve::DrawCardImage(
        [&](tervolin::ImageDC& dc, CRect rect) {
          tervolin::DrawPumpCardPlot(&dc, rect, pump->input, pump->pump);
        },
        "png");
  });
  line("card picture (default)", [&] { get(picture); }, [&] { db->Rows(record_statement); });
  lines.back().draw = pump_drawing;
  line("card picture (classic)", [&] { get(picture + "?classic=1"); },
       [&] { db->Rows(record_statement); });
  lines.back().draw = drawing;

  // Five users open the wells page again and again while a sixth opens
  // card pictures of different wells; with changing, the field changes
  // (a commit) every 200 ms meanwhile, as when cards come in.
  const auto five_users = [&](bool changing, std::vector<double>& wells_ms,
                              std::vector<double>& picture_ms) {
    std::mutex mu;
    std::atomic<int> users_left{5};
    std::vector<std::thread> users;
    for (int u = 0; u < 5; ++u) {
      users.emplace_back([&] {
        httplib::Client own("127.0.0.1", *port);
        own.set_keep_alive(true);
        own.set_read_timeout(120, 0);
        for (int i = 0; i < runs; ++i) {
          const auto start = std::chrono::steady_clock::now();
          get_with(own, "/");
          const double ms = Since(start);
          std::lock_guard lock(mu);
          wells_ms.push_back(ms);
        }
        --users_left;
      });
    }
    users.emplace_back([&] {
      httplib::Client own("127.0.0.1", *port);
      own.set_keep_alive(true);
      own.set_read_timeout(120, 0);
      // Every well but the silent one (the last), in turn.
      for (size_t i = 0; users_left > 0; i = (i + 1) % std::max<size_t>(1, names.size() - 1)) {
        const std::string& name = names[i];
        const std::string t = db->First("SELECT MAX(RQ) FROM Figure WHERE ID = " + SqlLiteral(name));
        const auto start = std::chrono::steady_clock::now();
        get_with(own, tervolin::serve::CardImagePath(name, t, "png"));
        const double ms = Since(start);
        std::lock_guard lock(mu);
        picture_ms.push_back(ms);
      }
    });
    if (changing) {
      users.emplace_back([&] {
        while (users_left > 0) {
          touch();
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
      });
    }
    for (std::thread& t : users) t.join();
  };
  std::vector<double> wells_ms, picture_ms, changing_ms, changing_picture_ms;
  five_users(false, wells_ms, picture_ms);
  five_users(true, changing_ms, changing_picture_ms);

  // n clients on the wells page (each asking again as soon as it has its
  // answer) for 5 s while an ingest commits new cards for 50 wells ten
  // times a second.
  const auto during_ingest = [&](int n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::mutex mu;
    std::vector<double> ms;
    std::atomic<int> left{n};
    std::vector<std::thread> clients;
    for (int u = 0; u < n; ++u) {
      clients.emplace_back([&] {
        httplib::Client own("127.0.0.1", *port);
        own.set_keep_alive(true);
        own.set_read_timeout(120, 0);
        while (std::chrono::steady_clock::now() < until) {
          const auto start = std::chrono::steady_clock::now();
          get_with(own, "/");
          const double t = Since(start);
          std::lock_guard lock(mu);
          ms.push_back(t);
        }
        --left;
      });
    }
    int commits = 0;
    while (left > 0) {
      new_cards(50);
      ++commits;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (std::thread& t : clients) t.join();
    return std::make_pair(SpreadOf(ms), commits);
  };
  const auto [ingest5, commits5] = during_ingest(5);
  const auto [ingest50, commits50] = during_ingest(50);

  server.Stop();
  serving.join();

  std::printf("backend: %s\n", postgres ? "PostgreSQL (direct reads through tervolin::Database)"
                                         : "SQLite (direct reads through its C API)");
  std::printf("field: %s wells, %s cards, %s pump cards; well %s, a week of %d cards; silent "
              "well %s; median of %d runs\n\n",
              wells.c_str(), cards.c_str(), pump_cards.c_str(), well.c_str(), shown_rows,
              silent.c_str(), runs);
  std::printf("%-28s %10s %12s %10s %8s\n", "page", "viewer ms", "direct ms", "draw ms", "ratio");
  for (const Line& l : lines) {
    std::printf("%-28s %10.2f %12.2f %10.2f %8.2f\n", l.what.c_str(), l.page, l.sql, l.draw,
                l.page / (l.sql + l.draw));
  }
  std::printf("\nevery 20th well's page against its rows: worst ratio %.2f (%s)\n", worst,
              worst_well.c_str());
  const Spread w = SpreadOf(wells_ms), p = SpreadOf(picture_ms);
  std::printf("five users on the wells page: median %.1f ms, p95 %.1f ms, max %.1f ms (%zu pages)\n",
              w.median, w.p95, w.max, w.n);
  std::printf("card pictures meanwhile:      median %.1f ms, p95 %.1f ms, max %.1f ms (%zu pictures)\n",
              p.median, p.p95, p.max, p.n);
  const Spread c = SpreadOf(changing_ms), q = SpreadOf(changing_picture_ms);
  std::printf("the same, the field changing every 200 ms:\n");
  std::printf("five users on the wells page: median %.1f ms, p95 %.1f ms, max %.1f ms (%zu pages)\n",
              c.median, c.p95, c.max, c.n);
  std::printf("card pictures meanwhile:      median %.1f ms, p95 %.1f ms, max %.1f ms (%zu pictures)\n",
              q.median, q.p95, q.max, q.n);
  std::printf("during an ingest (new cards for 50 wells, a commit every 100 ms):\n");
  std::printf(" 5 clients on the wells page: median %.1f ms, p95 %.1f ms, max %.1f ms (%zu pages, "
              "%d commits)\n", ingest5.median, ingest5.p95, ingest5.max, ingest5.n, commits5);
  std::printf("50 clients on the wells page: median %.1f ms, p95 %.1f ms, max %.1f ms (%zu pages, "
              "%d commits)\n", ingest50.median, ingest50.p95, ingest50.max, ingest50.n, commits50);
  return 0;
}
