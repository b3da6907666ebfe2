// tervolin reanalyze end to end: cards stored before their wells had
// parameters analysed again, with every way a card can fail shown exactly
// as the command has always shown it, whatever the threads, and a field
// of several pages read once through.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app_test_env.h"
#include "tervolin/gbk.h"

namespace tervolin::testing {
namespace {

using app::FormatCaptureBinary;

// GT.cfg naming the wells at 1:5, 1:6, ... in the library's GBK.
std::string GtCfg(const std::vector<std::string>& wells) {
  std::string text = std::to_string(wells.size()) + "\r\n";
  for (size_t i = 0; i < wells.size(); ++i) {
    text += wells[i] + ";1;T;" + std::to_string(5 + i) + ";使能\r\n";
  }
  return Utf8ToGbk(text);
}

// W1..W5, 3 cards each, stored while no well had parameters; then W1, W2
// and W4 get theirs (W4's cannot be analysed: 5 rod sections), W3 has
// none still, the terminal of W5 is W6's now in GT.cfg, one packet of W1
// is gone and one card of W2 has its pump card already.
void MakeField(const TestField& field) {
  field.Write("GT.cfg", GtCfg({"W1", "W2", "W3", "W4", "W5"}));
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105, 0x0106, 0x0107, 0x0108, 0x0109}, 3)));
  CommandRun ingest = field.Run({"ingest", "--quiet", "cards.cap"});
  ASSERT_TRUE(Has(ingest.out, "15 cards: analysed 0, stored 15")) << ingest.out << ingest.err;
  field.Write("wells.csv", WellsCsv({"W1", "W2", "W3", "W4"}));
  CommandRun import = field.Run({"wells", "import", "wells.csv"});
  ASSERT_EQ(import.code, 0) << import.err;
  ASSERT_TRUE(field.db().Execute("DELETE FROM JingCS WHERE JingM = 'W3'").ok());
  ASSERT_TRUE(field.db().Execute("UPDATE JingCS SET gjs = 5 WHERE JingM = 'W4'").ok());
  field.Write("GT.cfg", GtCfg({"W1", "W2", "W3", "W4", "W6"}));
  ASSERT_TRUE(
      field.db().Execute("DELETE FROM dly WHERE ID = 'W1' AND timedata = '2026-12-1 0:10:0'").ok());
  ASSERT_TRUE(field.db()
                  .Execute("INSERT INTO PumpCard (ID, RQ, Fillage) VALUES ('W2', "
                           "'2026-12-01 00:00:00', 0.25)")
                  .ok());
}

// What the command showed for this field before its cards were read in
// pages and analysed on workers.
constexpr char kOut[] =
    R"(well  time                 stroke  rate   theory    prod.  effic.  fill  condition          result
                              m   /min    m3/d     m3/d
W1    2026-12-01 00:00:00    3.00  6.00    63.84    47.93   0.751  1.00  full               updated
W1    2026-12-01 00:20:00    3.00  6.00    63.84    47.93   0.751  1.00  full               updated
W2    2026-12-01 00:00:00    3.00  6.00    63.84    47.93   0.751  1.00  full               updated
W2    2026-12-01 00:10:00    3.00  6.00    63.84    47.93   0.751  1.00  full               updated
W2    2026-12-01 00:20:00    3.00  6.00    63.84    47.93   0.751  1.00  full               updated
W3    2026-12-01 00:00:00    3.00  6.00     0.00     0.00   0.000     -  -                  not analysed
W3    2026-12-01 00:10:00    3.00  6.00     0.00     0.00   0.000     -  -                  not analysed
W3    2026-12-01 00:20:00    3.00  6.00     0.00     0.00   0.000     -  -                  not analysed
15 cards without an analysis: updated 5, still not analysed 3, failed 7
)";
constexpr char kErr[] =
    R"(tervolin: warning: W1 2026-12-01 00:10:00: its packet is not in table dly; not analysed
tervolin: warning: W4 2026-12-01 00:00:00: its well's parameters cannot be analysed (gjs (number of rod sections) = 5: a rod string has 1, 2 or 3 sections); not analysed
tervolin: warning: W4 2026-12-01 00:10:00: its well's parameters cannot be analysed (gjs (number of rod sections) = 5: a rod string has 1, 2 or 3 sections); not analysed
tervolin: warning: W4 2026-12-01 00:20:00: its well's parameters cannot be analysed (gjs (number of rod sections) = 5: a rod string has 1, 2 or 3 sections); not analysed
tervolin: warning: W5 2026-12-01 00:00:00: GT.cfg now names the card's terminal W6; not updated
tervolin: warning: W5 2026-12-01 00:10:00: GT.cfg now names the card's terminal W6; not updated
tervolin: warning: W5 2026-12-01 00:20:00: GT.cfg now names the card's terminal W6; not updated
)";

