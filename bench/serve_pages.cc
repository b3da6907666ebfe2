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
#include "tervolin/exports.h"
#include "tervolin/owned.h"
#include "tervolin/pump_card_plot.h"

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

// Steps through every row of sql, reading each column as text; returns
// the number of rows.
int Rows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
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

std::string First(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0)) {
    out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  return out;
}

std::vector<std::string> Column(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  std::vector<std::string> out;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
  }
  sqlite3_finalize(stmt);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: %s FIELD_DIR [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2("tervolin.db", &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s/tervolin.db\n", argv[1]);
    return 1;
  }
  const std::string cards = First(db, "SELECT COUNT(*) FROM Figure");
  const std::string pump_cards = First(db, "SELECT COUNT(*) FROM PumpCard");
  const std::string wells = First(db, "SELECT COUNT(DISTINCT ID) FROM Figure");
  const std::string well = First(db, "SELECT MIN(ID) FROM Figure WHERE ID >= 'F-0500'");
  const std::string silent = First(db, "SELECT MAX(ID) FROM Figure");
  const std::string newest = First(db, "SELECT MAX(RQ) FROM Figure");
  const std::string latest =
      First(db, "SELECT MAX(RQ) FROM Figure WHERE ID = " + SqlLiteral(well));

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
      std::fprintf(stderr, "GET %s failed\n", path.c_str());
      std::exit(1);
    }
  };
  httplib::Client client("127.0.0.1", *port);
  client.set_keep_alive(true);  // as a browser does
  auto get = [&](const std::string& path) { get_with(client, path); };

  // The rows each page shows, in the statements' best form.
  const std::string walk =
      "WITH RECURSIVE w(ID) AS (SELECT MIN(ID) FROM Figure UNION ALL SELECT (SELECT MIN(ID) "
      "FROM Figure WHERE ID > w.ID) FROM w WHERE w.ID IS NOT NULL) ";
  const auto wells_sql = [&] {
    First(db, "SELECT MAX(RQ) FROM Figure");
    Rows(db, walk +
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
    const std::string last = First(db, "SELECT MAX(RQ) FROM Figure WHERE ID = " + q);
    const std::string from = SqlLiteral(tervolin::serve::AddDays(last, -7));
    week_rows = Rows(db, "SELECT f.ID, f.RQ, f.MaxF, f.MinF, f.chongcheng, f.chongci, f.llcl, "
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
  sqlite3* writer = nullptr;
  if (sqlite3_open_v2("tervolin.db", &writer, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s/tervolin.db to write\n", argv[1]);
    return 1;
  }
  sqlite3_busy_timeout(writer, 5000);
  std::mutex writer_mu;
  bool up = false;
  const auto touch = [&] {
    std::lock_guard lock(writer_mu);
    up = !up;
    const std::string sql = std::string("UPDATE Figure SET cl = cl ") + (up ? "+" : "-") +
                            " 1 WHERE rowid = (SELECT MIN(rowid) FROM Figure)";
    if (sqlite3_exec(writer, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(writer));
      std::exit(1);
    }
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
  const std::vector<std::string> names = Column(
      db, "WITH RECURSIVE w(ID) AS (SELECT MIN(ID) FROM Figure UNION ALL SELECT (SELECT MIN(ID) "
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
    const std::string sql =
        "BEGIN; INSERT OR IGNORE INTO PumpCard SELECT ID, datetime(RQ, '+30 minutes'), "
        "GrossStroke, NetStroke, Fillage, FluidLoad, Displacement, Condition, Confidence, "
        "PointCount, p FROM PumpCard q WHERE ID IN (" + in + ") AND RQ = (SELECT MAX(RQ) FROM "
        "Figure g WHERE g.ID = q.ID); INSERT OR IGNORE INTO Figure SELECT ID, datetime(RQ, "
        "'+30 minutes'), MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, llcl, cl, p "
        "FROM Figure f WHERE ID IN (" + in + ") AND RQ = (SELECT MAX(RQ) FROM Figure g WHERE "
        "g.ID = f.ID); COMMIT";
    std::lock_guard lock(writer_mu);
    if (sqlite3_exec(writer, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(writer));
      std::exit(1);
    }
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
  line("card picture (default)", [&] { get(picture); }, [&] { Rows(db, record_statement); });
  lines.back().draw = pump_drawing;
  line("card picture (classic)", [&] { get(picture + "?classic=1"); },
       [&] { Rows(db, record_statement); });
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
      for (int i = 1; users_left > 0; i = i % 999 + 1) {
        char name[16];
        std::snprintf(name, sizeof name, "F-%04d", i);
        const std::string t =
            First(db, "SELECT MAX(RQ) FROM Figure WHERE ID = '" + std::string(name) + "'");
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
  sqlite3_close(db);
  sqlite3_close(writer);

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
