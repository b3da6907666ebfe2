// Card exports: the unit table, the three shapes, the refusals with their
// messages, counter-clockwise cards, and a round trip from simulated cards
// written in other units back to the card the tables would hold.
#include "tervolin/card_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tervolin/pump_card.h"

namespace tervolin {
namespace {

// Unit names are accepted in either case and by synonym (CM, inches, DAN), and each must map to
// its exact factor to metres or newtons. The canonical short name comes back from PositionUnitName
// and LoadUnitName, whichever synonym was given.
TEST(CardImportUnits, NamesAndFactors) {
  const struct {
    const char* name;
    double metres;
  } positions[] = {{"m", 1},          {"CM", 0.01},  {"mm", 0.001},  {"in", 0.0254},
                   {"inches", 0.0254}, {"ft", 0.3048}, {"feet", 0.3048}};
  for (const auto& p : positions) {
    const Result<PositionUnit> u = PositionUnitFromName(p.name);
    ASSERT_TRUE(u.ok()) << p.name;
    EXPECT_DOUBLE_EQ(MetresPer(*u), p.metres) << p.name;
  }
  const struct {
    const char* name;
    double newtons;
  } loads[] = {{"kN", 1000},       {"n", 1},       {"lbf", 4.4482216152605},
               {"klbf", 4448.2216152605}, {"kgf", 9.80665}, {"kg", 9.80665},
               {"daN", 10},       {"DAN", 10},    {"tf", 9806.65}};
  for (const auto& l : loads) {
    const Result<LoadUnit> u = LoadUnitFromName(l.name);
    ASSERT_TRUE(u.ok()) << l.name;
    EXPECT_DOUBLE_EQ(NewtonsPer(*u), l.newtons) << l.name;
  }
  // An unknown name is quoted back along with the accepted list, so a new unit also changes this
  // text.
  EXPECT_EQ(PositionUnitFromName("yd").status().message(),
            "position unit \"yd\" is not one of m, cm, mm, in, ft");
  // A bare "t" stays refused although "tf" is accepted above.
  EXPECT_FALSE(LoadUnitFromName("t").ok());
  EXPECT_EQ(PositionUnitName(PositionUnit::kInch), "in");
  EXPECT_EQ(LoadUnitName(LoadUnit::kKilogramForce), "kgf");
}

// A harmonic 3 m card of n points, 20..60 kN, clockwise, from the bottom.
struct Plain {
  // Parallel arrays: entry k of both is one point. Loads are in kN here but imported cards hold
  // newtons, so comparisons multiply by 1000.
  std::vector<double> position_m, load_kn;
};
// Samples one closed stroke without repeating the first point at the end. With the defaults, k = 0
// is 0 m, k = 10 is 1.5 m going up, k = 20 is the 3 m top and k = 30 is 1.5 m coming down.
// Starting at the bottom matters: the tests compare imported points index by index.
Plain PlainCard(int n = 40, double stroke = 3) {
  Plain c;
  for (int k = 0; k < n; ++k) {
    const double phase = 2 * 3.14159265358979 * k / n;
    c.position_m.push_back(stroke * (1 - std::cos(phase)) / 2);
    // At 1.5 m the load is 60 kN on the way up (k = 10) and 20 kN on the way down (k = 30). That
    // is what makes the card clockwise, so the importer must leave its order alone.
    c.load_kn.push_back(40 + 20 * std::sin(phase));  // more load up than down
  }
  return c;
}

// Writes each value times scale, so scale is file units per unit of v. A one-element vector gives
// a single number, in which case sep is not used.
std::string Join(const std::vector<double>& v, double scale, const char* sep) {
  std::string out;
  char text[32];
  for (size_t k = 0; k < v.size(); ++k) {
    // Six significant digits set the rounding that the tolerances below must allow for: 3 m in
    // inches becomes 118.11, and 60 kN in pounds-force becomes 13488.5.
    std::snprintf(text, sizeof text, "%.6g", v[k] * scale);
    out += (k ? sep : "") + std::string(text);
  }
  return out;
}

// One line per point. The key is put in front as it stands, so it must bring its own trailing
// delimiter, or be empty when there are no leading columns. Each line ends in a newline, so two
// results can be joined into a file of two cards.
std::string PointRows(const Plain& c, const std::string& key, double ps, double ls,
                      const char* sep) {
  std::string out;
  for (size_t k = 0; k < c.position_m.size(); ++k) {
    out += key + Join({c.position_m[k]}, ps, "") + sep + Join({c.load_kn[k]}, ls, "") + "\n";
  }
  return out;
}

// Every case writes the same PlainCard in another layout, so one set of expected points serves all
// of them. A new case only needs its text, its options and the card data expected for the first
// card.
TEST(CardImportShapes, EveryShapeAndDelimiter) {
  const Plain c = PlainCard();
  const std::string p_in = Join(c.position_m, 1 / 0.0254, ","),
                    l_lbf = Join(c.load_kn, 1000 / 4.4482216152605, ",");
  // For the pipe file, whose header names no units.
  CardImportOptions in_lbf;
  in_lbf.position_unit = PositionUnit::kInch;
  in_lbf.load_unit = LoadUnit::kPoundForce;
  // Default options: the file itself has to supply units, well and time.
  CardImportOptions none;
  CardImportOptions one;
  // Gives what a bare point file lacks, but leaves the units unset so that they must come from the
  // header.
  one.well = "W9", one.time = "2026-03-01 08:00", one.strokes_per_minute = 6;
  // Files without a header: what their columns hold comes from the caller.
  auto headerless = [&](std::vector<CardColumn> columns, LoadUnit load, char delimiter = '\0') {
    // Starts from one, since a file without a header cannot name its well, time or rate either. A
    // delimiter of '\0' means the case gives none and the reader has to find it from the text.
    CardImportOptions o = one;
    o.position_unit = PositionUnit::kMetre;
    o.load_unit = load;
    o.header_columns = std::move(columns);
    o.delimiter = delimiter;
    return o;
  };
  std::string loads_first_blanks, semicolons;
  for (size_t k = 0; k < c.position_m.size(); ++k) {
    // Leading blanks, a run of five between the columns and one trailing blank must not count as
    // empty columns. The factor 100 turns kN into daN, so 40 kN is written as 4000.
    loads_first_blanks += "  " + Join({c.load_kn[k]}, 100, "") + "     " +
                          Join({c.position_m[k]}, 1, "") + " \n";
    // Tonnes-force per kN is 1000 / 9806.65, so 40 kN is written as 4.07886.
    semicolons += Join({c.position_m[k]}, 1, "") + ";" + Join({c.load_kn[k]}, 1000 / 9806.65, "") +
                  "\n";
  }
  // The field cards is the number of cards in the file, while well, time and spm describe the
  // first card only. An spm of 0 means that neither the file nor the options give a rate.
  const struct {
    const char* name;
    std::string text;
    CardImportOptions options;
    CardFileShape shape;
    size_t cards;
    const char* well;
    const char* time;
    double spm;
  } cases[] = {
      {"rows, pipes, lists with commas",
       "Well Name|Card Time|SPM|Stroke Length|Surface Positions|Surface Loads|Other\n"
       "W1|2020-10-04T14:45:49.0000000Z|6|118.11|" + p_in + "|" + l_lbf + "|x\n"
       "W1|2020-10-04T15:45:49Z|6|118.11|" + p_in + "|" + l_lbf + "|x\n",
       in_lbf, CardFileShape::kRows, 2, "W1", "2020-10-04 14:45:49", 6},
      {"rows, commas, quoted lists, units in the header",
       "well,time,spm,positions (m),loads [kN]\nW2,2026-01-02 03:04:05,5.5,\"" +
           Join(c.position_m, 1, ",") + "\",\"" + Join(c.load_kn, 1, ",") + "\"\n",
       none, CardFileShape::kRows, 1, "W2", "2026-01-02 03:04:05", 5.5},
      {"rows, semicolons, lists with blanks",
       "JingM;timestamp;spm;surface_positions_mm;surface_loads_kgf\nW3;01.02.2026 10:30;4;" +
           Join(c.position_m, 1000, " ") + ";" + Join(c.load_kn, 1000 / 9.80665, " ") + "\n",
       none, CardFileShape::kRows, 1, "W3", "2026-02-01 10:30:00", 4},
      {"points, well and time keys, tabs",
       "well\tdatetime\tposition_cm\tload_N\n" +
           PointRows(c, "W4\t2026-05-06 07:08\t", 100, 1000, "\t") +
           PointRows(c, "W4\t2026-05-06 08:08\t", 100, 1000, "\t"),
       none, CardFileShape::kPoints, 2, "W4", "2026-05-06 07:08:00", 0},
      {"points, a card id",
       "card,position_ft,load_klbf\n" + PointRows(c, "a,", 1 / 0.3048, 1 / 4.4482216152605, ",") +
           PointRows(c, "b,", 1 / 0.3048, 1 / 4.4482216152605, ","),
       one, CardFileShape::kPoints, 2, "W9", "2026-03-01 08:00:00", 6},
      {"card, options give well, time and rate",
       "position_m,load_kN\n" + PointRows(c, "", 1, 1, ","), one, CardFileShape::kCard, 1, "W9",
       "2026-03-01 08:00:00", 6},
      {"card, measured times give the rate",
       [&] {
         // Forty samples 0.25 s apart end at 9.75 s, but the stroke closes one step later, at 10
         // s, which gives the expected 6 strokes per minute. Dividing by the 9.75 s between first
         // and last sample would give about 6.15.
         std::string t = "time_s,position_m,load_kN\n";
         for (size_t k = 0; k < c.position_m.size(); ++k) {
           t += Join({k * 0.25}, 1, "") + "," + Join({c.position_m[k]}, 1, "") + "," +
                Join({c.load_kn[k]}, 1, "") + "\n";
         }
         return t;
       }(),
       [] {
         // The rate is left out here, so the expected 6 can only come from the time column.
         CardImportOptions o;
         o.well = "W5", o.time = "2026-03-01";
         return o;
       }(),
       CardFileShape::kCard, 1, "W5", "2026-03-01 00:00:00", 6},
      {"two lines, positions then loads, tabs, blank lines between",
       Join(c.position_m, 1, "\t") + "\n\n\n" + Join(c.load_kn, 1, "\t") + "\n",
       headerless({}, LoadUnit::kKilonewton), CardFileShape::kCard, 1, "W9",
       "2026-03-01 08:00:00", 6},
      {"two lines, loads first as said",
       Join(c.load_kn, 1, "\t") + "\n" + Join(c.position_m, 1, "\t") + "\n",
       headerless({CardColumn::kLoads, CardColumn::kPositions}, LoadUnit::kKilonewton),
       CardFileShape::kCard, 1, "W9", "2026-03-01 08:00:00", 6},
      {"no header, runs of blanks, loads first in daN", loads_first_blanks,
       headerless({CardColumn::kLoads, CardColumn::kPositions}, LoadUnit::kDecanewton),
       CardFileShape::kCard, 1, "W9", "2026-03-01 08:00:00", 6},
      {"no header, semicolons given, loads in tf", semicolons,
       headerless({CardColumn::kPositions, CardColumn::kLoads}, LoadUnit::kTonneForce, ';'),
       CardFileShape::kCard, 1, "W9", "2026-03-01 08:00:00", 6},
      {"blanks between named columns", "position_m   load_kN\n" + PointRows(c, "", 1, 1, "  "), one,
       CardFileShape::kCard, 1, "W9", "2026-03-01 08:00:00", 6},
  };
  for (const auto& k : cases) {
    const Result<CardImport> r = ReadCardExport(k.text, k.options);
    ASSERT_TRUE(r.ok()) << k.name << ": " << r.status().message();
    EXPECT_EQ(r->shape, k.shape) << k.name;
    // Refusals are reported before the card count is asserted, because that assertion ends the
    // test and would hide the reason a card is missing.
    for (const CardImportRefusal& x : r->refused) ADD_FAILURE() << k.name << ": " << x.reason;
    ASSERT_EQ(r->cards.size(), k.cards) << k.name;
    const ImportedCard& card = r->cards[0];
    EXPECT_EQ(card.well, k.well) << k.name;
    EXPECT_EQ(card.time, k.time) << k.name;
    EXPECT_NEAR(card.strokes_per_minute, k.spm, 1e-9) << k.name;
    // The source card is already clockwise, so a set flag would mean the orientation was
    // misjudged.
    EXPECT_FALSE(card.reversed) << k.name;
    ASSERT_EQ(card.position_m.size(), c.position_m.size()) << k.name;
    // The coarsest loads are the pounds-force ones: near 13488.5 the last digit is 0.1 lbf, so
    // rounding costs up to about 0.22 N, inside the 0.5 N allowed.
    for (size_t i = 0; i < c.position_m.size(); ++i) {
      ASSERT_NEAR(card.position_m[i], c.position_m[i], 1e-5) << k.name << " point " << i;
      ASSERT_NEAR(card.load_n[i], c.load_kn[i] * 1000, 0.5) << k.name << " point " << i;
    }
    // Point times are expected only when a rate is known, either given or measured. They spread
    // the stroke evenly: at 6 strokes per minute the period is 10 s, so point 4 of 40 falls at 1
    // s.
    if (k.spm > 0) {
      ASSERT_EQ(card.time_s.size(), c.position_m.size()) << k.name;
      EXPECT_NEAR(card.time_s[4], 60 / k.spm * 4 / 40, 1e-9) << k.name;
    }
  }
  // Other columns are named, for --verbose.
  const Result<CardImport> r = ReadCardExport(cases[0].text, in_lbf);
  // Being the only name listed also shows that the other headings, "Stroke Length" among them,
  // were recognised.
  EXPECT_EQ(r->ignored_columns, std::vector<std::string>{"Other"});
}

TEST(CardImportShapes, ColumnsNamedByTheCallerAndShapeForced) {
  const Plain c = PlainCard();
  const std::string text = "Bohrung,Zeit,Weg,Kraft\n" + PointRows(c, "B1,2026-04-01 00:00,", 1,
                                                                    1, ",");
  CardImportOptions o;
  o.position_unit = PositionUnit::kMetre, o.load_unit = LoadUnit::kKilonewton;
  // Without column names from the caller the whole file is refused. The message lists the header's
  // own names, so the user can pick one for the option.
  EXPECT_EQ(ReadCardExport(text, o).status().message(),
            "no positions column: the header names \"Bohrung\", \"Zeit\", \"Weg\", \"Kraft\"; "
            "name it with --column positions=NAME");
  for (const auto& [role, name] : {std::pair{"well", "Bohrung"}, std::pair{"time", "zeit"},
                                   std::pair{"positions", "WEG"}, std::pair{"load", "Kraft"}}) {
    // "zeit" and "WEG" differ in case from the header on purpose: the caller's names must match
    // regardless of case. The role "load" is likewise accepted in the singular.
    o.columns.push_back({CardColumnFromName(role).value(), name});
  }
  Result<CardImport> r = ReadCardExport(text, o);
  ASSERT_TRUE(r.ok()) << r.status().message();
  // Well and time columns with one position and one load per line are recognised as the points
  // shape without being told.
  EXPECT_EQ(r->shape, CardFileShape::kPoints);
  ASSERT_EQ(r->cards.size(), 1u);
  EXPECT_EQ(r->cards[0].well, "B1");
  // The same text read with a forced shape must report that shape instead of the detected one.
  o.shape = CardFileShape::kCard;
  r = ReadCardExport(text, o);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->shape, CardFileShape::kCard);
  // The file was readable without a rate column, but a column the caller names must exist, so a
  // misspelt name is refused and not ignored.
  o.columns.push_back({CardColumn::kSpm, "Tempo"});
  EXPECT_EQ(ReadCardExport(text, o).status().message(), "no column \"Tempo\" for spm in the header");
}

// The card times exports write, as the tables write them; the ones they
// cannot hold are refused.
TEST(CardImportShapes, CardTimes) {
  // Fractions of a second and zone suffixes are dropped without shifting the clock: 14:45:49+03:00
  // stays 14:45:49. Missing seconds or a missing time of day become zeros. Dates must exist, so 29
  // February passes in 2024 and is refused in 2023.
  const struct {
    const char* written;
    const char* stored;  // empty: refused
  } times[] = {
      {"2020-10-04T14:45:49.0000000Z", "2020-10-04 14:45:49"},
      {"2020-10-04 14:45:49+03:00", "2020-10-04 14:45:49"},
      {"2023-11-18 01:30", "2023-11-18 01:30:00"},
      {"2023/11/18 1:30:05", "2023-11-18 01:30:05"},
      {"18.11.2023 01:30", "2023-11-18 01:30:00"},
      {"2024-02-29", "2024-02-29 00:00:00"},
      {"2023-02-29 00:00", ""},
      {"2026-13-01 00:00", ""},
      {"2026-01-01 24:00", ""},
      {"1999-12-31 23:59", ""},
      {"yesterday", ""},
      {"11/18/2023 01:30", ""},  // month or day first cannot be told
  };
  const Plain c = PlainCard();
  CardImportOptions o;
  o.position_unit = PositionUnit::kMetre, o.load_unit = LoadUnit::kKilonewton;
  for (const auto& t : times) {
    const Result<CardImport> r = ReadCardExport("well|time|positions|loads\nW1|" +
                                                    std::string(t.written) + "|" +
                                                    Join(c.position_m, 1, ",") + "|" +
                                                    Join(c.load_kn, 1, ",") + "\n",
                                                o);
    // A bad time costs only its card: the read itself still succeeds, and the card is left out of
    // cards.
    ASSERT_TRUE(r.ok()) << t.written;
    if (*t.stored) {
      ASSERT_EQ(r->cards.size(), 1u) << t.written;
      EXPECT_EQ(r->cards[0].time, t.stored) << t.written;
    } else {
      EXPECT_TRUE(r->cards.empty()) << t.written;
    }
  }
}

// A whole file refused names the option; a card refused says why, with
// the unit it was likely in.
// A file without a header whose columns are not said, or said wrong, is
// refused with what to give; a card missing its well, time and rate says
// all three at once.
TEST(CardImportRefusals, HeaderlessFilesAndMissingParts) {
  // Units are given throughout, so no refusal here can be about a missing unit.
  CardImportOptions si;
  si.position_unit = PositionUnit::kMetre, si.load_unit = LoadUnit::kKilonewton;
  const Plain c = PlainCard();
  std::string two_columns;
  for (size_t k = 0; k < c.position_m.size(); ++k) {
    two_columns += Join({c.position_m[k]}, 1, "") + " " + Join({c.load_kn[k]}, 1, "") + "\n";
  }
  CardImportOptions three = si;
  three.header_columns = {CardColumn::kPositions, CardColumn::kLoads, CardColumn::kPointTime};
  // The right columns for two_columns. They are an error on a file that has a header, and further
  // down they let the bare file be read.
  CardImportOptions named = si;
  named.header_columns = {CardColumn::kPositions, CardColumn::kLoads};
  // The last case has 14 headings, of which the message spells out 12 and counts the remaining 2,
  // so a wide file does not flood it.
  const struct {
    std::string text;
    CardImportOptions options;
    const char* message;
  } cases[] = {
      {two_columns, si,
       "the file has no header line: give --columns to say what its 2 columns hold, in order"},
      {two_columns, three, "--columns names 3 columns, but line 1 has 2"},
      {"position_m,load_kN\n1,2\n", named,
       "--columns names the columns of a file without a header line; this one has a header"},
      {Join(c.position_m, 1, ",") + "\n" + Join(c.load_kn, 1, ",") + ",7\n", si,
       "the file holds a card across two lines, but line 1 has 40 values and line 2 41"},
      {"p,l,a,b,c,d,e,f,g,h,i,j,k,m\n1,2,3,4,5,6,7,8,9,10,11,12,13,14\n", si,
       "no positions column: the header names \"p\", \"l\", \"a\", \"b\", \"c\", \"d\", \"e\", "
       "\"f\", \"g\", \"h\", \"i\", \"j\" and 2 more"},
  };
  for (const auto& k : cases) {
    const Result<CardImport> r = ReadCardExport(k.text, k.options);
    ASSERT_FALSE(r.ok()) << k.text;
    // Matches the start of the message only, so text after the expected part does not fail the
    // case.
    EXPECT_EQ(r.status().message().rfind(k.message, 0), 0u) << r.status().message();
  }
  // With the columns named the file is readable, so the refusal moves from the file to its one
  // card. All missing parts come in a single reason, joined by semicolons, so the user can mend
  // them in one go.
  const Result<CardImport> bare = ReadCardExport(two_columns, named);
  ASSERT_TRUE(bare.ok()) << bare.status().message();
  ASSERT_EQ(bare->refused.size(), 1u);
  EXPECT_EQ(bare->refused[0].reason,
            "no well name: give --well or a well column; no time: give --time or a time column; "
            "no stroke rate: give --spm N or a rate column");
}

TEST(CardImportRefusals, MessagesSayWhatToDo) {
  const Plain c = PlainCard();
  // Builds a file of one card with positions scaled by ps and loads by ls, while the options go on
  // claiming m and kN. The stroke field is blank by default, which must read as not given, and
  // otherwise is in the positions' unit.
  auto rows = [&](double ps, double ls, const std::string& extra_stroke = "") {
    return "well|time|stroke|positions|loads\nW1|2026-01-01 00:00|" + extra_stroke + "|" +
           Join(c.position_m, ps, ",") + "|" + Join(c.load_kn, ls, ",") + "\n";
  };
  CardImportOptions si;
  si.position_unit = PositionUnit::kMetre, si.load_unit = LoadUnit::kKilonewton;
  // The first four cases are the 3 m, 60 kN card in a wrong unit: 3 / 0.0254 reads as 118.1 m and
  // 60 kN in pounds-force as 13488 kN. The two-stroke card has 80 points, within the 8 to 1024
  // allowed, so its shape and not its size refuses it. Unequal lists are reported as such even
  // where one is also too short.
  const struct {
    const char* name;
    std::string text;
    std::string reason;
  } cards[] = {
      {"inches read as metres", rows(1 / 0.0254, 1),
       "stroke 118.1 m: are the positions in inches? --position-unit in"},
      {"millimetres read as metres", rows(1000, 1),
       "stroke 3000 m: are the positions in millimetres? --position-unit mm"},
      {"pounds-force read as kilonewtons", rows(1, 1000 / 4.4482216152605),
       "peak load 13488 kN: are the loads in pounds-force? --load-unit lbf"},
      {"newtons read as kilonewtons", rows(1, 1000),
       "peak load 60000 kN: are the loads in newtons? --load-unit N"},
      {"positions past the stroke", rows(1, 1, "2"),
       "positions run from 0 to 3 m, outside the stroke of 2 m the file gives (is the stroke in "
       "the positions' unit?)"},
      {"two strokes",
       "well|time|positions|loads\nW1|2026-01-01|" + Join(c.position_m, 1, ",") + "," +
           Join(c.position_m, 1, ",") + "|" + Join(c.load_kn, 1, ",") + "," +
           Join(c.load_kn, 1, ",") + "\n",
       "the card holds 2 strokes; a card is one stroke"},
      {"a time the tables cannot hold",
       "well|time|positions|loads\nW1|1999-12-31 23:00|" + Join(c.position_m, 1, ",") + "|" +
           Join(c.load_kn, 1, ",") + "\n",
       "time \"1999-12-31 23:00\" is not yyyy-mm-dd hh:mm[:ss] in 2000..2099"},
      {"lists of different lengths",
       "well|time|positions|loads\nW1|2026-01-01|1,2,3,4,5,6,7,8,9|1,2,3\n",
       "9 positions but 3 loads"},
      {"too few points", "well|time|positions|loads\nW1|2026-01-01|1,2,3|1,2,3\n",
       "3 points; a card has 8 to 1024"},
      {"a list that is not numbers", "well|time|positions|loads\nW1|2026-01-01|1,2,x|1,2,3\n",
       "positions are not a list of numbers"},
  };
  for (const auto& k : cards) {
    const Result<CardImport> r = ReadCardExport(k.text, si);
    ASSERT_TRUE(r.ok()) << k.name << ": " << r.status().message();
    EXPECT_TRUE(r->cards.empty()) << k.name;
    ASSERT_EQ(r->refused.size(), 1u) << k.name;
    EXPECT_EQ(r->refused[0].where, "line 2") << k.name;
    EXPECT_EQ(r->refused[0].reason, k.reason) << k.name;
  }
  // No unit known: the import stops and names the option.
  CardImportOptions py;
  // The caller can set how the option is spelt in messages, here as a keyword argument. The load
  // unit is given, so only the position unit is missing.
  py.position_unit_option = "position_unit=";
  py.load_unit = LoadUnit::kKilonewton;
  EXPECT_EQ(ReadCardExport(rows(1, 1), py).status().message(),
            "the positions' unit is not known: give position_unit= m|cm|mm|in|ft (or name it in "
            "the header, e.g. position_m)");
  EXPECT_EQ(ReadCardExport("", si).status().message(), "no header line (the file is empty)");
}

// A card in reverse time order comes back in its physical order, flagged,
// the same card from its lowest point.
TEST(CardImportOrientation, CounterClockwiseCardsAreTurned) {
  const Plain c = PlainCard(60);
  // Reversing both lists together keeps each position with its load. The lowest point is now the
  // last row, so the importer has to put it first again for the comparison below to hold index by
  // index.
  Plain backwards = c;
  std::reverse(backwards.position_m.begin(), backwards.position_m.end());
  std::reverse(backwards.load_kn.begin(), backwards.load_kn.end());
  CardImportOptions o;
  o.well = "W1", o.time = "2026-01-01", o.strokes_per_minute = 6;
  const Result<CardImport> r =
      ReadCardExport("position_m,load_kN\n" + PointRows(backwards, "", 1, 1, ","), o);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->cards.size(), 1u);
  const ImportedCard& card = r->cards[0];
  EXPECT_TRUE(card.reversed);
  for (size_t k = 0; k < c.position_m.size(); ++k) {
    // The tolerances follow from the six digits written: at most 0.000005 m on positions up to 3
    // m, and 0.05 N on loads up to 60 kN.
    EXPECT_NEAR(card.position_m[k], c.position_m[k], 1e-5) << k;
    EXPECT_NEAR(card.load_n[k], c.load_kn[k] * 1000, 0.1) << k;
  }
}

