// tervolin import end to end: a controller-like export of simulated cards
// in inches and pounds-force stored in the tables ingest fills, with the
// refusals a unit mistake or an unknown well gets, a counter-clockwise
// card turned, and a second import that stores nothing twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app_test_env.h"
#include "tervolin/pump_card.h"

namespace tervolin::testing {
namespace {

// The wells' rod string (WellsCsv: 22 mm to 1000 m, 56 mm plunger), 3 m
// at 6 per minute.
SimulatedCard Simulated(PumpCondition condition) {
  SimulationInput w;
  w.rods = {{1000, 0.022}};
  w.pump_depth_m = 1000, w.plunger_diameter_m = 0.056, w.fluid_density_kg_m3 = 900;
  w.strokes_per_minute = 6, w.stroke_m = 3, w.intake_pressure_pa = 1e6;
  w.points = 150;
  w.pump = TypicalPumpModel(condition).value();
  return SimulateSurfaceCard(w).value();
}

std::string Row(const std::string& well, const std::string& time, const SimulatedCard& c,
                bool backwards) {
  std::vector<double> p = c.position_m, l = c.load_n;
  if (backwards) std::reverse(p.begin(), p.end()), std::reverse(l.begin(), l.end());
  std::string ps, ls;
  char v[32];
  for (size_t k = 0; k < p.size(); ++k) {
    std::snprintf(v, sizeof v, "%s%.1f", k ? "," : "", p[k] / 0.0254);
    ps += v;
    std::snprintf(v, sizeof v, "%s%.0f", k ? "," : "", l[k] / 4.4482216152605);
    ls += v;
  }
  return well + "|" + time + "|Current|6|118|" + ps + "|" + ls + "\n";
}

// A card under a well and time that hold another card is a conflict,
// never "already stored": told with both cards, counted, and settled as
// --on-conflict says; fail changes nothing of the field (its wells
// included), replace rewrites the card whole with its pump card.
TEST(ImportCommand, ADifferentCardUnderAStoredWellAndTime) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  const std::string head =
      "Well Name|Card Time|Card Type|SPM|Stroke Length|Surface Positions|Surface Loads\n";
  const std::string at = "2026-12-01T08:00:00.0000000Z";
  field.Write("first.csv", head + Row("W1", at, Simulated(PumpCondition::kFluidPound), false));
  field.Write("other.csv", head + Row("W1", at, Simulated(PumpCondition::kFull), false) +
                               Row("W7", at, Simulated(PumpCondition::kFull), false));
  const std::vector<std::string> units = {"--position-unit", "in", "--load-unit", "lbf", "-q"};
  auto import = [&](const char* file, std::vector<std::string> more) {
    std::vector<std::string> args = {"import", file};
    args.insert(args.end(), units.begin(), units.end());
    args.insert(args.end(), more.begin(), more.end());
    return field.Run(args);
  };
  auto condition = [&] {
    return field.Count("SELECT count(*) FROM PumpCard WHERE ID = 'W1' AND Condition = 'full'");
  };
  ASSERT_EQ(import("first.csv", {}).code, 0);
  ASSERT_EQ(condition(), 0);
  const std::string gt_before = FileBytes(field.dir() / "GT.cfg");
  const long rows_before = field.Count("SELECT count(*) FROM Figure");

