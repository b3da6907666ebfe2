// The tervolin command end to end on a working folder: the road of the
// cards through init, wells import, ingest, export and reanalyze, and bad
// input, each with a clear message, the right exit and nothing lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "app_test_env.h"
#include "tervolin/gbk.h"

namespace tervolin::testing {
namespace {

using app::CaptureRecord;
using app::FormatCaptureBinary;

// GT.cfg naming W1..W3 at 1:5..1:7, in the library's GBK.
std::string ThreeWellsGtCfg() {
  // The first line is the number of wells, and a row follows for each. It has to agree with the
  // rows below it, so adding a well means changing both.
  return Utf8ToGbk("3\r\nW1;1;T;5;使能\r\nW2;1;T;6;使能\r\nW3;1;T;7;使能\r\n");
}

// Follows the same twelve cards through the commands. The steps build on each other: W3 first has
// an address without parameters, and gets them later so that reanalyze has something to do.
TEST(Road, InitImportIngestExportReanalyze) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1", "W2"}));
  CommandRun import = field.Run({"wells", "import", "wells.csv"});
  ASSERT_EQ(import.code, 0) << import.err;
  EXPECT_EQ(field.Count("SELECT count(*) FROM JingCS"), 2);
  // A new file takes pages that fit a card's rows.
  if (!field.postgres()) {
    EXPECT_EQ(field.Count("PRAGMA page_size"), 16384);
  }
  CommandRun list = field.Run({"wells", "list"});
  // The list shows an address both ways: 1:6 is 1 * 256 + 6 = 262.
  EXPECT_TRUE(Has(list.out, "W2    262 (1:6)")) << list.out;

