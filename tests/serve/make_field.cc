// serve_make_field: a working folder for the viewer's tests, made through
// the library as a host makes one: GT.cfg, JingCS rows, Setting.ini, and
// cards analysed and stored by GTCL_DLL.
//   serve_make_field DIR [--postgres] [--days D] [--per-day K]
//                        [--wells N --direct]
// DIR must exist. With --postgres the database is a fresh one on the test
// server TERVOLIN_PG_INFO names (the throwaway cluster goes with it).
// The wells include names that need escaping, a well without parameters
// (its cards stay unanalysed) and a well of GT.cfg without cards.
// For the benchmark, --wells N makes N ordinary wells F-0001.. instead,
// and --direct (SQLite) stores only each well's first card through the
// library and copies it to the other times with one SQL statement, with
// productions varied, so that a big field takes seconds to make.
#include <sqlite3.h>
#include <unistd.h>

#ifdef TERVOLIN_WITH_POSTGRESQL
#include <libpq-fe.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tervolin/tervolin.h"
#include "testing/card_fixtures.h"
#include "testing/pg_info.h"
#include "testing/test_support.h"

namespace {

using tervolin::testing::ToGbk;

struct Well {
  const char* name;  // UTF-8
  int high, low;
  bool parameters;  // a JingCS row
  bool cards;
  float fill;
};

const Well kFixtureWells[] = {
    {"北12-34", 1, 5, true, true, 0.95f},
    {"O'Brien", 1, 6, true, true, 0.6f},
    {"<script>alert(1)</script>", 1, 7, true, true, 0.8f},
    {"W-04", 1, 8, true, true, 0.7f},
    {"A&B \"7\"", 1, 9, true, true, 0.9f},
    {"W-06 no parameters", 1, 10, false, true, 0.9f},
    {"W-07 silent", 1, 11, true, false, 1.0f},
};

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The fixtures' example well in table units (mm, MPa, millionths).
std::string JingRow(const std::string& name) {
  return "INSERT INTO JingCS (JingM, RQ, gjs, Dp, Dn, Lp, Pwh, Tjkwd, Smd, Tyqmd, Yymd, Bo, Rp, "
         "Vw, Rs, U1, Ug, Hd, H, Z, Gcd1, Gcd2, Gcd3, Gzj1, Gzj2, Gzj3, n, sl) VALUES (" +
         Quote(name) +
         ", '2026-01-01', '1', 56, 62, 1000, 0.5, 0, 1000, 0.8, 860, 1.1, 30, 0.5, 20, 50, 10, "
         "300, 1000, 0.9, 1000, 0, 0, 22, 0, 0, 6, 3)";
}

bool ExecSqlite(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
  char* error = nullptr;
  if (ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
    ok = false;
  }
  sqlite3_free(error);
  sqlite3_close(db);
  return ok;
}

#ifdef TERVOLIN_WITH_POSTGRESQL
bool ExecPg(const std::string& conninfo, const std::string& sql) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  bool ok = PQstatus(conn) == CONNECTION_OK;
  if (ok) {
    PGresult* r = PQexec(conn, sql.c_str());
    ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
  }
  if (!ok) std::fprintf(stderr, "postgres: %s\n", PQerrorMessage(conn));
  PQfinish(conn);
  return ok;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [--postgres] [--days D] [--per-day K]\n", argv[0]);
    return 2;
  }
  bool postgres = false, direct = false;
  int days = 3, per_day = 24, many = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--postgres") {
      postgres = true;
    } else if (arg == "--days" && i + 1 < argc) {
      days = std::atoi(argv[++i]);
    } else if (arg == "--per-day" && i + 1 < argc) {
      per_day = std::atoi(argv[++i]);
    } else if (arg == "--wells" && i + 1 < argc) {
      many = std::atoi(argv[++i]);
    } else if (arg == "--direct") {
      direct = true;
    } else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  if (days < 1 || per_day < 1 || per_day > 1440 || many < 0 || many > 60000 ||
      (direct && postgres)) {
    std::fprintf(stderr, "bad arguments\n");
    return 2;
  }
  std::vector<Well> kWells(std::begin(kFixtureWells), std::end(kFixtureWells));
  std::vector<std::string> names;
  if (many > 0) {
    kWells.clear();
    names.reserve(static_cast<size_t>(many));
    for (int i = 1; i <= many; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F-%04d", i);
      names.push_back(name);
    }
    for (int i = 0; i < many; ++i) {
      kWells.push_back({names[static_cast<size_t>(i)].c_str(), 1 + i / 250, i % 250, true, true,
                        0.5f + 0.5f * static_cast<float>(i % 11) / 10});
    }
  }
  if (chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }

  std::string rows;
  for (const Well& w : kWells) {
    if (w.parameters) rows += JingRow(w.name) + ";\n";
  }
  std::string connection;
  if (postgres) {
#ifdef TERVOLIN_WITH_POSTGRESQL
    std::string error;
    const std::optional<tervolin::testing::PgInfo> info = tervolin::testing::ReadPgInfo(&error);
    if (!info) {
      std::fprintf(stderr, "no test server: %s\n",
                   error.empty() ? "TERVOLIN_PG_INFO" : error.c_str());
      return 1;
    }
    const std::string name =
        "serve_" + std::to_string(getpid()) + "_" + std::to_string(time(nullptr));
    const std::string server = "host=" + info->host + " port=" + info->port + " user=" + info->user;
    if (!ExecPg(server + " dbname=postgres",
                "CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8'") ||
        !ExecPg(server + " dbname=" + name,
                tervolin::testing::SchemaText("postgresql.sql") + rows)) {
      return 1;
    }
    connection = "Provider=PostgreSQL;Data Source=" + info->host + ";Port=" + info->port +
                 ";Initial Catalog=" + name + ";User ID=" + info->user;
#else
    std::fprintf(stderr, "built without PostgreSQL\n");
    return 1;
#endif
  } else {
    std::filesystem::remove("tervolin.db");
    if (!ExecSqlite("tervolin.db", tervolin::testing::SchemaText("sqlite.sql") + rows)) return 1;
    connection = "Provider=SQLite;Data Source=tervolin.db";
  }
  tervolin::testing::WriteFileBytes(
      "Setting.ini", "[DbConnection]\r\npDb=" + connection + "\r\npDba=" + connection + "\r\n");
  std::string cfg = std::to_string(kWells.size()) + "\n";
  for (const Well& w : kWells) {
    cfg += ToGbk(std::string(w.name) + ";" + std::to_string(w.high) + ";T;" +
                 std::to_string(w.low) + ";使能\n");
  }
  tervolin::testing::WriteFileBytes("GT.cfg", cfg);

  SetMessageBoxHandler([](const CString&) {});  // a well without parameters says so per card
  ReadGTP();
  int stored = 0;
  const int step = 24 * 60 / per_day;
  for (const Well& w : kWells) {
    if (!w.cards) continue;
    for (int k = 0; k < (direct ? 1 : days * per_day); ++k) {
      const int minutes = k * step;
      GTDLY packet{};
      packet.Addr = static_cast<uint16_t>(w.high << 8 | w.low);
      packet.Year = 26;
      packet.Month = 12;
      packet.Day = static_cast<uint8_t>(1 + minutes / (24 * 60));
      packet.Hour = static_cast<uint8_t>(minutes / 60 % 24);
      packet.Minute = static_cast<uint8_t>(minutes % 60);
      packet.Stroke100 = 300;
      packet.Rate100 = 600;
      // The fill wanders a little from card to card, as a real pump's does.
      const float fill = std::min(1.0f, w.fill + 0.04f * static_cast<float>((k * 7) % 5 - 2) / 2);
      Figure card = tervolin::testing::MakeCard(200, fill);
      const GTResult result = GTCL_DLL(&packet, &card);
      if (result.Card != nullptr) ++stored;
      FreeFigureList(result.Card);
    }
  }
  if (direct) {
    // Slot 0 holds the stored card; slots 1.. are its copies.
    const std::string copy =
        "WITH RECURSIVE slot(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM slot WHERE k < " +
        std::to_string(days * per_day - 1) +
        ") INSERT INTO Figure (ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, "
        "llcl, cl, p) SELECT ID, strftime('%Y-%m-%d %H:%M:%S', RQ, '+' || (k * " +
        std::to_string(step) +
        ") || ' minutes'), MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, llcl, "
        "round(cl * (0.9 + 0.05 * ((k * 7) % 5)), 2), p FROM Figure, slot";
    if (!ExecSqlite("tervolin.db", "BEGIN; " + copy + "; COMMIT; ANALYZE")) return 1;
    stored *= days * per_day;
  }
  std::printf("%s\n%d cards\n", connection.c_str(), stored);
  return 0;
}