  const struct {
    std::vector<std::string> policy;
    int code;
    const char* counts;  // the summary line, or the error
    long full_after;     // W1's card is the full one
    long rows_after;
  } cases[] = {
      {{"--on-conflict", "fail"}, 1, "1 cards conflict with other cards", 0, rows_before},
      {{}, 1, "2 cards: analysed 1, stored 1, already stored 0, refused 0, failed 0; 1 conflicts",
       0, rows_before + 1},
      {{"--on-conflict", "keep"}, 0, "2 cards: analysed 1, stored 0, already stored 1, refused 0, "
       "failed 0; 1 conflicts", 0, rows_before + 1},
      {{"--on-conflict", "replace"}, 0, "2 cards: analysed 2, stored 1, already stored 1, refused "
       "0, failed 0; 1 replaced", 1, rows_before + 1},
      {{"--on-conflict", "replace"}, 0, "2 cards: analysed 2, stored 0, already stored 2", 1,
       rows_before + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.policy.empty() ? "default" : c.policy[1]);
    CommandRun run = import("other.csv", c.policy);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_TRUE(Has(run.out + run.err, c.counts)) << run.out << run.err;
    if (c.full_after == 0) {
      EXPECT_TRUE(Has(run.err, "W1 2026-12-01 08:00:00 (other.csv line 2): stored stroke 3.00 m, "
                               "loads "))
          << run.err;
    }
    EXPECT_EQ(condition(), c.full_after);
    // W7, a well the field did not know, is added only by a run that stores.
    EXPECT_EQ(field.Count("SELECT count(*) FROM JingCS WHERE JingM = 'W7'"),
              c.rows_after > rows_before ? 1 : 0);
    EXPECT_EQ(field.Count("SELECT count(*) FROM Figure"), c.rows_after);
    for (const char* table : {"dly", "GTCureData", "PumpCard"}) {
      EXPECT_EQ(field.Count(std::string("SELECT count(*) FROM ") + table), c.rows_after) << table;
    }
  }
  EXPECT_EQ(FileBytes(field.dir() / "GT.cfg"), gt_before);
}

// The real exports of ../shared/realcards (or $TERVOLIN_REALCARDS), each
// shape of them, from file to stored, analysed cards with a condition, in
// two tries at most as a new user makes them: the first (no options) says
// everything the file lacks at once, the second stores it. Their wells
// are known to no table: each is assumed and marked, GT.cfg unchanged, and
// no legacy text reaches the output. Skipped when the folder is absent.
TEST(ImportCommand, TheRealExportsInTwoTries) {
  namespace fs = std::filesystem;
  fs::path dir = TERVOLIN_REALCARDS_DIR;
  if (const char* env = std::getenv("TERVOLIN_REALCARDS"); env != nullptr && *env) dir = env;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) GTEST_SKIP() << "no field cards at " << dir;
  const struct {
    const char* name;
    std::vector<std::string> files;
    const char* first_says;  // the first try, without options
    std::vector<std::string> options;
    long cards;  // analysed, with a pump card and condition
    long wells;  // assumed
  } cases[] = {
      {"rows, inches and pounds-force (la0024)",
       {"la0024/ExportedDynaCards_2020-9-28.csv", "la0024/ExportedDynaCards_2020-10-2.csv"},
       "give --position-unit", {"--position-unit", "in", "--load-unit", "lbf"}, 76, 1},
      {"points, mm and kgf in the header (wells107)", {"wells107/cards_long.csv"},
       "no stroke rate: give --spm N", {"--spm", "6"}, 156, 15},
      {"a card across two lines (contest2012)", {"contest2012/1.txt"},
       "no well name: give --well or a well column; no time: give --time or a time column; no "
       "stroke rate",
       {"--position-unit", "m", "--load-unit", "kN", "--well", "C1", "--time", "2012-06-01",
        "--spm", "7.6"},
       1, 1},
      {"no header, loads first, blanks (homework)", {"homework/DK3.txt"},
       "the file has no header line: give --columns",
       {"--columns", "load,position", "--position-unit", "m", "--load-unit", "kN", "--well",
        "DK3", "--time", "2020-01-01", "--spm", "6"},
       1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestField field;
    ASSERT_FALSE(HasFailure());
    const std::string gt_before = FileBytes(field.dir() / "GT.cfg");
    std::vector<std::string> args = {"import"};
    for (const std::string& f : c.files) args.push_back((dir / f).string());
    CommandRun first = field.Run(args);
    EXPECT_EQ(first.code, 1);
    EXPECT_TRUE(Has(first.err, c.first_says)) << first.err;
    EXPECT_EQ(field.Count("SELECT count(*) FROM Figure"), 0);
    EXPECT_EQ(field.Count("SELECT count(*) FROM JingCS"), 0);  // nothing changed
    args.insert(args.end(), c.options.begin(), c.options.end());
    CommandRun second = field.Run(args);
    EXPECT_TRUE(Has(second.out, "analysed " + std::to_string(c.cards))) << second.out << second.err;
    EXPECT_EQ(field.Count("SELECT count(*) FROM Figure WHERE llcl > 0.001 OR ID IN "
                          "(SELECT ID FROM PumpCard)"),
              c.cards);
    EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard WHERE Condition IS NOT NULL"), c.cards);
    EXPECT_EQ(field.Count("SELECT count(*) FROM TervolinWell WHERE Assumed LIKE '%Lp%'"), c.wells);
    EXPECT_EQ(FileBytes(field.dir() / "GT.cfg"), gt_before);
    // Only the command's words: no CJK text from the library's notices.
    for (const std::string* text : {&first.out, &first.err, &second.out, &second.err}) {
      EXPECT_EQ(std::find_if(text->begin(), text->end(),
                             [](char b) {
                               const unsigned char u = static_cast<unsigned char>(b);
                               return u >= 0xE3 && u <= 0xE9;
                             }),
                text->end())
          << *text;
    }
  }
}

// More wells than the library's address table: wells that come by import
// have no device address and no GT.cfg line, and every surface of the
// command lists them all.
TEST(ImportCommand, MoreWellsThanTheAddressTable) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  constexpr int kWells = 1100;
  std::string wells = "well,Lp,Dp\n", cards = "well,time,spm,position_m,load_kN\n";
  const SimulatedCard card = Simulated(PumpCondition::kFull);
  for (int i = 0; i < kWells; ++i) {
    const std::string name = "F-" + std::to_string(10000 + i);
    wells += name + ",1000,56\n";
    for (size_t k = 0; k < card.position_m.size(); k += 5) {
      char row[96];
      std::snprintf(row, sizeof row, "%s,2026-12-01 08:00,6,%.4f,%.3f\n", name.c_str(),
                    card.position_m[k], card.load_n[k] / 1000);
      cards += row;
    }
  }
  field.Write("wells.csv", wells);
  field.Write("cards.csv", cards);
  const std::string gt_before = FileBytes(field.dir() / "GT.cfg");
  CommandRun imported = field.Run({"wells", "import", "wells.csv"});
  ASSERT_EQ(imported.code, 0) << imported.err;
  EXPECT_TRUE(Has(imported.out, "imported 1100 wells into JingCS (0 with a device address"))
      << imported.out;
  CommandRun stored = field.Run({"import", "-q", "cards.csv"});
  EXPECT_EQ(stored.code, 0) << stored.err;
  EXPECT_TRUE(Has(stored.out, "1100 cards: analysed 1100, stored 1100")) << stored.out;
  EXPECT_EQ(FileBytes(field.dir() / "GT.cfg"), gt_before);
  CommandRun list = field.Run({"wells", "list"});
  EXPECT_TRUE(Has(list.out, "1100 wells, 0 of them in GT.cfg")) << list.out.substr(0, 400);
  CommandRun exported = field.Run({"export", "--format", "csv"});
  EXPECT_EQ(std::count(exported.out.begin(), exported.out.end(), '\n'), kWells + 1);
  EXPECT_EQ(field.Count("SELECT count(DISTINCT ID) FROM PumpCard"), kWells);
  CommandRun one = field.Run({"well", "F-11099"});
  EXPECT_TRUE(Has(one.out, "F-11099\ncondition: ")) << one.out << one.err;
}

