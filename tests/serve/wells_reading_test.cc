// The wells page's reading of a real field (SQLite and PostgreSQL): read
// again after each change, a reader that reads only the wells whose cards
// changed gives the same field, row for row, as a reader reading it all
// for the first time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "serve/field_reader.h"
#include "serve/request_values.h"
#include "tervolin/database.h"

namespace tervolin::serve {
namespace {

namespace fs = std::filesystem;

// An absent value prints as "-", so a reading that has lost a figure differs from one that holds
// 0. A present value prints with the six decimals of std::to_string, and a difference smaller than
// that goes unseen.
std::string Optional(const std::optional<double>& v) { return v ? std::to_string(*v) : "-"; }

// The figures are joined in a fixed order, so two cards are equal when their texts are. The stream
// keeps its default precision: floating-point figures put straight into it are compared to six
// significant digits.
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
  // The field's newest time gets a row of its own, so two readings with equal wells but another
  // newest time still differ.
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
    // The recent cards go into their well's own row, after line breaks, so a failed comparison
    // shows them beside the well they belong to. Their number and order count as well.
    for (const CardFigures& r : w.recent) out << "\n  " << Describe(r);
    rows.push_back(out.str());
  }
  return rows;
}

// The field's database: a SQLite file in a folder of the test's own, or
// a fresh database on the throwaway PostgreSQL server TERVOLIN_PG_INFO
// names (skipped without).
class WellsReading : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder. A
    // folder left by an earlier process with the same id is removed next.
    dir_ = fs::temp_directory_path() /
           ("tervolin-wells-reading-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Remembered before the folder changes, since TearDown has to step out of dir_ before it can
    // remove it. Paths without a folder, such as tervolin.db and Setting.ini, land in dir_ from
    // here on.
    previous_ = fs::current_path();
    fs::current_path(dir_);
    std::string connection = "Provider=SQLite;Data Source=tervolin.db";
    std::string schema_file = TERVOLIN_SCHEMA_DIR "/sqlite.sql";
    if (GetParam()) {
      const char* info_file = std::getenv("TERVOLIN_PG_INFO");
      // GoogleTest runs TearDown after a skip here too, with db_ and admin_ still null, so
      // TearDown has to cope with both.
      if (info_file == nullptr) GTEST_SKIP() << "no PostgreSQL test server (TERVOLIN_PG_INFO)";
      std::map<std::string, std::string> info;
      std::ifstream in(info_file);
      for (std::string line; std::getline(in, line);) {
        // The line is split at its first "=", so a value may hold more of them: "user=a=b" gives
        // "a=b" for user. A line without one is passed over.
        const size_t eq = line.find('=');
        if (eq != std::string::npos) info[line.substr(0, eq)] = line.substr(eq + 1);
      }
      // The text stops right after "Initial Catalog=", so one prefix serves both the server's own
      // postgres database and the test's catalog.
      const std::string server = "Provider=PostgreSQL;Data Source=" + info["host"] +
                                 ";Port=" + info["port"] + ";User ID=" + info["user"] +
                                 ";Initial Catalog=";
      // PostgreSQL folds unquoted names to lower case. The name is written in lower case so that
      // the unquoted CREATE DATABASE and the connection text mean the same database.
      catalog_ = "wells_reading_" + std::to_string(::getpid());
      Result<std::unique_ptr<Database>> admin = Database::Open(server + "postgres");
      ASSERT_TRUE(admin.ok()) << admin.status().message();
      ASSERT_TRUE((*admin)->Execute("DROP DATABASE IF EXISTS " + catalog_).ok());
      ASSERT_TRUE((*admin)->Execute("CREATE DATABASE " + catalog_).ok());
      // Kept open because a PostgreSQL database cannot be dropped over a connection to itself. It
      // is set after the CREATE has succeeded, so TearDown drops nothing that this test did not
      // make.
      admin_ = std::move(*admin);
      connection = server + catalog_;
      schema_file = TERVOLIN_SCHEMA_DIR "/postgresql.sql";
    } else {
      std::ofstream("tervolin.db");  // the library opens an existing file only
    }
    std::ofstream("Setting.ini") << "[DbConnection]\r\npDb=" << connection << "\r\npDba="
                                 << connection << "\r\n";
    Result<std::unique_ptr<Database>> db = Database::Open(connection);
    ASSERT_TRUE(db.ok()) << db.status().message();
    db_ = std::move(*db);
    // The schema's statements one by one, without their comments.
    std::ifstream schema(schema_file);
    std::string text;
    for (std::string line; std::getline(schema, line);) {
      const size_t dash = line.find("--");
      // Comments go before the text is split, or a semicolon inside one would cut a statement in
      // two. The line break is put back so that the words of neighbouring lines do not run
      // together.
      text += (dash == std::string::npos ? line : line.substr(0, dash)) + "\n";
    }
    for (size_t from = 0; from < text.size();) {
      // A last statement without a semicolon runs to the end of the text: find gives npos, min
      // takes the size, and from then passes the end. Since the split is at each semicolon, no
      // statement may hold one within itself.
      const size_t end = std::min(text.find(';', from), text.size());
      const std::string statement = text.substr(from, end - from);
      if (statement.find_first_not_of(" \r\n\t") != std::string::npos) Exec(statement);
      from = end + 1;
    }
  }
  void TearDown() override {
    // The test's connection closes first, because PostgreSQL refuses to drop a database that still
    // has sessions.
    db_.reset();
    if (admin_) (void)admin_->Execute("DROP DATABASE IF EXISTS " + catalog_);
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  // An ASSERT in a helper leaves the helper and not the test, so the test goes on after a failed
  // statement until it checks HasFailure itself.
  void Exec(const std::string& sql, const std::vector<std::string>& params = {}) {
    const Status done = db_->Execute(sql, params);
    ASSERT_TRUE(done.ok()) << done.message() << "\n" << sql;
  }
  // A card of well at the minute's time, with its production; its pump
  // card with a condition when condition is given.
  void Card(const std::string& well, int minutes, const char* condition = nullptr,
            const std::string& production = "20") {
    Exec("INSERT INTO Figure (ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, "
         "llcl, cl, p) VALUES (?, ?, 5000, 2000, 100, 0, 0, 3, 6, 30, ?, '')",
         {well, AddMinutes(minutes), production});
    if (condition != nullptr) PumpCard(well, minutes, condition);
  }
  void PumpCard(const std::string& well, int minutes, const char* condition,
                const std::string& confidence = "0.9") {
    Exec("INSERT INTO PumpCard (ID, RQ, GrossStroke, NetStroke, Fillage, FluidLoad, "
         "Displacement, Condition, Confidence, PointCount, p) VALUES (?, ?, 2.5, 2.0, 0.8, 12, "
         "25, ?, ?, 0, '')",
         {well, AddMinutes(minutes), condition, confidence});
  }
  // Counts from 2026-12-01 00:00. Minute 1770 gives day 1 + 1, hour 29 % 24 = 5 and minute 30:
  // "2026-12-02 05:30:00". The padding makes text order the same as time order; the day is not
  // carried into a next month.
  static std::string AddMinutes(int minutes) {
    char text[32];
    std::snprintf(text, sizeof text, "2026-12-%02d %02d:%02d:00", 1 + minutes / 1440,
                  minutes / 60 % 24, minutes % 60);
    return text;
  }
  std::unique_ptr<Database> db_, admin_;
  std::string catalog_;
  fs::path dir_, previous_;
};