  // W3 has an address but no parameters yet: its cards are stored unanalysed.
  field.Write("GT.cfg", ThreeWellsGtCfg());
  // Three wells with four cards each make the twelve that the counts below add up to: eight of W1
  // and W2 that can be analysed, four of W3 that cannot.
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105, 0x0106, 0x0107}, 4)));
  CommandRun first = field.Run({"ingest", "cards.cap"});
  // A card that cannot be analysed is no failure: the exit is 0 and W3 is mentioned on stderr.
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_TRUE(
      Has(first.out, "12 cards: analysed 8, stored 12, already stored 0, refused 0, failed 0"))
      << first.out;
  EXPECT_TRUE(Has(first.out, "W1    2026-12-01 00:00:00    3.00  6.00")) << first.out;
  EXPECT_TRUE(Has(first.err, "W3 2026-12-01 00:00:00: not analysed")) << first.err;
  for (const char* table : {"dly", "Figure", "GTCureData"}) {
    EXPECT_EQ(field.Count(std::string("SELECT count(*) FROM ") + table), 12) << table;
  }
  // llcl above 0.001 serves as the mark of an analysed card here; W3's four rows are stored
  // without it.
  EXPECT_EQ(field.Count("SELECT count(*) FROM Figure WHERE llcl > 0.001"), 8);
  // W1 and W2 have parameters, so their cards have pump cards.
  EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard"), 8);
  EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard WHERE Fillage > 0.9"), 8);

  // Ingesting the same file twice must add nothing. The cards are analysed again, so `analysed`
  // stays 8 while the twelve move from `stored` to `already stored`.
  CommandRun again = field.Run({"ingest", "--quiet", "cards.cap"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_TRUE(
      Has(again.out, "12 cards: analysed 8, stored 0, already stored 12, refused 0, failed 0"))
      << again.out;
  for (const char* table : {"dly", "Figure", "GTCureData"}) {
    EXPECT_EQ(field.Count(std::string("SELECT count(*) FROM ") + table), 12) << table;
  }

  CommandRun exported = field.Run({"export", "--format", "json", "--points"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  const nlohmann::json cards = nlohmann::json::parse(exported.out)["cards"];
  ASSERT_EQ(cards.size(), 12u);
  EXPECT_EQ(cards[0]["well"], "W1");
  EXPECT_EQ(cards[0]["time"], "2026-12-01 00:00:00");
  ASSERT_EQ(cards[0]["points"].size(), 200u);
  // The card as it was captured: 25 kN at the bottom, 55 kN at the top,
  // positions in metres of the 3 m stroke.
  EXPECT_NEAR(cards[0]["points"][0]["load_kN"].get<double>(), 25.0, 0.08);
  // The curve has 200 points and starts at the bottom of the stroke, so point 100, half way round,
  // is the top.
  EXPECT_NEAR(cards[0]["points"][100]["position_m"].get<double>(), 3.0, 0.001);
  EXPECT_NEAR(cards[0]["points"][100]["load_kN"].get<double>(), 55.0, 0.08);

  // The new wells file adds parameters for W3. The import alone does not touch the stored cards;
  // reanalyze then picks the four without an analysis and leaves the other eight.
  field.Write("wells.csv", WellsCsv({"W1", "W2", "W3"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  CommandRun reanalyzed = field.Run({"reanalyze"});
  EXPECT_EQ(reanalyzed.code, 0) << reanalyzed.err;
  EXPECT_TRUE(Has(reanalyzed.out, "4 cards without an analysis: updated 4")) << reanalyzed.out;
  EXPECT_EQ(field.Count("SELECT count(*) FROM Figure WHERE llcl > 0.001"), 12);
  // W3's cards got their pump cards with their analysis.
  EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard"), 12);

  CommandRun csv =
      field.Run({"export", "--well", "W3", "--from", "2026-12-01", "--to", "2026-12-01 00:20"});
  ASSERT_EQ(csv.code, 0) << csv.err;
  // One header line and three cards. The cards are ten minutes apart, so 00:00, 00:10 and 00:20
  // are in and 00:30 is out: `--to` includes its own moment.
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 1 + 3) << csv.out;
}

// Generates captures from seeds, compares them byte for byte, then reads one back with the
// library's parser and ingests it.
TEST(Simulate, TheSameSeedGivesTheSameFileAndItIngests) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1", "W2", "W3"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  // Runs the command and returns the bytes of its file. The stream is opened in binary so that the
  // comparison sees exactly what was written.
  auto simulate = [&](const char* seed, const char* file) {
    CommandRun run = field.Run({"simulate", "--wells", "2", "--days", "2", "--cards-per-day", "3",
                                "--seed", seed, "-o", file});
    EXPECT_EQ(run.code, 0) << run.err;
    std::ifstream in(field.dir() / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string a = simulate("5", "a.cap"), b = simulate("5", "b.cap"),
                    c = simulate("6", "c.cap");
  EXPECT_EQ(a, b);
  // Without this a simulator that ignored its seed would pass the comparison above.
  EXPECT_NE(a, c);
  const app::CaptureContents read = app::ParseCapture(a);
  // Two wells, two days and three cards a day give 12 records.
  ASSERT_EQ(read.records.size(), 2u * 2 * 3);
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.records[0].words.size(), 200u);
  // The stroke is held in hundredths of a metre, so 300 is 3 m.
  EXPECT_EQ(read.records[0].packet.Stroke100, 300);

  CommandRun ingest = field.Run({"ingest", "--format", "json", "a.cap"});
  EXPECT_EQ(ingest.code, 0) << ingest.err;
  const nlohmann::json out = nlohmann::json::parse(ingest.out);
  EXPECT_EQ(out["counts"]["stored"], 12);
  EXPECT_EQ(out["cards"].size(), 12u);
  // The field has three wells and `--wells 2` was asked for, so W3 must have no cards.
  EXPECT_EQ(field.Count("SELECT count(*) FROM Figure WHERE ID = 'W3'"), 0);
}

// Counts page objects by searching the raw bytes, which works as long as the writer leaves its
// page objects uncompressed.
size_t PdfPages(const std::string& pdf) {
  size_t pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    // "/Type /Page" is also the start of "/Type /Pages", the node that groups the pages. Comparing
    // 12 characters tells them apart; without it a four-page file with one such node would count
    // as five.
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

// Draws each kind of picture from 80 stored cards and checks the start, the size and, for a PDF,
// the number of pages. Then it asks for pictures that cannot be made.
TEST(Pictures, ChartReportPanelAndTrendWriteWholeFiles) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1", "W2"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105, 0x0106}, 40)));
  ASSERT_EQ(field.Run({"ingest", "--quiet", "cards.cap"}).code, 0);
  // The page counts follow from the cards: 80 at 26 a page need 4 pages, 80 at 29 need 3. The
  // report to 00:30 has four cards of W2 and fits on one.
  const struct {
    std::vector<std::string> args;
    const char* file;
    const char* magic;
    size_t pdf_pages;  // 0: not a PDF
  } cases[] = {
      {{"chart", "--classic", "--well", "W1", "--time", "2026-12-01 00:10:00", "-o", "c.png"},
       "c.png",
       "\x89PNG\r\n",
       0},
      {{"chart", "--classic", "--well", "W2", "--time", "2026-12-01 00:10", "-o", "c.svg"},
       "c.svg",
       "<?xml",
       0},
      {{"report", "--well", "W1", "-o", "r.png"}, "r.png", "\x89PNG\r\n", 0},
      {{"report", "-o", "r.pdf"}, "r.pdf", "%PDF-", 4},  // 80 cards, 26 an A4 page
      {{"report", "--paper", "letter", "-o", "r3.pdf"}, "r3.pdf", "%PDF-", 3},  // 29 a page
      {{"report", "--well", "W2", "--to", "2026-12-01 00:30", "-o", "r2.pdf"},
       "r2.pdf",
       "%PDF-",
       1},
      {{"panel", "--capture", "cards.cap", "--record", "3", "-o", "p.png"},
       "p.png",
       "\x89PNG\r\n",
       0},
      {{"trend", "--well", "W1", "-o", "t.svg"}, "t.svg", "<?xml", 0},
      {{"trend", "--well", "W1", "--from", "2026-12-01 02:00", "-o", "t.pdf"}, "t.pdf", "%PDF-", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CommandRun run = field.Run(c.args);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string bytes = FileBytes(field.dir() / c.file);
    // `rfind` with position 0 can match at the start alone, so this is a test for a prefix that
    // does not search the rest of the file.
    EXPECT_EQ(bytes.rfind(c.magic, 0), 0u);
    // Guards against a file that has a correct start but nothing drawn after it.
    EXPECT_GT(bytes.size(), 1000u);
    if (c.pdf_pages > 0) {
      EXPECT_EQ(PdfPages(bytes), c.pdf_pages);
    }
  }
  // The panel stored its card as GTCL_DLL would: nothing twice.
  EXPECT_EQ(field.Count("SELECT count(*) FROM Figure"), 80);

  // Stored cards are ten minutes apart, so 00:11 falls between two of them, and record 81 is one
  // past the last. These command lines are well formed, so each exits with 1 and not 2.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } bad[] = {
      {{"chart", "--well", "W1", "--time", "2026-12-01 00:11:00", "-o", "x.png"},
       "no stored card of well W1 at 2026-12-01 00:11:00"},
      {{"chart", "--well", "W1", "--time", "2026-12-01 00:10:00", "-o", "x.bmp"},
       ".png, .svg or .pdf"},
      {{"panel", "--capture", "cards.cap", "--record", "81", "-o", "x.png"},
       "holds 80 readable records, not a record 81"},
      {{"report", "-o", "nowhere/r.png"}, "nowhere/r.png"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.args[0]);
    CommandRun run = field.Run(c.args);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(field.dir() / "x.png"));
  EXPECT_FALSE(std::filesystem::exists(field.dir() / "x.bmp"));
}

// Takes a stored card out through export, writes it as a CSV and gives it back to pump-card: with
// the well's parameters, with parameters on the command line, and with some of them left out.
TEST(PumpCardCommand, FiguresFromACsvCardAndClearErrors) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105}, 1)));
  ASSERT_EQ(field.Run({"ingest", "--quiet", "cards.cap"}).code, 0);
  CommandRun exported = field.Run({"export", "--format", "json", "--points"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  std::string csv = "position_m,load_kN\n";
  // The document needs a variable of its own, because the loop walks references into it. A
  // temporary from `parse` could be gone before the first point is read.
  const nlohmann::json cards = nlohmann::json::parse(exported.out);
  for (const auto& p : cards["cards"][0]["points"]) {
    csv += std::to_string(p["position_m"].get<double>()) + "," +
           std::to_string(p["load_kN"].get<double>()) + "\n";
  }
  field.Write("card.csv", csv);
  field.Write("bad.csv", "time_s,position_m,load_kN\n0,0,25\n0.1,x,26\n");

  CommandRun json = field.Run({"pump-card", "card.csv", "--well", "W1", "--format", "json"});
  ASSERT_EQ(json.code, 0) << json.err;
  const nlohmann::json out = nlohmann::json::parse(json.out);
  for (const char* key : {"gross_stroke_m", "net_stroke_m", "fillage", "fluid_load_kN",
                          "displacement_m3_per_day", "condition", "confidence", "runner_up",
                          "runner_up_confidence", "also_present", "evidence", "pump_card"}) {
    EXPECT_TRUE(out.contains(key)) << key;
  }
  // The second guess has to be another condition than the first, or it would say nothing.
  EXPECT_NE(out["runner_up"].get<std::string>(), out["condition"].get<std::string>());
  for (const auto& e : out["evidence"]) {
    EXPECT_TRUE(e.contains("name") && e.contains("value") && e.contains("unit") &&
                e.contains("threshold"))
        << e.dump();
  }
  EXPECT_EQ(out["pump_card"].size(), 200u);
  EXPECT_GT(out["fillage"].get<double>(), 0.9);  // the test cards are of a full pump
  // Rods, pump depth, plunger and speed are all given here, so nothing is left to assume and the
  // word must not appear. Rods are LENGTH:DIAMETER in metres.
  CommandRun text = field.Run({"pump-card", "card.csv", "--rods", "1000:0.022", "--pump-depth",
                               "1000", "--plunger", "0.056", "--spm", "6"});
  EXPECT_EQ(text.code, 0) << text.err;
  EXPECT_TRUE(Has(text.out, "condition ")) << text.out;
  EXPECT_FALSE(Has(text.out, "assumed")) << text.out;
  // Without rods or plunger the card is read on a typical well, and says so.
  CommandRun typical = field.Run({"pump-card", "card.csv", "--pump-depth", "1000", "--spm", "6",
                                  "--format", "json"});
  ASSERT_EQ(typical.code, 0) << typical.err;
  const nlohmann::json assumed = nlohmann::json::parse(typical.out);
  EXPECT_TRUE(assumed["rods_assumed"].get<bool>() && assumed["pump_assumed"].get<bool>());
  EXPECT_FALSE(assumed["damping_calibrated"].get<bool>());  // not on a guessed pump

  // Code 1 stands for a problem in a file or in the field's data, code 2 for one in the options.
  // The values 38.1 and 22 are millimetre figures given where metres are expected, and must be
  // refused, not computed with.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } bad[] = {
      {{"pump-card", "none.csv", "--well", "W1"}, 1, "cannot read none.csv"},
      {{"pump-card", "bad.csv", "--well", "W1"}, 1, "bad.csv:3: the row is not 3 numbers"},
      {{"pump-card", "card.csv", "--well", "W9"}, 1, "well W9 has no parameters in JingCS"},
      {{"pump-card", "card.csv"}, 2, "give --well, or --rods"},
      {{"pump-card", "card.csv", "--rods", "1000", "--pump-depth", "1000", "--plunger", "0.056",
        "--spm", "6"},
       2,
       "--rods: '1000' is not LENGTH:DIAMETER"},
      {{"pump-card", "card.csv", "--rods", "1000:0.022", "--pump-depth", "1000", "--plunger",
        "38.1", "--spm", "6"},
       2,
       "--plunger 38.1: Dp (plunger diameter) = 38.1 m is not plausible"},
      {{"pump-card", "card.csv", "--rods", "1000:22", "--pump-depth", "1000", "--spm", "6"},
       2,
       "is it in mm?"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.message);
    CommandRun run = field.Run(c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
  }
}

TEST(SmallCommands, DecodeAndWellAnswerAsTheExportsDo) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1", "W2"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  // An address can be written as high:low, in hexadecimal or in decimal: 1:5, 0x0105 and 261 all
  // name W1. A malformed one exits with 2; 1:7 is well formed but belongs to no well, so it exits
  // with 1.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* out;  // in stdout, or in stderr when the code is not 0
  } cases[] = {
      {{"decode", "4ABC", "1234", "0x2100"}, 0, "3 points, load 61.44 .. 439.68 kN"},
      {{"decode", "--format", "csv", "4010"}, 0, "0,0.000000,2.56"},
      {{"decode", "4ABCD"}, 2, "'4ABCD' is not a 16-bit hexadecimal word"},
      {{"well", "1:6"}, 0, "W2"},
      {{"well", "0x0105"}, 0, "W1"},
      {{"well", "261"}, 0, "W1"},
      {{"well", "262x"}, 2, "is not 0..65535"},
      {{"well", "1:7"}, 1, "no well has the address 263 (1:7)"},
      {{"well", "W2"}, 0, "W2"},  // by name as well
      {{"well", "W-none"}, 1, "no well is named W-none"},
      {{"well", "W1", "--at", "2026-13-01"}, 1, "--at: "},
      {{"init", "--force"}, 0, "initialised"},
  };
  for (const auto& c : cases) {
    // The trace reads the second argument without a check, so a case added to the table needs at
    // least two.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    CommandRun run = field.Run(c.args);
    EXPECT_EQ(run.code, c.code) << run.err;
    // `out` is looked for in stdout on success and in stderr otherwise; a message printed to the
    // wrong stream fails.
    EXPECT_TRUE(Has(c.code == 0 ? run.out : run.err, c.out)) << run.out << run.err;
  }
}

