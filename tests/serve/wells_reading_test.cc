// The wells page's reading of a real SQLite field: read again after each
// change, a reader that reads only the wells whose cards changed gives
// the same field, row for row, as a reader reading it all for the first
// time.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "serve/field_reader.h"
#include "serve/request_values.h"

namespace tervolin::serve {
namespace {

namespace fs = std::filesystem;

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "?") << "\n" << sql;
}

std::string Optional(const std::optional<double>& v) { return v ? std::to_string(*v) : "-"; }

std::string Describe(const CardFigures& c) {
  std::ostringstream out;
  out << c.time << " " << c.stroke_m << " " << c.rate_spm << " " << c.theoretical_m3d << " "
      << c.production_m3d << " " << c.efficiency << " " << c.max_load_kn << " " << c.min_load_kn
      << " " << c.analysed << " " << Optional(c.fillage) << " " << c.pump_condition << " "
      << Optional(c.confidence) << " " << Optional(c.displacement_m3d) << " "
      << Optional(c.fluid_load_kn) << " " << Optional(c.gross_stroke_m) << " "
      << Optional(c.net_stroke_m) << " " << Optional(c.card_area_kn_m);
  return out.str();
}

// Every field of every well, a line each.
std::vector<std::string> Rows(const FieldSummary& field) {
  std::vector<std::string> rows = {"newest " + field.newest};
  for (const WellSummary& w : field.wells) {
    const WellStatus& s = w.status;
    std::ostringstream out;
    out << w.name << " [" << w.address << "] " << (w.last ? Describe(*w.last) : "no card") << " 24h "
        << w.cards_24h << " status " << s.status << " " << s.status_count << " " << s.window_cards
        << " " << s.status_since << " " << s.last_card_time << " "
        << (s.last_card_age_s ? std::to_string(*s.last_card_age_s) : "-") << " "
        << Optional(s.confidence) << " "
        << (s.usual_interval_s ? std::to_string(*s.usual_interval_s) : "-");
    for (const CardFigures& r : w.recent) out << "\n  " << Describe(r);
    rows.push_back(out.str());
  }
  return rows;
}

class WellsReading : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tervolin-wells-reading-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    previous_ = fs::current_path();
    fs::current_path(dir_);
    std::ofstream("Setting.ini") << "[DbConnection]\r\npDb=Provider=SQLite;Data Source=tervolin.db"
                                    "\r\npDba=Provider=SQLite;Data Source=tervolin.db\r\n";
    ASSERT_EQ(sqlite3_open("tervolin.db", &db_), SQLITE_OK);
    std::ifstream schema(TERVOLIN_SCHEMA_FILE);
    std::stringstream text;
    text << schema.rdbuf();
    Exec(db_, text.str());
  }
  void TearDown() override {
    sqlite3_close(db_);
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  // A card of well at the minute's time; its pump card with a condition
  // when condition is given.
  void Card(const std::string& well, int minutes, const char* condition = nullptr,
            double cl = 20) {
    const std::string time = AddMinutes(minutes);
    Exec(db_, "INSERT INTO Figure (ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, "
              "chongci, llcl, cl, p) VALUES ('" + well + "', '" + time + "', 5000, 2000, 100, 0, "
              "0, 3, 6, 30, " + std::to_string(cl) + ", '')");
    if (condition != nullptr) PumpCard(well, minutes, condition);
  }
  void PumpCard(const std::string& well, int minutes, const char* condition) {
    Exec(db_, "INSERT INTO PumpCard (ID, RQ, GrossStroke, NetStroke, Fillage, FluidLoad, "
              "Displacement, Condition, Confidence, PointCount, p) VALUES ('" + well + "', '" +
              AddMinutes(minutes) + "', 2.5, 2.0, 0.8, 12, 25, '" + condition + "', 0.9, 0, '')");
  }
  static std::string AddMinutes(int minutes) {
    char text[32];
    std::snprintf(text, sizeof text, "2026-12-%02d %02d:%02d:00", 1 + minutes / 1440,
                  minutes / 60 % 24, minutes % 60);
    return text;
  }
  sqlite3* db_ = nullptr;
  fs::path dir_, previous_;
};