TEST_P(WellsReading, ChangedWellsReadAloneGiveTheWholeReading) {
  // 12 wells of 60 cards every 30 minutes, each third card with a pump
  // card, the first well's fluid pound, the others full.
  Exec("BEGIN");
  // This makes 720 cards and 240 pump cards, all inserted in one transaction so that the rows do
  // not cost a commit apiece.
  for (int w = 1; w <= 12; ++w) {
    for (int k = 0; k < 60; ++k) {
      Card("W-" + std::to_string(100 + w), 30 * k,
           k % 3 == 0 ? (w == 1 ? "fluid_pound" : "full") : nullptr);
    }
  }
  Exec("COMMIT");
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  // The minute of the 60th card, 1770. The changes place their cards relative to it.
  const int end = 30 * 59;
  const std::vector<Change> changes = {
      {"nothing", [] {}},
      {"new cards for two wells",
       [&] {
         Card("W-103", end + 30);
         Card("W-107", end + 30, "gas_lock");
       }},
      {"a new well",
       [&] {
         // The newer card goes in before the older one, so the order of insertion is not the order
         // of time. The field's newest time stays at end + 30, where the change before this one
         // put it.
         Card("W-200", end);
         Card("W-200", end - 30);
       }},
      {"the newest card of a well reanalysed",
       [&] {
         // The row keeps its key and its time, so neither the number of cards nor the newest time
         // tells of this change.
         Exec("UPDATE Figure SET llcl = 0, cl = 0 WHERE ID = 'W-105' AND RQ = ?",
              {AddMinutes(end)});
       }},
      {"an older card reanalysed: its pump card stored",
       [&] { PumpCard("W-110", 30 * 40, "fluid_pound", "0.8"); }},
      {"a pump card's call changed in place",
       [&] {
         // 45 is a multiple of 3, so this card has a pump card to update. No row is added and no
         // time moves.
         Exec("UPDATE PumpCard SET Condition = 'gas_interference' WHERE ID = 'W-102' AND RQ = ?",
              {AddMinutes(30 * 45)});
       }},
      {"a late card inside a well's window", [&] { Card("W-104", 30 * 50 + 7, nullptr, "11"); }},
      {"a well's cards gone",
       [&] {
         Exec("DELETE FROM Figure WHERE ID = 'W-111'");
         Exec("DELETE FROM PumpCard WHERE ID = 'W-111'");
       }},
      {"a card of a quiet well in its window's first place",
       [&] { Exec("DELETE FROM Figure WHERE ID = 'W-109' AND RQ = ?", {AddMinutes(30 * 12)}); }},
  };
  // One reader lives through the whole list while a fresh one is made for each comparison. The
  // changes add up in the database, so moving an entry alters what the later ones start from.
  FieldReader kept;
  StatusSettings small;
  small.window_cards = 5;
  for (const Change& c : changes) {
    c.make();
    ASSERT_FALSE(HasFailure()) << c.what;
    // The kept reader is asked with both windows in turn, so what it holds from a read with one
    // window must not spoil the next read with the other.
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

INSTANTIATE_TEST_SUITE_P(Backends, WellsReading, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "PostgreSQL" : "SQLite";
                         });

}  // namespace
}  // namespace tervolin::serve