// A well that neither JingCS nor GT.cfg names any more is still known by
// its stored cards, whatever the script of its name.
TEST(SmallCommands, AWellKnownOnlyByItsCardsIsFoundWhateverItsName) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"井1", "W2"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105, 0x0106}, 2)));
  ASSERT_EQ(field.Run({"ingest", "cards.cap"}).code, 0);
  // Parameters and addresses are both taken away after the ingest. The two wells' names are then
  // left in the rows of the stored cards, which is where the command has to find them.
  ASSERT_TRUE(field.db().Execute("DELETE FROM JingCS").ok());
  field.Write("GT.cfg", "0\r\n");
  for (const std::string well : {"井1", "W2"}) {
    SCOPED_TRACE(well);
    CommandRun run = field.Run({"well", well});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Has(run.out, well + "\ncondition: ")) << run.out << run.err;
  }
}

// tervolin well and export say the well's condition over its recent
// stored cards; a well without pump cards has no data.
TEST(SmallCommands, WellAndExportShowTheConditionOverTheRecentCards) {
  // W1 gets three cards and W2 none, so one field shows both a well with a condition and a well
  // without data.
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1", "W2"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105}, 3)));
  ASSERT_EQ(field.Run({"ingest", "cards.cap"}).code, 0);
  const int pump_cards = field.Count("SELECT count(*) FROM PumpCard WHERE ID = 'W1'");
  ASSERT_GT(pump_cards, 0);

  CommandRun text = field.Run({"well", "0x0105"});
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_TRUE(Has(text.out, "W1\ncondition: ")) << text.out;
  // As of the field's newest card by default, of another moment with --at.
  EXPECT_TRUE(Has(text.out, "the field's newest card)")) << text.out;
  // A date without a time means the end of that day, 23:59:59. That is still before the first card
  // of 2026-12-01, so the well has no pump cards as of then.
  CommandRun before = field.Run({"well", "W1", "--at", "2026-11-30"});
  EXPECT_TRUE(Has(before.out, "condition: no data: no pump cards (as of 2026-11-30 23:59:59, --at)"))
      << before.out << before.err;
  EXPECT_TRUE(Has(text.out, "last card ")) << text.out;
  CommandRun json = field.Run({"well", "0x0105", "--format", "json"});
  ASSERT_EQ(json.code, 0) << json.err;
  const nlohmann::json w1 = nlohmann::json::parse(json.out);
  EXPECT_EQ(w1["well"], "W1");
  // The condition must rest on every pump card the well has, which ties the answer to the database
  // and not to a fixed number.
  EXPECT_EQ(w1["condition"]["cards"].get<int>(), pump_cards) << json.out;
  EXPECT_FALSE(w1["condition"]["last_card"].is_null()) << json.out;
  // The loading of the newest card: the well's one taper, no unit given.
  EXPECT_EQ(w1["loading"]["time"], w1["condition"]["last_card"]) << json.out;
  EXPECT_EQ(w1["loading"]["rods"]["tapers"].size(), 1u) << json.out;
  // The wells file names no pumping unit, and without one the torque stays unknown and is not
  // estimated.
  EXPECT_FALSE(w1["loading"]["torque"]["known"].get<bool>());
  EXPECT_TRUE(Has(text.out, "loading of the newest card")) << text.out;
  EXPECT_TRUE(Has(field.Run({"well", "1:6"}).out, "condition: no data: no pump cards"));

  CommandRun exported = field.Run({"export", "--format", "json"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  const nlohmann::json conditions = nlohmann::json::parse(exported.out)["conditions"];
  ASSERT_TRUE(conditions.contains("W1")) << exported.out;
  // `well` and `export` have to give the same wording for the same cards.
  EXPECT_EQ(conditions["W1"]["text"], w1["condition"]["text"]);
}

// Runs bad inputs one after another on a field that already holds six cards, and checks after each
// that the tables hold what they should. GT.cfg is compared byte for byte at the end.
TEST(BadInput, EachGivesAClearMessageAndLosesNothing) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1", "W2"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105, 0x0106}, 3)));
  ASSERT_EQ(field.Run({"ingest", "cards.cap"}).code, 0);
  // Taken before any bad input runs, for the comparison at the end of the test.
  const std::string gt_cfg = [&] {
    std::ifstream in(field.dir() / "GT.cfg", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();

  // Five cards of day 5, the third damaged in the file.
  std::vector<CaptureRecord> five;
  // The minute differs from card to card, so the five have five different times and none counts as
  // already stored.
  for (int i = 0; i < 5; ++i) five.push_back(CardRecord(0x0105, 5, 8, i));
  std::string damaged = FormatCaptureBinary(five);
  // A record takes 4 + 514 + 2 + 400 + 4 = 924 bytes and the file starts with 8 of its own, so the
  // third record begins at 8 + 2 * 924 = 1856. The expected message names this offset.
  const size_t third = 8 + 2 * (4 + 514 + 2 + 400 + 4);
  // Byte 300 of the record lies within its 514-byte part, so the lengths around it stay whole and
  // the reader can find the next record.
  damaged[third + 300] ^= 0x11;

  // Replaces 11 characters by 11, turning the 56 of W9 into 5x. The position comes from a second,
  // identical text, so it is valid in the first.
  const std::string bad_wells =
      WellsCsv({"W1", "W9"}).replace(WellsCsv({"W1", "W9"}).find("W9,1,6,1,56"), 11, "W9,1,6,1,5x");

  // The cases share one field and their order matters. `figures` is the count after a case: 6 at
  // first, then 10, since the damaged file still yields four good cards of its five, and 10 to the
  // end because the later cases store nothing.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    int code;
    std::string message;  // in stderr
    long figures;         // Figure rows after
  } cases[] = {
      {"missing capture file", {}, {"ingest", "nothere.cap"}, 1, "cannot read nothere.cap", 6},
      {"damaged record in the middle",
       {{"damaged.cap", damaged}},
       {"ingest", "damaged.cap"},
       1,
       "damaged.cap: byte " + std::to_string(third) + ": damaged record",
       10},
      {"wells row that does not parse",
       {{"bad.csv", bad_wells}},
       {"wells", "import", "bad.csv"},
       1,
       "bad.csv:3: column Dp: '5x' is not a number; nothing was imported",
       10},
      {"unknown well address",
       {{"stray.cap", FormatCaptureBinary({CardRecord(0x0999, 6, 0, 0)})}},
       {"ingest", "stray.cap"},
       1,
       "no well has the device address 2457 (9:153) in GT.cfg; not stored",
       10},
      {"unreachable server (the password stays out of messages)",
       {},
       {"init", "other", "--connection",
        "Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=x;User ID=u;"
        "Password=s3cret;Connect Timeout Ms=300"},  // refused: retried for 0.3 s, not 5
       1,
       "cannot reach the database --connection names",
       10},
      {"connection text of no known provider",
       {},
       {"init", "other", "--connection", "Provider=Oracle;Data Source=x"},
       1,
       "the connection text is not valid",
       10},
      {"time that is not a real moment",
       {},
       {"export", "--from", "2026-02-30"},
       2,
       "the time '2026-02-30' is not a real moment",
       10},
      {"time that is no time",
       {},
       {"reanalyze", "--to", "yesterday"},
       2,
       "the time 'yesterday' is not YYYY-MM-DD",
       10},
      {"address that is none", {}, {"well", "1:300"}, 2, "the address '1:300' is not", 10},
      {"unknown option", {}, {"ingest", "--bogus", "cards.cap"}, 2, "--bogus", 10},
      {"missing working folder",
       {},
       {"-C", "nowhere", "wells", "list"},
       1,
       "cannot work in nowhere",
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, bytes] : c.files) field.Write(name, bytes);
    CommandRun run = field.Run(c.args);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
    // Both streams are searched in every case, so the password from the connection text may not
    // turn up anywhere in the output.
    EXPECT_FALSE(Has(run.err + run.out, "s3cret"));
    EXPECT_EQ(field.Count("SELECT count(*) FROM Figure"), c.figures);
    // The refused wells file also holds a valid row for W1 and a new well W9. The count stays at 2
    // because nothing of it is imported.
    EXPECT_EQ(field.Count("SELECT count(*) FROM JingCS"), 2);
  }
  std::ifstream in(field.dir() / "GT.cfg", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), gt_cfg);
  // An init that fails on its connection must not leave a folder behind that looks like a field.
  EXPECT_FALSE(std::filesystem::exists(field.dir() / "other" / "Setting.ini"));
}