TEST_F(WellsReading, ChangedWellsReadAloneGiveTheWholeReading) {
  // 12 wells of 60 cards every 30 minutes, each third card with a pump
  // card, the first well's fluid pound, the others full.
  Exec(db_, "BEGIN");
  for (int w = 1; w <= 12; ++w) {
    for (int k = 0; k < 60; ++k) {
      Card("W-" + std::to_string(100 + w), 30 * k, k % 3 == 0 ? (w == 1 ? "fluid_pound" : "full") : nullptr);
    }
  }
  Exec(db_, "COMMIT");
  struct Change {
    const char* what;
    std::string sql;
  };
  const std::string end = AddMinutes(30 * 59);
  const std::vector<Change> changes = {
      {"nothing", ""},
      {"new cards for two wells",
       "INSERT INTO Figure SELECT ID, datetime(RQ, '+30 minutes'), MaxF, MinF, MaxW, MinW, "
       "PointCount, chongcheng, chongci, llcl, cl, p FROM Figure WHERE ID IN ('W-103', 'W-107') "
       "AND RQ = '" + end + "'; INSERT INTO PumpCard SELECT ID, datetime(RQ, '+30 minutes'), "
       "GrossStroke, NetStroke, Fillage, FluidLoad, Displacement, 'gas_lock', 0.95, PointCount, "
       "p FROM PumpCard WHERE ID = 'W-107' AND RQ = '" + AddMinutes(30 * 57) + "'"},
      {"a new well",
       "INSERT INTO Figure VALUES ('W-200', '" + end + "', 4000, 1000, 100, 0, 0, 2, 5, 20, 10, "
       "''), ('W-200', '" + AddMinutes(30 * 58) + "', 4000, 1000, 100, 0, 0, 2, 5, 20, 10, '')"},
      {"the newest card of a well reanalysed",
       "UPDATE Figure SET llcl = 0, cl = 0 WHERE ID = 'W-105' AND RQ = '" + end + "'"},
      {"an older card reanalysed: its pump card stored",
       "INSERT INTO PumpCard VALUES ('W-110', '" + AddMinutes(30 * 40) + "', 2.5, 1.0, 0.4, 12, "
       "12, 'fluid_pound', 0.8, 0, '')"},
      {"a pump card's call changed in place",
       "UPDATE PumpCard SET Condition = 'gas_interference' WHERE ID = 'W-102' AND RQ = '" +
           AddMinutes(30 * 45) + "'"},
      {"a late card inside a well's window",
       "INSERT INTO Figure VALUES ('W-104', '" + AddMinutes(30 * 50 + 7) + "', 4000, 1000, 100, "
       "0, 0, 2, 5, 20, 10, '')"},
      {"a well's cards gone",
       "DELETE FROM Figure WHERE ID = 'W-111'; DELETE FROM PumpCard WHERE ID = 'W-111'"},
      {"a card of a quiet well in its window's first place",
       "DELETE FROM Figure WHERE ID = 'W-109' AND RQ = '" + AddMinutes(30 * 12) + "'"},
  };
  FieldReader kept;
  StatusSettings small;
  small.window_cards = 5;
  for (const Change& c : changes) {
    if (!c.sql.empty()) Exec(db_, c.sql);
    for (const StatusSettings& settings : {StatusSettings{}, small}) {
      Result<FieldSummary> again = kept.Wells(settings);
      FieldReader fresh;
      Result<FieldSummary> whole = fresh.Wells(settings);
      ASSERT_TRUE(again.ok()) << again.status().message();
      ASSERT_TRUE(whole.ok()) << whole.status().message();
      EXPECT_EQ(Rows(*again), Rows(*whole)) << c.what << ", window " << settings.window_cards;
    }
  }
}

}  // namespace
}  // namespace tervolin::serve