TEST(ImportCommand, AnExportInInchesAndPoundsForce) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1", "W2"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  const SimulatedCard pound = Simulated(PumpCondition::kFluidPound);
  const SimulatedCard full = Simulated(PumpCondition::kFull);
  field.Write("export.csv",
              "Well Name|Card Time|Card Type|SPM|Stroke Length|Surface Positions|Surface Loads\n" +
                  Row("W1", "2026-12-01T08:00:00.0000000Z", pound, false) +
                  Row("W1", "2026-12-01T09:00:00.0000000Z", pound, true) +
                  Row("W2", "2026-12-01T08:00:00.0000000Z", full, false) +
                  Row("W9", "2026-12-01T08:00:00.0000000Z", full, false));
  auto rows = [&](const char* table) {
    return field.Count(std::string("SELECT count(*) FROM ") + table);
  };

  // No unit known: nothing happens, and the message names the options.
  CommandRun bare = field.Run({"import", "export.csv"});
  EXPECT_EQ(bare.code, 1);
  EXPECT_TRUE(Has(bare.err, "the positions' unit is not known: give --position-unit")) << bare.err;
  EXPECT_TRUE(Has(bare.err, "give --load-unit kN|N|lbf|klbf|kgf")) << bare.err;
  // The wrong unit: every card refused with the likely one.
  CommandRun wrong = field.Run({"import", "-q", "export.csv", "--position-unit", "m",
                                "--load-unit", "kN"});
  EXPECT_EQ(wrong.code, 1);
  // Told once, with the count and the first cards.
  EXPECT_TRUE(Has(wrong.err, "stroke 118.1 m: are the positions in inches? --position-unit in; "
                             "not stored: 4 cards (export.csv line 2, export.csv line 3, "
                             "export.csv line 4, ... (--verbose lists every card))"))
      << wrong.err;
  EXPECT_EQ(rows("Figure"), 0);
  // Given to ingest, the export is named for what it is.
  CommandRun ingested = field.Run({"ingest", "-q", "export.csv"});
  EXPECT_TRUE(Has(ingested.err, "export.csv: no line of it is a terminal capture record, so it "
                                "is not a capture file; a controller's card export goes in with "
                                "`tervolin import export.csv`"))
      << ingested.err;
  EXPECT_EQ(rows("Figure"), 0);

  const std::vector<std::string> right = {"import", "export.csv", "--position-unit", "in",
                                          "--load-unit", "lbf"};
  auto gt = [&] { return FileBytes(field.dir() / "GT.cfg"); };
  const std::string gt_before = gt();
  CommandRun first = field.Run(right);
  // W9 is not a well of the field: it is assumed from what the export
  // tells, marked so, and needs no device address.
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_TRUE(Has(first.out,
                  "4 cards: analysed 4, stored 4, already stored 0, refused 0, failed 0; 1 "
                  "wells assumed; 1 counter-clockwise cards reversed"))
      << first.out;
  EXPECT_TRUE(Has(first.err, "1 wells the field did not know (W9) added without a device "
                             "address and analysed as assumed"))
      << first.err;
  EXPECT_TRUE(Has(first.out, "full*")) << first.out;  // W9's line is marked
  EXPECT_EQ(gt(), gt_before);
  for (const char* table : {"dly", "Figure", "GTCureData", "PumpCard"}) {
    EXPECT_EQ(rows(table), 4) << table;
  }
  // The pump depth the loads suggest lies near the string the card was
  // made with (1000 m of 22 mm rods).
  const long long depth = field.Count("SELECT CAST(Lp AS INTEGER) FROM JingCS WHERE JingM = 'W9'");
  EXPECT_GT(depth, 700);
  EXPECT_LT(depth, 1300);
  // The card written backwards is the same card, turned.
  EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard a JOIN PumpCard b ON a.ID = b.ID AND "
                        "a.RQ < b.RQ WHERE a.Condition = b.Condition AND abs(a.Fillage - "
                        "b.Fillage) < 0.02"),
            1);
  CommandRun json = field.Run({"export", "--well", "W9", "--format", "json"});
  ASSERT_EQ(json.code, 0) << json.err;
  const nlohmann::json assumed = nlohmann::json::parse(json.out)["cards"][0]["well_assumed"];
  EXPECT_NE(std::find(assumed.begin(), assumed.end(), "Lp"), assumed.end()) << assumed;
  EXPECT_NE(std::find(assumed.begin(), assumed.end(), "Dp"), assumed.end()) << assumed;

  CommandRun again = field.Run({"import", "-q", "export.csv", "--position-unit", "in",
                                "--load-unit", "lbf"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_TRUE(Has(again.out, "4 cards: analysed 4, stored 0, already stored 4, refused 0"))
      << again.out;
  for (const char* table : {"dly", "Figure", "GTCureData"}) EXPECT_EQ(rows(table), 4) << table;

  // Its own parameters arrive: reanalyze takes its card again, whose pump
  // card then reads as W2's card of the same shape on the same string does
  // (the fluid load differs: the fluids and the submergence are still the
  // defaults).
  CommandRun given = field.Run({"wells", "add", "W9", "--pump-depth", "1000", "--plunger", "56",
                                "--rods", "1000:22", "--spm", "6", "--stroke", "3"});
  ASSERT_EQ(given.code, 0) << given.err;
  CommandRun reanalysed = field.Run({"reanalyze"});
  EXPECT_EQ(reanalysed.code, 0) << reanalysed.err;
  EXPECT_TRUE(Has(reanalysed.out, "1 cards of 1 wells whose parameters changed")) << reanalysed.out;
  EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard a JOIN PumpCard b ON a.RQ = b.RQ WHERE "
                        "a.ID = 'W9' AND b.ID = 'W2' AND a.Condition = b.Condition AND "
                        "abs(a.Fillage - b.Fillage) < 0.01 AND abs(a.Displacement - b.Displacement) < "
                        "0.01 * b.Displacement"),
            1)
      << field.Run({"export", "--format", "csv"}).out;
  EXPECT_EQ(field.Run({"reanalyze"}).out.find("wells whose parameters changed"), std::string::npos);
  CommandRun list = field.Run({"wells", "list"});
  EXPECT_TRUE(Has(list.out, "W9")) << list.out;

  // The stored card is the exported one within the export's resolution
  // (a tenth of an inch, a pound-force) and the table's (a millimetre).
  CommandRun exported =
      field.Run({"export", "--well", "W2", "--format", "json", "--points"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  const nlohmann::json points = nlohmann::json::parse(exported.out)["cards"][0]["points"];
  ASSERT_EQ(points.size(), full.position_m.size());
  const double low = *std::min_element(full.position_m.begin(), full.position_m.end());
  for (size_t k = 0; k < points.size(); ++k) {
    EXPECT_NEAR(points[k]["position_m"].get<double>(), full.position_m[k] - low, 0.0013 + 0.001)
        << k;
    EXPECT_NEAR(points[k]["load_kN"].get<double>(), full.load_n[k] / 1000, 0.003 + 0.005) << k;
  }

  // pump-card reads a card written backwards in its physical order and
  // says so.
  std::string forward = "position_m,load_kN\n", backward = forward;
  const size_t n = pound.position_m.size();
  for (size_t k = 0; k < n; ++k) {
    forward += std::to_string(pound.position_m[k]) + "," +
               std::to_string(pound.load_n[k] / 1000) + "\n";
    backward += std::to_string(pound.position_m[n - 1 - k]) + "," +
                std::to_string(pound.load_n[n - 1 - k] / 1000) + "\n";
  }
  field.Write("forward.csv", forward);
  field.Write("backward.csv", backward);
  CommandRun ahead = field.Run({"pump-card", "forward.csv", "--well", "W1", "--format", "json"});
  CommandRun back = field.Run({"pump-card", "backward.csv", "--well", "W1", "--format", "json"});
  ASSERT_EQ(ahead.code, 0) << ahead.err;
  ASSERT_EQ(back.code, 0) << back.err;
  const nlohmann::json a = nlohmann::json::parse(ahead.out), b = nlohmann::json::parse(back.out);
  EXPECT_FALSE(a["reversed"].get<bool>());
  EXPECT_TRUE(b["reversed"].get<bool>());
  EXPECT_EQ(a["condition"], b["condition"]);
  EXPECT_NEAR(a["fillage"].get<double>(), b["fillage"].get<double>(), 0.02);
  CommandRun text = field.Run({"pump-card", "backward.csv", "--well", "W1"});
  EXPECT_TRUE(Has(text.out, "counter-clockwise")) << text.out;
}

// One analysis path: the pump card stored with each card, by ingest of a
// simulated capture and by import of an export, is what `pump-card
// --well --time` computes for that card and well (condition exactly;
// confidence and fillage to the four decimals both print).
TEST(OneAnalysisPath, TheStoredPumpCardIsTheCommandsAnswer) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1", "W2", "W3"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  ASSERT_EQ(field.Run({"simulate", "--wells", "2", "--days", "1", "--cards-per-day", "4", "--seed",
                       "3", "-o", "day.cap"})
                .code,
            0);
  ASSERT_EQ(field.Run({"ingest", "-q", "day.cap"}).code, 0);
  std::string export_csv =
      "Well Name|Card Time|Card Type|SPM|Stroke Length|Surface Positions|Surface Loads\n";
  const PumpCondition week[] = {PumpCondition::kFull, PumpCondition::kFluidPound,
                                PumpCondition::kGasInterference, PumpCondition::kRodPart};
  for (size_t d = 0; d < 4; ++d) {
    export_csv += Row("W3", "2026-12-0" + std::to_string(d + 2) + "T08:00:00.0000000Z",
                      Simulated(week[d]), false);
  }
  field.Write("export.csv", export_csv);
  ASSERT_EQ(field.Run({"import", "-q", "export.csv", "--position-unit", "in", "--load-unit", "lbf"})
                .code,
            0);
  CommandRun exported = field.Run({"export", "--format", "json"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  const nlohmann::json cards = nlohmann::json::parse(exported.out)["cards"];
  ASSERT_EQ(cards.size(), 2u * 4 + 4);
  for (const nlohmann::json& c : cards) {
    const std::string well = c["well"], time = c["time"];
    CommandRun now = field.Run({"pump-card", "--well", well, "--time", time, "--format", "json"});
    ASSERT_EQ(now.code, 0) << well << " " << time << ": " << now.err;
    const nlohmann::json got = nlohmann::json::parse(now.out);
    EXPECT_EQ(got["condition"], c["condition"]) << well << " " << time;
    EXPECT_NEAR(got["confidence"].get<double>(), c["confidence"].get<double>(), 1.5e-4)
        << well << " " << time;
    EXPECT_NEAR(got["fillage"].get<double>(), c["fillage"].get<double>(), 1.5e-4)
        << well << " " << time;
  }
  // A stored card is given by its time, not with a file as well.
  EXPECT_EQ(field.Run({"pump-card", "x.csv", "--well", "W1", "--time", "2026-12-02 08:00"}).code,
            2);
}

}  // namespace
}  // namespace tervolin::testing