// Uses well names that contain SQL quoting, both as stored data and as a filter.
TEST(Apostrophe, AWellNameWithAnApostropheWorksAndCannotChangeTheStatement) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"O'Neil-7", "W2"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105, 0x0106}, 3)));
  CommandRun ingest = field.Run({"ingest", "cards.cap"});
  ASSERT_EQ(ingest.code, 0) << ingest.err;
  EXPECT_TRUE(Has(ingest.out, "O'Neil-7  2026-12-01 00:00:00")) << ingest.out;
  // The names in the middle would change a statement they were pasted into: the first would match
  // every card, the second would match W2 and cut off the rest. As plain values they match no
  // well, so the export succeeds with 0 cards.
  const struct {
    const char* well;
    size_t cards;
  } cases[] = {
      {"O'Neil-7", 3},
      {"x' OR '1'='1", 0},
      {"W2' --", 0},
      {"W2", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.well);
    CommandRun run = field.Run({"export", "--format", "json", "--well", c.well});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["cards"].size(), c.cards);
  }
  // Three cards for each of two wells: the filters above have read and removed nothing.
  EXPECT_EQ(field.Count("SELECT count(*) FROM Figure"), 6);
  CommandRun reanalyze = field.Run({"reanalyze", "--well", "O'Neil-7"});
  EXPECT_EQ(reanalyze.code, 0) << reanalyze.err;
}

