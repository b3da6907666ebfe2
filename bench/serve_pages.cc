// serve_pages: the web viewer's pages against direct SQL on a big SQLite
// field, in one run. The viewer serves in this process on a loopback port
// and is asked over HTTP; the same rows are then read straight from the
// database with SQLite's C API, and the card drawing is timed alone.
// Prints the median of each. Usage (scripts/bench-serve makes the field):
//   serve_pages FIELD_DIR [RUNS]
// It links the shared library (through tervolin_serve), so it is not one
// of the Google Benchmark programs, which link the static objects.
#include <httplib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "serve/card_image.h"
#include "serve/field_reader.h"
#include "serve/pages.h"
#include "serve/request_values.h"
#include "serve/server.h"
#include "serve/static_files.h"
#include "serve/viewer.h"
#include "tervolin/exports.h"
#include "tervolin/owned.h"

namespace {

using tervolin::serve::SqlLiteral;

double MedianMs(int runs, const std::function<void()>& job) {
  job();  // warm-up: caches as a server in service has them
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    job();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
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
  const std::string wells = First(db, "SELECT COUNT(DISTINCT ID) FROM Figure");
  const std::string well = First(db, "SELECT MIN(ID) FROM Figure WHERE ID >= 'F-0500'");
  const std::string q_well = SqlLiteral(well);
  const std::string latest = First(db, "SELECT MAX(RQ) FROM Figure WHERE ID = " + q_well);
  const std::string newest = First(db, "SELECT MAX(RQ) FROM Figure");
  const std::string week_from = tervolin::serve::AddDays(latest, -7);

  tervolin::serve::FieldReader reader;
  auto files = tervolin::serve::StaticFiles::Load(tervolin::serve::DefaultWebFolder());
  if (!files.ok()) return 1;
  tervolin::serve::Viewer viewer(reader, std::move(*files));
  std::ofstream quiet("/dev/null");
  tervolin::serve::HttpServer server(viewer, quiet);
  auto port = server.Bind("127.0.0.1", 0);
  if (!port.ok()) return 1;
  std::thread serving([&] { server.Listen(); });
  httplib::Client client("127.0.0.1", *port);
  auto get = [&](const std::string& path) {
    auto res = client.Get(path);
    if (!res || res->status != 200) {
      std::fprintf(stderr, "GET %s failed\n", path.c_str());
      std::exit(1);
    }
  };

  const std::string page_path = tervolin::serve::WellPath(well);
  const std::string api_path = "/api" + page_path + "/cards";
  // The classic chart (GTVIEW_DLL), the drawing timed alone below.
  const std::string image_path = tervolin::serve::CardImagePath(well, latest, "png") + "?classic=1";
  const std::string fields =
      "ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, llcl, cl";

  // The wells page: the field's newest card, then every well's newest card
  // and its count of the last day, as one query of SQLite's own best form.
  const double wells_page = MedianMs(runs, [&] { get("/"); });
  const double wells_sql = MedianMs(runs, [&] {
    First(db, "SELECT MAX(RQ) FROM Figure");
    Rows(db,
         "WITH RECURSIVE w(ID) AS (SELECT MIN(ID) FROM Figure UNION ALL SELECT (SELECT MIN(ID) "
         "FROM Figure WHERE ID > w.ID) FROM w WHERE w.ID IS NOT NULL) SELECT f.ID, f.RQ, f.MaxF, "
         "f.MinF, f.chongcheng, f.chongci, f.llcl, f.cl, (SELECT COUNT(*) FROM Figure c WHERE "
         "c.ID = f.ID AND c.RQ > " +
             SqlLiteral(tervolin::serve::AddDays(newest, -1)) +
             ") FROM w JOIN Figure f ON f.ID = w.ID AND f.RQ = (SELECT MAX(RQ) FROM Figure g "
             "WHERE g.ID = w.ID)");
  });
  const double grouped_sql = MedianMs(
      std::max(1, runs / 4), [&] { Rows(db, "SELECT ID, MAX(RQ) FROM Figure GROUP BY ID"); });

  // A well's page for a week (its cards come with it), and the same cards
  // as JSON alone.
  const double well_page = MedianMs(runs, [&] { get(page_path); });
  const double well_api = MedianMs(runs, [&] { get(api_path); });
  int week_rows = 0;
  const double well_sql = MedianMs(runs, [&] {
    First(db, "SELECT MAX(RQ) FROM Figure WHERE ID = " + q_well);
    week_rows = Rows(db, "SELECT " + fields + " FROM Figure WHERE ID = " + q_well +
                             " AND RQ >= " + SqlLiteral(week_from) +
                             " AND RQ <= " + SqlLiteral(latest) + " ORDER BY RQ");
  });

  // One card image: the row with its points, and the drawing alone.
  const double image_page = MedianMs(runs, [&] { get(image_path); });
  const double image_sql = MedianMs(runs, [&] {
    Rows(db, "SELECT * FROM Figure WHERE ID = " + q_well + " AND RQ = " + SqlLiteral(latest));
  });
  tervolin::OwnedFigureList record(ReadDataBaseF(
      CString("SELECT * FROM Figure WHERE ID = " + q_well + " AND RQ = " + SqlLiteral(latest))));
  if (!record) return 1;
  const double drawing = MedianMs(runs, [&] {
    (void)tervolin::serve::DrawCardImage(
        [&](tervolin::ImageDC& dc, CRect rect) { GTVIEW_DLL(&dc, rect, record.get()); }, "png");
  });

  server.Stop();
  serving.join();
  sqlite3_close(db);

  std::printf("field: %s wells, %s cards; well %s, a week of %d cards; median of %d runs\n\n",
              wells.c_str(), cards.c_str(), well.c_str(), week_rows, runs);
  std::printf("%-28s %10s %12s %10s %8s\n", "page", "viewer ms", "direct ms", "draw ms", "ratio");
  auto line = [](const char* what, double page, double sql, double draw) {
    std::printf("%-28s %10.2f %12.2f %10.2f %8.2f\n", what, page, sql, draw, page / (sql + draw));
  };
  line("wells page", wells_page, wells_sql, 0);
  line("well page, a week", well_page, well_sql, 0);
  line("a week's cards (JSON API)", well_api, well_sql, 0);
  line("card image (.png)", image_page, image_sql, drawing);
  std::printf("\n(every card grouped by well, for comparison: %.2f ms)\n", grouped_sql);
  return 0;
}