// Simulated cards written in each shape in another unit, rounded as an
// export writes them, come back as the card the tables hold within the
// units' resolution: a millimetre of travel, a hundredth of a kN.
TEST(CardImportRoundTrip, SimulatedCardsInEveryShapeAndUnit) {
  // The expected values are taken from the simulated card itself, so the added load noise roughens
  // the curve without needing a wider tolerance.
  SimulationInput well;
  well.rods = {{1000, 0.022}};
  well.pump_depth_m = 1000, well.plunger_diameter_m = 0.056, well.fluid_density_kg_m3 = 950;
  well.strokes_per_minute = 6, well.stroke_m = 3, well.intake_pressure_pa = 1e6;
  well.points = 180;
  well.load_noise_n = 200;
  well.pump = TypicalPumpModel(PumpCondition::kFluidPound).value();
  const SimulatedCard sim = SimulateSurfaceCard(well).value();
  Plain c;
  for (size_t k = 0; k < sim.position_m.size(); ++k) {
    c.position_m.push_back(sim.position_m[k]);
    c.load_kn.push_back(sim.load_n[k] / 1000);
  }
  // The figure measures travel from the card's lowest point, so this offset is taken off before
  // positions are compared.
  const double low = *std::min_element(c.position_m.begin(), c.position_m.end());
  const struct {
    const char* unit_p;
    const char* unit_l;
    double ps, ls;        // file units per m and per kN
    double p_res, l_res;  // what the file's 6 digits and the table leave, m and N
  } units[] = {
      {"in", "lbf", 1 / 0.0254, 1000 / 4.4482216152605, 1e-3, 10},
      {"mm", "kgf", 1000, 1000 / 9.80665, 1e-3, 10},
      {"ft", "klbf", 1 / 0.3048, 1 / 4.4482216152605, 1e-3, 10},
      {"cm", "N", 100, 1000, 1e-3, 10},
  };
  for (const auto& u : units) {
    // Positions carry their unit as a suffix and loads in brackets, so both ways of naming a unit
    // in a header are read.
    const std::string suffix = std::string("_") + u.unit_p;
    const std::string lsuffix = std::string(" (") + u.unit_l + ")";
    // One text per shape: rows with comma lists between semicolons, points with well and time
    // keys, and a bare card.
    const std::string texts[] = {
        "well;time;spm;positions" + suffix + ";loads" + lsuffix + "\nS1;2026-02-03 04:05:06;6;" +
            Join(c.position_m, u.ps, ",") + ";" + Join(c.load_kn, u.ls, ",") + "\n",
        "well,time,position" + suffix + ",load" + lsuffix + "\n" +
            PointRows(c, "S1,2026-02-03 04:05:06,", u.ps, u.ls, ","),
        "position" + suffix + "\tload" + lsuffix + "\n" + PointRows(c, "", u.ps, u.ls, "\t"),
    };
    // The bare card has no well, time or rate columns and the points file has no rate, so the
    // options supply them. No units are set: they must come from the header.
    CardImportOptions o;
    o.well = "S1", o.time = "2026-02-03 04:05:06", o.strokes_per_minute = 6;
    for (const std::string& text : texts) {
      const Result<CardImport> r = ReadCardExport(text, o);
      ASSERT_TRUE(r.ok()) << u.unit_p << ": " << r.status().message();
      ASSERT_EQ(r->cards.size(), 1u) << u.unit_p << " " << CardFileShapeName(r->shape);
      const Result<Figure> f = FigureOfImportedCard(r->cards[0]);
      ASSERT_TRUE(f.ok()) << f.status().message();
      ASSERT_EQ(f->PointCount, static_cast<int>(c.position_m.size()));
      EXPECT_NEAR(f->chongcheng, 3.0, 0.01);
      EXPECT_FLOAT_EQ(f->chongci, 6.0f);
      for (int k = 0; k < f->PointCount; ++k) {
        // The simulated card starts at its lowest point, so no rotation.
        const size_t i = static_cast<size_t>(k);
        // W is a fraction of the stroke, so W times chongcheng is metres above the lowest point.
        ASSERT_NEAR(f->Points[k].W * f->chongcheng, c.position_m[i] - low, u.p_res) << k;
        // F counts steps of 10 N: 40 kN is 4000. That step is the 10 N allowed in l_res.
        ASSERT_NEAR(f->Points[k].F * 10.0, c.load_kn[i] * 1000, u.l_res) << k;
        // Each position on a whole millimetre, as the table keeps it.
        const long double mm = static_cast<long double>(f->Points[k].W) * 1000 *
                               static_cast<long double>(f->chongcheng);
        // Half of a 3 m stroke, for example, is W = 0.5 and gives 1500 mm. The small margin is for
        // W being a float, which rarely holds such a fraction exactly.
        ASSERT_NEAR(static_cast<double>(mm), std::round(static_cast<double>(mm)), 1e-3) << k;
      }
      const Result<GTDATA> packet = PacketOfImportedCard(r->cards[0], 0x0105);
      ASSERT_TRUE(packet.ok());
      // The packet keeps the year as two digits, 26 for 2026.
      EXPECT_EQ(packet->Year, 26);
      EXPECT_EQ(packet->Second, 6);
      // Rate100 and Stroke100 are hundredths, so 6 strokes per minute is 600. The stroke is
      // checked against the figure's own value, as noise-free 3 m is only promised within 0.01.
      EXPECT_EQ(packet->Stroke100, std::lround(f->chongcheng * 100));
      EXPECT_EQ(packet->Rate100, 600);
    }
  }
}

}  // namespace
}  // namespace tervolin