#ifdef TERVOLIN_APP_TEST_POSTGRES
// A server of the test's own, which it stops in the middle of an ingest.
class OwnServer {
 public:
  // The state folder carries the process id, so that servers of test processes running side by
  // side stay apart. A failed start is kept in `started_` for the test to check, as a constructor
  // cannot return it.
  OwnServer()
      : state_(std::filesystem::temp_directory_path() /
               ("tervolin-outage-" + std::to_string(getpid()))) {
    started_ = Script(TERVOLIN_PG_SERVER_SH, "start");
  }
  // Runs whether or not the start succeeded, so that the server does not outlive the test.
  ~OwnServer() { Script(TERVOLIN_PG_SERVER_SH, "stop"); }
  bool started() const { return started_; }
  std::string info() const { return (state_ / "pg.info").string(); }
  // Pause and Resume go through another script than the start and the final stop, but on the same
  // state folder, so it is the same server that goes away and comes back.
  bool Pause() { return Script(TERVOLIN_PG_PAUSE_SH, "stop"); }
  bool Resume() { return Script(TERVOLIN_PG_PAUSE_SH, "start"); }

 private:
  // Passes an action and the quoted state folder to a script and reports whether it exited with 0.
  // Its stdout is dropped, while its stderr still reaches the test's log.
  bool Script(const char* script, const char* what) {
    const std::string command =
        std::string(script) + " " + what + " '" + state_.string() + "' >/dev/null";
    return std::system(command.c_str()) == 0;
  }
  std::filesystem::path state_;
  bool started_ = false;
};

