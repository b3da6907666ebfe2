// The command's pieces that need no database: capture files, statement
// literals and times, the wells file.
#include <gtest/gtest.h>

#include <cstring>

#include "cli/capture.h"
#include "cli/trend_plot.h"
#include "field/card_filter.h"
#include "field/sql_literal.h"
#include "field/user_time.h"
#include "field/wells_csv.h"
#include "tervolin/recording_dc.h"

namespace tervolin::app {
namespace {

// Zeroes the whole packet before setting a few fields, so fields left out and padding have fixed
// bytes. SameRecord compares packets with memcmp and the damage cases patch bytes at fixed
// offsets, so stray bytes here would make both unreliable.
CaptureRecord Record(uint16_t addr, uint8_t minute, std::vector<uint16_t> words) {
  CaptureRecord r;
  std::memset(&r.packet, 0, sizeof r.packet);
  r.packet.Addr = addr;
  r.packet.Year = 26;
  r.packet.Month = 12;
  r.packet.Day = 1;
  r.packet.Minute = minute;
  r.packet.Stroke100 = 300;
  r.packet.Rate100 = 600;
  r.packet.Tail = 0xBEEF;
  r.words = std::move(words);
  return r;
}

// Each record has its own minute, word count and word value: record i holds 10 + i words of 0x4100
// + i. A parser that returned a neighbour's record, or dropped the wrong one, would therefore fail
// SameRecord. RecordStart repeats the 10 + i, so the two must change together.
std::vector<CaptureRecord> FiveRecords() {
  std::vector<CaptureRecord> records;
  for (uint8_t i = 0; i < 5; ++i) {
    records.push_back(Record(0x0101, i, std::vector<uint16_t>(10 + i, 0x4100 + i)));
  }
  return records;
}

// Compares the packet byte for byte, padding included, which works because Record zeroes it first.
bool SameRecord(const CaptureRecord& a, const CaptureRecord& b) {
  return std::memcmp(&a.packet, &b.packet, sizeof a.packet) == 0 && a.words == b.words;
}

TEST(Capture, BothFormsGiveTheRecordsBack) {
  const std::vector<CaptureRecord> records = FiveRecords();
  // The same loop body checks the binary and the text form, so ParseCapture has to tell them apart
  // from the bytes alone; nothing passes it the format.
  for (const std::string& bytes : {FormatCaptureBinary(records), FormatCaptureText(records)}) {
    const CaptureContents back = ParseCapture(bytes);
    EXPECT_TRUE(back.problems.empty());
    ASSERT_EQ(back.records.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i)
      EXPECT_TRUE(SameRecord(back.records[i], records[i]));
  }
}

// Byte offset where record i starts in the binary form of FiveRecords().
size_t RecordStart(size_t i) {
  // The file begins with 8 bytes before the first record.
  size_t at = 8;
  // A record is 4 bytes, the 514-byte packet, a 2-byte word count, 2 bytes a word and 4 closing
  // bytes. Record 0 takes 4 + 514 + 2 + 20 + 4 = 544, so record 1 starts at 552, and record 2,
  // after 546 more, at 1098.
  for (size_t k = 0; k < i; ++k) at += 4 + 514 + 2 + 2 * (10 + k) + 4;
  return at;
}

// Each case damages one record of an otherwise good file and expects one problem, placed at the
// start of that record rather than at the damaged byte, with the other four records still read.
// The case names count records from 1, while RecordStart and kept count from 0.
TEST(Capture, DamagedRecordsAreReportedWhereTheyStartAndSkipped) {
  const std::string good = FormatCaptureBinary(FiveRecords());
  const struct {
    const char* name;
    std::string bytes;
    size_t position;        // of the problem
    std::vector<int> kept;  // records read
  } cases[] = {
      {"a packet byte of record 3 changed",
       [&] {
         std::string b = good;
         // Offset 40 is past the 4 leading bytes and so inside the packet. XOR with a nonzero
         // value changes the byte whatever it held, where a plain assignment might write the same
         // value back.
         b[RecordStart(2) + 40] ^= 0x55;
         return b;
       }(),
       RecordStart(2),
       {0, 1, 3, 4}},
      {"the word count of record 2 changed",
       [&] {
         std::string b = good;
         // Skips the 4 leading bytes and the packet to reach the first byte of the word count. The
         // true count is 11 and the patched one is larger in either byte order, so a parser that
         // stepped ahead by it would miss record 3, which must still be read.
         b[RecordStart(1) + 4 + 514] = 0x7F;
         return b;
       }(),
       RecordStart(1),
       {0, 2, 3, 4}},
      {"bytes lost inside record 4",
       [&] {
         std::string b = good;
         // Everything after the cut moves 7 bytes forward, so the last record now starts at 2189
         // instead of 2196. It is still expected back, so the parser has to find it by searching
         // on, not by the length the damaged record claims.
         b.erase(RecordStart(3) + 100, 7);
         return b;
       }(),
       RecordStart(3),
       {0, 1, 2, 4}},
      {"the file cut inside the last record",
       good.substr(0, good.size() - 9),
       RecordStart(4),
       {0, 1, 2, 3}},
  };
  const std::vector<CaptureRecord> records = FiveRecords();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CaptureContents back = ParseCapture(c.bytes);
    // Exactly one problem: the bytes passed over on the way to the next good record must not be
    // reported again.
    ASSERT_EQ(back.problems.size(), 1u);
    EXPECT_EQ(back.problems[0].position, c.position);
    // A false line marks the position as a byte offset; the text form sets it and counts lines
    // instead.
    EXPECT_FALSE(back.problems[0].line);
    ASSERT_EQ(back.records.size(), c.kept.size());
    for (size_t i = 0; i < c.kept.size(); ++i) {
      // kept holds indexes into the undamaged records, so this checks which records survived and
      // their order, not only how many.
      EXPECT_TRUE(SameRecord(back.records[i], records[c.kept[i]]));
    }
  }
}

TEST(Capture, TextLinesThatDoNotParseAreReportedByLine) {
  const std::string one = FormatCaptureText({FiveRecords()[0]});
  // The packet's 514 bytes as hexadecimal digits, two a byte, make the first 1028 characters of
  // the line.
  const std::string packet = one.substr(0, 1028);
  const struct {
    const char* line;
    std::string text;
  } cases[] = {
      {"short packet", packet.substr(0, 1000) + " 4100"},
      {"no words", packet},
      {"not hexadecimal", packet + " 41G0"},
      {"five digits", packet + " 41000"},
      {"packet too long", packet + "00 4100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const CaptureContents back = ParseCapture("# hand-written\n\n" + one + c.text + "\n" + one);
    EXPECT_EQ(back.records.size(), 2u);
    ASSERT_EQ(back.problems.size(), 1u);
    EXPECT_TRUE(back.problems[0].line);
    EXPECT_EQ(back.problems[0].position, 4u);
  }
}

// A quote is doubled and the whole wrapped in quotes, so two quotes become 2 * 2 + 2 = 6. A
// backslash stays single, as it is an ordinary character in a standard SQL string.
TEST(Statements, LiteralsCannotChangeTheStatement) {
  const struct {
    std::string text, literal;
  } cases[] = {
      {"K-101", "'K-101'"},
      {"O'Neil-7", "'O''Neil-7'"},
      {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
      {"''", "''''''"},
      {"back\\slash", "'back\\slash'"},
      {"", "''"},
  };
  for (const auto& c : cases) {
    Result<std::string> quoted = QuoteLiteral(c.text);
    ASSERT_TRUE(quoted.ok());
    EXPECT_EQ(*quoted, c.literal);
  }
  // The explicit length keeps the zero byte in the string; built from the literal alone it would
  // end at "a" and be accepted. Text with a zero byte is refused, not shortened.
  EXPECT_FALSE(QuoteLiteral(std::string("a\0b", 3)).ok());
}

// A date without a time is filled up to the start of the day or, with end_of_day, to its last
// second, so it can serve as either end of a range. Dates are checked against the calendar: 29
// February passes in 2024 and is refused in 2026.
TEST(Statements, TimesAreCheckedAndPadded) {
  const struct {
    const char* text;
    bool end_of_day;
    const char* padded;  // null: refused
  } cases[] = {
      {"2026-12-01", false, "2026-12-01 00:00:00"},
      {"2026-12-01", true, "2026-12-01 23:59:59"},
      {"2026-12-01 08:05", false, "2026-12-01 08:05:00"},
      {"2026-12-01T08:05:09", false, "2026-12-01 08:05:09"},
      {"2024-02-29", false, "2024-02-29 00:00:00"},
      {"2026-02-29", false, nullptr},
      {"2026-13-01", false, nullptr},
      {"1999-12-31", false, nullptr},
      {"2026-12-01 24:00:00", false, nullptr},
      {"2026-12-01' OR 1=1 --", false, nullptr},
      {"2026-1-1", false, nullptr},
      {"", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Result<std::string> t = ParseUserTime(c.text, c.end_of_day);
    if (c.padded == nullptr) {
      EXPECT_FALSE(t.ok());
    } else {
      ASSERT_TRUE(t.ok()) << t.status().message();
      EXPECT_EQ(*t, c.padded);
    }
  }
}

// 29 columns: the name, two address bytes and 26 parameters. kValues holds just those 26 in the
// same order, so each row puts its own name and address in front; a column added here needs its
// value there.
const char kHeader[] =
    "JingM,AddrHigh,AddrLow,gjs,Dp,Dn,Lp,Pwh,Tjkwd,Smd,Tyqmd,Yymd,Bo,Rp,Vw,Rs,U1,Ug,Hd,H,Z,Gcd1,"
    "Gcd2,Gcd3,Gzj1,Gzj2,Gzj3,n,sl\n";
const char kValues[] =
    "1,56,62,1000,0.5,0,1000,0.8,860,1.1,30,0.5,20,50,10,300,1000,0.9,1000,0,0,22,0,0,6,3";

TEST(WellsCsv, RowsThatDoNotParseNameTheirLineAndColumn) {
  const std::string good1 = std::string("W1,1,5,") + kValues + "\n";
  const struct {
    std::string text;
    const char* message;  // begins the error
  } cases[] = {
      {std::string(kHeader) + good1 + "W2,1,6,abc" + (kValues + 1) + "\n",
       "wells.csv:3: column gjs: 'abc' is not a number"},
      {std::string(kHeader) + good1 + "W2,1,300," + kValues + "\n", "wells.csv:3: column AddrLow"},
      {std::string(kHeader) + good1 + "W1,1,6," + kValues + "\n",
       "wells.csv:3: column JingM: well W1 is already on line 2"},
      {std::string(kHeader) + good1 + "W2,1,5," + kValues + "\n",
       "wells.csv:3: column AddrLow: the address 1:5 is already on line 2"},
      {std::string(kHeader) + "W;2,1,6," + kValues + "\n", "wells.csv:2: column JingM"},
      {std::string(kHeader) + "W2,1,6," + kValues + ",7\n", "wells.csv:2: 30 fields"},
      {std::string("JingM,Dpp\n"), "wells.csv:1: column 2: unknown column 'Dpp'"},
      {std::string(kHeader).replace(0, 6, ""), "wells.csv:1: the header has no column JingM"},
      {std::string(kHeader) + "\"W2,1,6\n", "wells.csv:2: a quote is never closed"},
      {std::string(kHeader), "wells.csv: no wells"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Result<std::vector<WellRow>> rows = ParseWellsCsv(c.text, "wells.csv", "2026-12-01");
    ASSERT_FALSE(rows.ok());
    // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(rows.status().message().rfind(c.message, 0), 0u) << rows.status().message();
  }
  // A quoted name may hold a comma and an apostrophe, and the line may end in CR LF. High byte 1
  // and low byte 5 make the address 0x0105, and the date is the one passed in, as the header has
  // no column for it.
  Result<std::vector<WellRow>> rows = ParseWellsCsv(
      std::string(kHeader) + "\"O'Neil, 7\",1,5," + kValues + "\r\n", "w.csv", "2026-12-01");
  ASSERT_TRUE(rows.ok()) << rows.status().message();
  EXPECT_EQ(rows->at(0).name, "O'Neil, 7");
  EXPECT_EQ(rows->at(0).address, 0x0105);
  EXPECT_EQ(rows->at(0).date, "2026-12-01");
}

// A well with cards every hour, then 2.6 days without, then every hour
// again: the trend joins the cards of each run, not the runs, and marks
// every card; the time axis is dated with the year.
TEST(Trend, LinesBreakOverGapsAndEveryCardIsMarked) {
  const std::time_t start = 1796083200;  // 2026-12-01 00:00:00
  std::vector<TrendPoint> points;
  for (int run = 0; run < 2; ++run) {
    for (int i = 0; i < 10; ++i) {
      TrendPoint p;
      // The second run starts 9 h + 224640 s after the first, and the first run's last card is at
      // 9 h, so the gap is 224640 s, or 2.6 days.
      p.time = start + run * (9 * 3600 + 224640) + i * 3600;
      p.theoretical = 30;
      p.production = 20 + i;
      p.efficiency = 0.6;
      p.fillage = 0.9;
      points.push_back(p);
    }
  }
  // 18 of the 19 intervals are an hour and one is 62.4 hours. The expected step rests on the hour
  // alone; an average, about 4.2 hours, would let the long gap raise the limit meant to detect it.
  EXPECT_EQ(GapStep(points), kGapIntervals * 3600);
  RecordingDC dc;
  DrawTrend(dc, CRect(0, 0, 900, 600), "well W1", points);
  int joins = 0, mark_lines = 0;
  std::string texts;
  for (const DrawOp& op : dc.ops()) {
    // The newline after each text lets the search below require that a text ends with the date.
    if (op.kind == DrawOp::Kind::kTextOut) texts += op.text.str() + "\n";
    if (op.kind != DrawOp::Kind::kLineTo || !op.pen || op.pen->Colour() != RGB(0, 90, 180)) {
      continue;
    }
    // The joins and the marks share one colour, so the pen width tells them apart: 2 for a join,
    // anything else for a side of a mark.
    ++(op.pen->Width() == 2 ? joins : mark_lines);
  }
  // Ten cards in a run need 9 joins; a line across the gap would make 19 in all.
  EXPECT_EQ(joins, 9 + 9);        // none across the gap
  EXPECT_EQ(mark_lines, 20 * 4);  // a square on each card
  // No card falls on 2 December, which lies inside the gap, so this label has to come from the
  // time axis.
  EXPECT_NE(texts.find("2026-12-02\n"), std::string::npos) << texts;
  EXPECT_NE(texts.find("local time"), std::string::npos) << texts;
  EXPECT_EQ(GapStep({}), 0);
}

}  // namespace
}  // namespace tervolin::app

namespace tervolin::app {
namespace {

// Wells people can write: every missing column named at once, unit-suffixed
// names, defaults for the optional columns, implausible values refused
// with the unit they were likely written in.
TEST(WellsCsv, NamesUnitsDefaultsAndLikelyUnits) {
  const std::string lean =
      "well,AddrHigh,AddrLow,gjs,Dp_mm,Lp (m),Hd_m,Gcd1,Gzj1 [mm],n,sl\n"
      "W1,1,5,1,56,1000,300,1000,22,6,3\n";
  Result<std::vector<WellRow>> rows = ParseWellsCsv(lean, "w.csv", "2026-12-01");
  ASSERT_TRUE(rows.ok()) << rows.status().message();
  const std::vector<std::string>& columns = ParameterColumns();
  // The values of a row stand in the order of ParameterColumns(), so a name is looked up there for
  // its index. For an unknown name the index is the column count, and at() throws instead of
  // reading past the end.
  auto value = [&](const char* name) {
    const size_t i = static_cast<size_t>(
        std::find(columns.begin(), columns.end(), name) - columns.begin());
    return rows->at(0).values.at(i);
  };
  EXPECT_EQ(value("Dp"), "56");
  EXPECT_EQ(value("Dn"), "62");      // default
  EXPECT_EQ(value("H"), "1000");     // default: Lp
  EXPECT_EQ(value("Smd"), "1000");   // default
  EXPECT_EQ(value("Gcd2"), "0");     // a section not used

  // Any subset of the columns: what is left out (or empty) takes its
  // default, derived ones from what is given, and is named as assumed; a
  // well without an address gets no GT.cfg line.
  const struct {
    std::string text;
    std::vector<std::pair<const char*, const char*>> values;
    std::vector<std::string> assumed;
    bool addressed;
  } subsets[] = {
      {"well\nW1\n",
       {{"gjs", "1"}, {"Dp", "44"}, {"Lp", "1000"}, {"H", "1000"}, {"Gcd1", "1000"}, {"Gzj1", "22"}},
       {"gjs", "Dp", "Dn", "Lp", "Pwh", "Smd", "Tyqmd", "Yymd", "Bo", "Rp", "Vw", "Rs", "U1", "Ug",
        "Hd", "H", "Z", "Gcd1", "Gzj1", "n", "sl"},
       false},
      {"well,Lp,Dp\nW1,1500,38\n",
       {{"Lp", "1500"}, {"H", "1500"}, {"Gcd1", "1500"}, {"Dp", "38"}},
       {"gjs", "Dn", "Pwh", "Smd", "Tyqmd", "Yymd", "Bo", "Rp", "Vw", "Rs", "U1", "Ug", "Hd", "H",
        "Z", "Gcd1", "Gzj1", "n", "sl"},
       false},
      {"well,gjs,Gcd1,Gzj1,Gcd2,Gzj2,n,sl,AddrHigh,AddrLow\nW1,2,600,25,400,22,5,2.5,1,7\n",
       {{"Lp", "1000"}, {"Gcd1", "600"}, {"Gcd2", "400"}, {"Gzj3", "0"}},
       {"Dp", "Dn", "Lp", "Pwh", "Smd", "Tyqmd", "Yymd", "Bo", "Rp", "Vw", "Rs", "U1", "Ug", "Hd",
        "H", "Z"},
       true},
      {"well,Dp,AddrHigh,AddrLow\nW1,,,\n",  // empty is left out
       {{"Dp", "44"}},
       {"gjs", "Dp", "Dn", "Lp", "Pwh", "Smd", "Tyqmd", "Yymd", "Bo", "Rp", "Vw", "Rs", "U1", "Ug",
        "Hd", "H", "Z", "Gcd1", "Gzj1", "n", "sl"},
       false},
  };
  for (const auto& c : subsets) {
    SCOPED_TRACE(c.text);
    Result<std::vector<WellRow>> parsed = ParseWellsCsv(c.text, "w.csv", "2026-12-01");
    ASSERT_TRUE(parsed.ok()) << parsed.status().message();
    const WellRow& w = parsed->at(0);
    for (const auto& [column, expected] : c.values) {
      const size_t i = static_cast<size_t>(
          std::find(columns.begin(), columns.end(), column) - columns.begin());
      EXPECT_EQ(w.values.at(i), expected) << column;
    }
    EXPECT_EQ(w.assumed, c.assumed);
    // Empty address fields count as no address, even though the header has both columns.
    EXPECT_EQ(w.address.has_value(), c.addressed);
  }

  const std::string head = "JingM,AddrHigh,AddrLow,gjs,Dp,Lp,Hd,Gcd1,Gzj1,n,sl\n";
  // Here 0.056 is 56 mm written in m, 0.022 is 22 mm written in m, and a stroke of 118 is about 3
  // m written in inches. The value is refused with a hint and not converted. Rod lengths are
  // checked against each other too: 900 m of rods cannot reach a pump at 1000 m.
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"Dp,Lp\n56,1000\n", "w.csv:1: the header has no column JingM (the well name"},
      {"JingM,AddrHigh,Dp\nW1,1,56\n", "w.csv:1: the header has AddrHigh but no AddrLow"},
      {"JingM,gjs,Gcd1,Gzj1\nW1,2,600,25\n",
       "w.csv:2: well W1: gjs = 2 but rod section 2 has no length"},
      {head + "W1,1,5,1,0.056,1000,300,1000,22,6,3\n",
       "w.csv:2: column Dp: Dp (plunger diameter) = 0.056 mm is not plausible: it lies between "
       "12 and 150 mm; is it in m?"},
      {head + "W1,1,5,1,56,1000,300,1000,0.022,6,3\n",
       "w.csv:2: column Gzj1: Gzj1 (diameter of rod section 1) = 0.022 mm is not plausible: it "
       "lies between 12 and 45 mm; is it in m?"},
      {head + "W1,1,5,1,56,1000,300,1000,22,6,118\n",
       "w.csv:2: column sl: sl (stroke length) = 118 m is not plausible: it lies between 0.2 and "
       "15 m; is it in in?"},
      {head + "W1,1,5,1,56,1000,300,900,22,6,3\n",
       "w.csv:2: column Gcd1: the rod sections add up to 900 m, but the pump is at Lp 1000 m"},
      {"JingM,AddrHigh,AddrLow,Dp_in\n", "w.csv:1: column 4: unknown column 'Dp_in'"},
      // The optional loading columns, checked as the well's other values.
      {"JingM,AddrHigh,AddrLow,gjs,Dp,Lp,Hd,Gcd1,Gzj1,n,sl,RodGrades\n"
       "W1,1,5,1,56,1000,300,1000,22,6,3,Z\n",
       "w.csv:2: well W1: rod grade \"Z\" is not one of K, C, D, KD"},
      {"JingM,AddrHigh,AddrLow,gjs,Dp,Lp,Hd,Gcd1,Gzj1,n,sl,Unit,CbMoment\n"
       "W1,1,5,1,56,1000,300,1000,22,6,3,C-80D-133-48,lots\n",
       "w.csv:2: well W1: column CbMoment: 'lots' is not a number"},
      {"JingM,AddrHigh,AddrLow,gjs,Dp,Lp,Hd,Gcd1,Gzj1,n,sl,Unit,UnitGeometry\n"
       "W1,1,5,1,56,1000,300,1000,22,6,3,C-80D-133-48,1.6/1.6/1.6/2.5/0.2/0.6\n",
       "w.csv:2: well W1: column UnitGeometry: unit: the pitman cannot reach the crank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Result<std::vector<WellRow>> bad = ParseWellsCsv(c.text, "w.csv", "2026-12-01");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.status().message().rfind(c.message, 0), 0u) << bad.status().message();
  }
  // The template parses as it is (its comments skipped) and its sample row
  // is a well.
  rows = ParseWellsCsv(WellsTemplate(), "template.csv", "2026-12-01");
  // ASSERT and not EXPECT, since the lines below read the first row and must not run on a failed
  // result.
  ASSERT_TRUE(rows.ok()) << rows.status().message();
  EXPECT_EQ(rows->at(0).name, "W-1");
  EXPECT_EQ(rows->at(0).loading.at("Unit"), "C-114D-133-54");
}

}  // namespace
}  // namespace tervolin::app