TEST(Reanalyze, ShowsEveryCardAsAlwaysWhateverTheThreads) {
  for (const char* threads : {"1", "8", ""}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    TestField field;
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(MakeField(field));
    std::vector<std::string> args = {"reanalyze"};
    if (*threads) args.insert(args.end(), {"--threads", threads});
    CommandRun run = field.Run(args);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, kOut);
    EXPECT_EQ(run.err, kErr);
    // Updated: W1's two cards with packets and W2's three; W2's pump card
    // that was there stays as it was.
    EXPECT_EQ(field.Count("SELECT count(*) FROM Figure WHERE llcl > 0.001"), 5);
    EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard"), 5);
    EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard WHERE Fillage = 0.25"), 1);
  }
}

// The cards' lines, each "well time", in the order shown.
std::vector<std::string> Keys(const std::string& out) {
  std::vector<std::string> keys;
  std::istringstream in(out);
  std::string line, well, day, time;
  std::getline(in, line);
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream words(line);
    if (words >> well >> day >> time && day.size() == 10)
      keys.push_back(well + " " + day + " " + time);
  }
  return keys;
}

TEST(Reanalyze, ReadsAFieldOfManyPagesOnceThrough) {
  std::string first_out;
  for (const char* threads : {"1", "8"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    TestField field;
    ASSERT_FALSE(HasFatalFailure());
    field.Write("GT.cfg", GtCfg({"W1", "W2", "W3"}));
    field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105, 0x0106, 0x0107}, 260)));
    ASSERT_EQ(field.Run({"ingest", "--quiet", "cards.cap"}).code, 0);
    // W3 keeps no parameters: its cards stay unanalysed and are read once.
    field.Write("wells.csv", WellsCsv({"W1", "W2"}));
    ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
    CommandRun run = field.Run({"reanalyze", "--threads", threads});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Has(run.out,
                    "\n780 cards without an analysis: updated 520, still not analysed "
                    "260, failed 0\n"))
        << run.out.substr(run.out.size() - std::min<size_t>(run.out.size(), 300));
    const std::vector<std::string> keys = Keys(run.out);
    ASSERT_EQ(keys.size(), 780u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    EXPECT_EQ(field.Count("SELECT count(*) FROM Figure WHERE llcl > 0.001"), 520);
    EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard"), 520);
    if (first_out.empty()) {
      first_out = run.out;
    } else {
      EXPECT_EQ(run.out, first_out);
    }
    CommandRun again = field.Run({"reanalyze", "--threads", threads});
    EXPECT_TRUE(Has(again.out, "260 cards without an analysis: updated 0, still not analysed 260"))
        << again.err;
  }
}

// Rows of a statement, each as text.
std::vector<std::string> RowsOf(const TestField& field, const char* sql) {
  std::vector<std::string> out;
  Result<QueryResult> rows = field.db().Query(sql);
  EXPECT_TRUE(rows.ok()) << rows.status().message();
  if (!rows.ok()) return out;
  for (const auto& row : rows->rows) {
    std::string line;
    for (const auto& v : row) line += v.value_or("NULL") + "|";
    out.push_back(line);
  }
  return out;
}

// Cards stored before their wells had parameters and then reanalysed
// (two pages, updated while the next is read) end as the Figure rows an
// ingest stores when the parameters were there from the start, every
// column, with a pump card each. (The pump cards themselves come from the
// stored points, which the card text rounds: their figures differ from
// the ingest's in the fourth digit or so.)
TEST(Reanalyze, StoresTheRowsAnIngestWithParametersStores) {
  const std::string cards = FormatCaptureBinary(Cards({0x0105, 0x0106}, 200));
  TestField ingested;
  ASSERT_FALSE(HasFatalFailure());
  ingested.Write("wells.csv", WellsCsv({"W1", "W2"}));
  ASSERT_EQ(ingested.Run({"wells", "import", "wells.csv"}).code, 0);
  ingested.Write("cards.cap", cards);
  ASSERT_EQ(ingested.Run({"ingest", "--quiet", "cards.cap"}).code, 0);
  TestField reanalysed;
  ASSERT_FALSE(HasFatalFailure());
  reanalysed.Write("GT.cfg", GtCfg({"W1", "W2"}));
  reanalysed.Write("cards.cap", cards);
  ASSERT_EQ(reanalysed.Run({"ingest", "--quiet", "cards.cap"}).code, 0);
  reanalysed.Write("wells.csv", WellsCsv({"W1", "W2"}));
  ASSERT_EQ(reanalysed.Run({"wells", "import", "wells.csv"}).code, 0);
  CommandRun run = reanalysed.Run({"reanalyze"});
  EXPECT_EQ(run.code, 0) << run.err;
  for (const char* sql :
       {"SELECT ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, llcl, cl, p "
        "FROM Figure ORDER BY ID, RQ",
        "SELECT ID, RQ, PointCount FROM PumpCard ORDER BY ID, RQ"}) {
    const std::vector<std::string> want = RowsOf(ingested, sql);
    EXPECT_EQ(want.size(), 400u) << sql;
    EXPECT_TRUE(RowsOf(reanalysed, sql) == want) << "the reanalysed rows differ: " << sql;
  }
}

}  // namespace
}  // namespace tervolin::testing