// Ingests 900 cards in one thread while this one waits for the first rows and then stops the
// server. Afterwards the printed counts are held against the tables, and a second ingest has to
// complete the set.
TEST(Outage, TheRestIsReportedFailedAndASecondIngestCompletesTheSet) {
  OwnServer server;
  ASSERT_TRUE(server.started());
  TestField field(server.info());
  ASSERT_FALSE(HasFailure());
  field.Write("wells.csv", WellsCsv({"W1", "W2", "W3"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  const int total = 3 * 300;
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105, 0x0106, 0x0107}, 300)));

  // Written by the thread and read here after `join`, which is what makes the access free of a
  // race without a lock.
  CommandRun first;
  std::thread ingest([&] {
    first = field.Run({"ingest", "--quiet", "--batch", "50", "cards.cap"});
  });
  // Stop the server once some cards are in.
  auto watcher = Database::Open(field.connection());
  ASSERT_TRUE(watcher.ok());
  // Looks every 5 ms, for about 10 seconds at the most. Batches of 50 become visible as they
  // commit, so the limit of 60 is first passed at 100 rows: at least one batch is in and most of
  // the 900 are still to come.
  for (int i = 0; i < 2000; ++i) {
    Result<QueryResult> rows = (*watcher)->Query("SELECT count(*) FROM Figure");
    if (rows.ok() && std::atol(rows->rows[0][0]->c_str()) >= 60) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The polling connection is given up before the server stops; the checks below open a new one.
  watcher->reset();
  // An EXPECT lets the test go on to `join`. Returning from here with the thread still running
  // would end the whole process.
  EXPECT_TRUE(server.Pause());
  // The ingest has to finish while the server is down. Resuming first could let it reconnect and
  // store the rest, and then no card would be reported as failed.
  ingest.join();
  ASSERT_TRUE(server.Resume());

  EXPECT_EQ(first.code, 1);
  const std::optional<IngestCounts> counts = IngestCountsOf(first.out);
  ASSERT_TRUE(counts.has_value()) << first.out;
  const unsigned long cards = counts->cards, stored = counts->stored, already = counts->already,
                      failed = counts->failed;
  EXPECT_EQ(cards, static_cast<unsigned long>(total));
  EXPECT_GT(stored, 0u);
  EXPECT_GT(failed, 0u);
  // No card may go missing from the report: the three counts add up to the 900 that were read.
  EXPECT_EQ(stored + already + failed, static_cast<unsigned long>(total));
  EXPECT_TRUE(Has(first.err, "the database cannot be reached")) << first.err.substr(0, 2000);

  auto db = Database::Open(field.connection());
  ASSERT_TRUE(db.ok());
  // What was printed as stored is what the server kept: batches commit
  // whole, a card's packet, card and curve together.
  for (const char* table : {"dly", "Figure", "GTCureData"}) {
    Result<QueryResult> kept = (*db)->Query(std::string("SELECT count(*) FROM ") + table);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(std::stoul(*kept->rows[0][0]), stored) << table;
  }

  CommandRun second = field.Run({"ingest", "--quiet", "cards.cap"});
  EXPECT_EQ(second.code, 0) << second.err.substr(0, 2000);
  // With 100 stored by the first run, for example, the second must print 800 stored and 100
  // already stored. Cards reported as failed are thus simply ingested again.
  EXPECT_TRUE(Has(second.out, "stored " + std::to_string(total - stored) + ", already stored " +
                                  std::to_string(stored) + ", refused 0, failed 0"))
      << second.out;
  for (const char* table : {"dly", "Figure", "GTCureData"}) {
    Result<QueryResult> rows = (*db)->Query(std::string("SELECT count(*) FROM ") + table);
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(std::stol(*rows->rows[0][0]), total) << table;
  }
}
#endif

}  // namespace
}  // namespace tervolin::testing

namespace tervolin::testing {
namespace {

// The wells file's loading columns reach the pump card's loading; a
// second import without them takes them away; a bad one is refused
// whole, naming its line, and leaves the first one's in place.
TEST(LoadingColumns, FromTheWellsFileToThePumpCard) {
  // Imports the well three times, with loading columns, with a bad unit and without the columns,
  // and reads the loading from pump-card after each.
  TestField field;
  ASSERT_FALSE(HasFailure());
  const std::string plain = WellsCsv({"W1"});
  const size_t eol = plain.find('\n');
  // A 3 m unit: the catalogue's C-80D-133-48 drawn 2.39 times larger.
  const auto with = [&](const std::string& values) {
    return plain.substr(0, eol) + ",RodGrades,Pcasing,Unit,UnitGeometry,CbMoment\n" +
           plain.substr(eol + 1, plain.size() - eol - 2) + "," + values + "\n";
  };
  field.Write("wells.csv", with("C,0.4,C-320D-256-120,3.890/3.890/3.890/5.992/4.528/1.459,30"));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105}, 1)));
  ASSERT_EQ(field.Run({"ingest", "--quiet", "cards.cap"}).code, 0);
  CommandRun exported = field.Run({"export", "--format", "json", "--points"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  std::string csv = "position_m,load_kN\n";
  const nlohmann::json cards = nlohmann::json::parse(exported.out);
  for (const auto& p : cards["cards"][0]["points"]) {
    csv += std::to_string(p["position_m"].get<double>()) + "," +
           std::to_string(p["load_kN"].get<double>()) + "\n";
  }
  field.Write("card.csv", csv);
  // Runs the command anew on each call, so the result reflects the well's parameters as they are
  // at that moment and not those of an earlier import.
  const auto loading = [&] {
    CommandRun run = field.Run({"pump-card", "card.csv", "--well", "W1", "--format", "json"});
    EXPECT_EQ(run.code, 0) << run.err;
    return nlohmann::json::parse(run.out)["loading"];
  };
  nlohmann::json l = loading();
  EXPECT_EQ(l["rods"]["tapers"][0]["grade"], "C");
  EXPECT_FALSE(l["rods"]["tapers"][0]["grade_assumed"].get<bool>());
  EXPECT_TRUE(l["intake"]["casing_pressure_given"].get<bool>());
  EXPECT_TRUE(l["intake"]["tubing_pressure_given"].get<bool>());  // the well's Pwh
  ASSERT_TRUE(l["torque"]["known"].get<bool>()) << l["torque"].dump();
  // The 320 in the unit's name is its gearbox rating in thousands of inch-pounds: 320,000 *
  // 0.112985 N m gives 36.155 kN m.
  EXPECT_NEAR(l["torque"]["gearbox_rating_kNm"].get<double>(), 36.155, 0.001);
  EXPECT_GT(l["torque"]["peak_kNm"].get<double>(), 0);

  // Refused whole: an unknown unit without its geometry.
  field.Write("bad.csv", with("C,0.4,C-999D-1-1,,30"));
  CommandRun bad = field.Run({"wells", "import", "bad.csv"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_TRUE(Has(bad.err, "bad.csv:2: well W1: unit \"C-999D-1-1\" is not in the catalogue"))
      << bad.err;
  // Torque is still known, so the unit of the first import is still in place after the refused
  // one.
  EXPECT_TRUE(loading()["torque"]["known"].get<bool>());

  field.Write("wells.csv", plain);
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  l = loading();
  EXPECT_FALSE(l["torque"]["known"].get<bool>());
  EXPECT_TRUE(l["rods"]["tapers"][0]["grade_assumed"].get<bool>());
}

// Each stored pump card has its loading row beside it, with the figures
// `pump-card --well --time` computes for the stored card; a store that
// fails leaves neither; reanalyze writes it anew.
TEST(LoadingColumns, StoredPerCardAsThePumpCardCommandComputesIt) {
  // Compares the loading row stored by ingest with what pump-card computes for the same card, then
  // makes that row's insert fail, and finally lets reanalyze replace the rows.
  TestField field;
  ASSERT_FALSE(HasFailure());
  const std::string plain = WellsCsv({"W1", "W2"});
  const size_t eol = plain.find('\n');
  // The second newline ends W1's row; what follows it is the row of W2. The text is cut there
  // because the two rows get different values.
  const size_t w2 = plain.find('\n', eol + 1);
  // W1 with a rod grade, casing pressure and a unit; W2 without loading data.
  field.Write("wells.csv", plain.substr(0, eol) + ",RodGrades,Pcasing,Unit,UnitGeometry,CbMoment\n" +
                               plain.substr(eol + 1, w2 - eol - 1) +
                               ",C,0.4,C-320D-256-120,3.890/3.890/3.890/5.992/4.528/1.459,30\n" +
                               plain.substr(w2 + 1, plain.size() - w2 - 2) + ",,,,,\n");
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105, 0x0106}, 3)));
  ASSERT_EQ(field.Run({"ingest", "--quiet", "cards.cap"}).code, 0);
  EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard"), 6);
  EXPECT_EQ(field.Count("SELECT count(*) FROM CardLoading"), 6);

  // Fetches one loading row as text. When there is none it returns eleven empty values, one for
  // each selected column, so that the indexes used below stay valid and the test fails by its
  // checks instead of crashing.
  const auto row = [&](const std::string& well, const std::string& time) {
    Result<QueryResult> r = field.db().Query(
        "SELECT GoodmanLoading, GoodmanTaper, BottomMinLoad, PolishedRodPower, PumpPower, "
        "IntakePressure, FluidLevel, DepthToFluid, PeakTorque, GearboxLoading, Assumed FROM "
        "CardLoading WHERE ID = ? AND RQ = ?",
        {well, time});
    EXPECT_TRUE(r.ok() && r->rows.size() == 1) << well << " " << time;
    return r.ok() && !r->rows.empty() ? r->rows.front()
                                      : std::vector<std::optional<std::string>>(11);
  };
  // Returns null JSON when the command fails; the `is_object` check in the loop then stops the
  // test before any key is read.
  const auto command = [&](const std::string& well, const std::string& time) {
    CommandRun run =
        field.Run({"pump-card", "--well", well, "--time", time, "--format", "json"});
    EXPECT_EQ(run.code, 0) << run.err;
    return run.code == 0 ? nlohmann::json::parse(run.out)["loading"] : nlohmann::json();
  };
  // A NULL becomes NaN, which is near no number, so a missing figure fails the comparison and
  // cannot pass as 0.
  const auto number = [](const std::optional<std::string>& v) {
    return v ? std::stod(*v) : std::nan("");
  };
  // W1 has a rod grade and a unit, so its torque is known and nothing is assumed. W2 has neither,
  // so its torque is unknown and its row must name the grades as assumed.
  struct Case {
    const char* well;
    const char* time;
    bool torque;
    const char* assumed;
  } cases[] = {{"W1", "2026-12-01 00:10:00", true, ""},
               {"W2", "2026-12-01 00:20:00", false, "grades"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.well);
    const auto stored = row(c.well, c.time);
    const nlohmann::json l = command(c.well, c.time);
    ASSERT_TRUE(l.is_object());
    EXPECT_NEAR(number(stored[0]), l["rods"]["highest_goodman_loading"].get<double>(), 1e-4);
    // The JSON counts tapers from 0 and the table from 1, hence the + 1.
    EXPECT_EQ(number(stored[1]), l["rods"]["highest_goodman_taper"].get<int>() + 1);
    EXPECT_NEAR(number(stored[2]), l["rods"]["bottom_min_load_kN"].get<double>(), 1e-3);
    EXPECT_NEAR(number(stored[3]), l["power"]["polished_rod_kW"].get<double>(), 1e-3);
    EXPECT_NEAR(number(stored[4]), l["power"]["pump_kW"].get<double>(), 1e-3);
    if (l["intake"]["known"].get<bool>()) {
      EXPECT_NEAR(number(stored[5]), l["intake"]["intake_pressure_MPa"].get<double>(), 1e-4);
      EXPECT_NEAR(number(stored[6]), l["intake"]["fluid_level_above_pump_m"].get<double>(), 0.06);
      EXPECT_NEAR(number(stored[7]), l["intake"]["depth_to_fluid_m"].get<double>(), 0.06);
    } else {
      // A figure that could not be computed is stored as NULL, not as a zero that would read like
      // a measurement.
      EXPECT_FALSE(stored[5] || stored[6] || stored[7]) << "no intake from the card, none stored";
    }
    EXPECT_EQ(l["torque"]["known"].get<bool>(), c.torque);
    if (c.torque) {
      EXPECT_NEAR(number(stored[8]), l["torque"]["peak_kNm"].get<double>(), 1e-3);
      EXPECT_NEAR(number(stored[9]), l["torque"]["gearbox_loading"].get<double>(), 1e-4);
    } else {
      EXPECT_FALSE(stored[8]) << "no unit, no torque";
      EXPECT_FALSE(stored[9]);
    }
    EXPECT_EQ(stored[10].value_or(""), c.assumed);
  }

  // A loading row the database refuses fails the card whole: no packet,
  // card, pump card or loading row of it is left.
  if (field.postgres()) {
    // PostgreSQL runs a trigger through a function, which has to exist first; SQLite takes the
    // action in the trigger itself.
    Status made = field.db().Execute(
        "CREATE FUNCTION refuse_loading() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
        "'refused'; END $$ LANGUAGE plpgsql");
    ASSERT_TRUE(made.ok()) << made.message();
  }
  Status refuse = field.db().Execute(
      field.postgres() ? "CREATE TRIGGER refuse BEFORE INSERT ON CardLoading FOR EACH ROW "
                         "EXECUTE FUNCTION refuse_loading()"
                       : "CREATE TRIGGER refuse BEFORE INSERT ON CardLoading BEGIN SELECT "
                         "RAISE(ABORT, 'refused'); END");
  ASSERT_TRUE(refuse.ok()) << refuse.message();
  // Day 2 counts from 0 and gives 2026-12-03. No other card has that date, so the LIKE pattern
  // below finds rows of this card alone.
  field.Write("more.cap", FormatCaptureBinary({CardRecord(0x0105, 2, 8, 0)}));
  CommandRun refused = field.Run({"ingest", "--quiet", "more.cap"});
  EXPECT_NE(refused.code, 0);
  for (const char* table : {"Figure", "PumpCard", "CardLoading"}) {
    EXPECT_EQ(field.Count(std::string("SELECT count(*) FROM ") + table + " WHERE RQ LIKE '2026-12-03%'"), 0)
        << table;
  }
  // The six packets of the first ingest and no seventh: the packet of the refused card went with
  // the rest of it.
  EXPECT_EQ(field.Count("SELECT count(*) FROM dly"), 6);
  // The trigger has to go before the reanalysis, whose loading rows it would refuse as well.
  // PostgreSQL wants the table named in the DROP, SQLite does not.
  ASSERT_TRUE(field.db().Execute(field.postgres() ? "DROP TRIGGER refuse ON CardLoading"
                                                  : "DROP TRIGGER refuse").ok());

  // Reanalysed on W1's figures without its unit: the row is replaced whole.
  ASSERT_TRUE(field.db().Execute("UPDATE Figure SET llcl = 0, cl = 0 WHERE ID = 'W1'").ok());
  field.Write("plain.csv", plain);
  ASSERT_EQ(field.Run({"wells", "import", "plain.csv"}).code, 0);
  CommandRun reanalyzed = field.Run({"reanalyze"});
  EXPECT_EQ(reanalyzed.code, 0) << reanalyzed.err;
  EXPECT_EQ(field.Count("SELECT count(*) FROM CardLoading"), 6);
  // All three cards of W1 have lost their torque along with the unit. The total is still 6, so the
  // old rows were replaced and not added to.
  EXPECT_EQ(field.Count("SELECT count(*) FROM CardLoading WHERE ID = 'W1' AND PeakTorque IS NULL"),
            3);
  // This was empty for the same card before. The rod grade went with the plain import, so it now
  // has to be assumed.
  EXPECT_EQ(row("W1", "2026-12-01 00:10:00")[10].value_or(""), "grades");
}

}  // namespace
}  // namespace tervolin::testing
