// The ingest's pipeline end to end: on every kind of capture, the cards
// analysed on many workers come out card for card as on one (lines,
// messages, counts, exit and rows); a second ingest finds every card
// stored and says so with the same figures; and the faults of the
// command: a database made before table PumpCard, four ingests at once on
// one SQLite file, and an ingest interrupted by SIGINT or SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_test_env.h"

namespace tervolin::testing {
namespace {

using app::CaptureRecord;
using app::FormatCaptureBinary;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Rows of the four tables, in order, as text.
std::vector<std::string> Dump(const TestField& field) {
  std::vector<std::string> out;
  for (const char* sql :
       {"SELECT ID, timedata, str FROM dly ORDER BY ID, timedata",
        "SELECT ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, llcl, cl, p "
        "FROM Figure ORDER BY ID, RQ",
        "SELECT 井号, 测试时间, 冲程, 冲次, 示功图数据 FROM GTCureData ORDER BY 井号, 测试时间",
        "SELECT ID, RQ, Fillage, Condition, p FROM PumpCard ORDER BY ID, RQ"}) {
    Result<QueryResult> rows = field.db().Query(sql);
    EXPECT_TRUE(rows.ok()) << rows.status().message();
    if (!rows.ok()) continue;
    for (const auto& row : rows->rows) {
      std::string line;
      for (const auto& v : row) line += v.value_or("NULL") + "|";
      out.push_back(line);
    }
  }
  return out;
}

void Prepare(const TestField& field) {
  field.Write("wells.csv", WellsCsv({"W1", "W2"}));
  ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
}

struct Capture {
  const char* name;
  std::vector<std::string> before;  // captures ingested first (cards stored already)
  std::string capture;
};

std::vector<Capture> Captures() {
  std::vector<CaptureRecord> cards = Cards({0x0105, 0x0106}, 40);
  std::vector<CaptureRecord> mixed = cards;
  // A terminal GT.cfg does not know, a time that is no time, a fluid pound.
  mixed.insert(mixed.begin() + 5, CardRecord(0x0999, 2, 1, 0));
  CaptureRecord bad_time = CardRecord(0x0105, 2, 2, 0);
  bad_time.packet.Month = 13;
  mixed.insert(mixed.begin() + 17, bad_time);
  mixed.push_back(CardRecord(0x0106, 3, 0, 0, 0.6f));
  std::string damaged = FormatCaptureBinary(cards);
  damaged[8 + 3 * 400 + 100] ^= 0x5A;  // inside the fourth record or so
  damaged[damaged.size() / 2] ^= 0x11;
  std::vector<CaptureRecord> repeated = cards;
  // The same cards again, some within a batch of 7, some in the next
  // batch (which is looked up while this one is stored), some far apart.
  repeated.insert(repeated.begin() + 3, cards[1]);
  repeated.insert(repeated.begin() + 16, cards[9]);
  repeated.insert(repeated.end(), cards.begin(), cards.begin() + 20);
  std::vector<CaptureRecord> half(cards.begin(), cards.begin() + 37);
  return {
      {"clean", {}, FormatCaptureBinary(cards)},
      {"unknown wells, bad times, a fluid pound", {}, FormatCaptureBinary(mixed)},
      {"damaged records", {}, damaged},
      {"duplicates inside one capture", {}, FormatCaptureBinary(repeated)},
      {"cards already stored", {FormatCaptureBinary(half)}, FormatCaptureBinary(mixed)},
  };
}

TEST(Pipeline, ManyWorkersGiveCardForCardWhatOneGives) {
  for (const Capture& c : Captures()) {
    SCOPED_TRACE(c.name);
    std::vector<CommandRun> runs;
    std::vector<std::vector<std::string>> rows;
    for (const char* threads : {"1", "8"}) {
      TestField field;
      ASSERT_FALSE(HasFailure());
      Prepare(field);
      for (const std::string& before : c.before) {
        field.Write("before.cap", before);
        ASSERT_EQ(field.Run({"ingest", "--quiet", "before.cap"}).code, 0);
      }
      field.Write("cards.cap", c.capture);
      runs.push_back(field.Run(
          {"ingest", "--format", "csv", "--batch", "7", "--threads", threads, "cards.cap"}));
      rows.push_back(Dump(field));
    }
    EXPECT_EQ(runs[0].code, runs[1].code);
    EXPECT_EQ(runs[0].out, runs[1].out);
    EXPECT_EQ(Lines(runs[0].err), Lines(runs[1].err));
    EXPECT_EQ(rows[0], rows[1]);
    EXPECT_FALSE(rows[0].empty());
  }
}

// Cards of 150 wells by turns (a batch of 500 spans every well, so the
// default batch grows), with some of them stored before and some twice:
// whatever the batches, the rows are those of one card per transaction
// on one thread.
TEST(Pipeline, ManyWellsStoreTheSameRowsWhateverTheBatches) {
  std::vector<std::string> names;
  std::vector<uint16_t> addresses;
  for (int i = 0; i < 150; ++i) {
    names.push_back("M-" + std::to_string(100 + i));
    addresses.push_back(static_cast<uint16_t>(0x0100 + 5 + i));
  }
  std::vector<CaptureRecord> cards = Cards(addresses, 8);
  const std::vector<CaptureRecord> before(cards.begin() + 300, cards.begin() + 420);
  cards.insert(cards.begin() + 700, cards.begin() + 20, cards.begin() + 40);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> counts;
  for (std::vector<std::string> options : std::vector<std::vector<std::string>>{
           {"--threads", "1", "--batch", "1"}, {}, {"--batch", "7"}, {"--batch", "5000"},
           {"--threads", "2", "--batch", "450"}}) {
    SCOPED_TRACE(options.empty() ? "default" : options.back());
    TestField field;
    ASSERT_FALSE(HasFailure());
    field.Write("wells.csv", WellsCsv(names));
    ASSERT_EQ(field.Run({"wells", "import", "wells.csv"}).code, 0);
    field.Write("before.cap", FormatCaptureBinary(before));
    ASSERT_EQ(field.Run({"ingest", "--quiet", "before.cap"}).code, 0);
    field.Write("cards.cap", FormatCaptureBinary(cards));
    std::vector<std::string> args = {"ingest", "--quiet", "cards.cap"};
    args.insert(args.end(), options.begin(), options.end());
    const CommandRun run = field.Run(args);
    EXPECT_EQ(run.code, 0) << run.err;
    counts.push_back(run.out);
    rows.push_back(Dump(field));
  }
  EXPECT_EQ(rows[0].size(), 4 * 1200u);
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(counts[i], counts[0]);
    EXPECT_TRUE(rows[i] == rows[0]) << "policy " << i << ": the rows differ";
  }
}

TEST(Pipeline, SecondIngestFindsEveryCardStoredWithItsFigures) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  Prepare(field);
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105, 0x0106}, 60)));
  const CommandRun first = field.Run({"ingest", "--format", "csv", "cards.cap"});
  ASSERT_EQ(first.code, 0) << first.err;
  const std::vector<std::string> rows = Dump(field);
  const CommandRun second = field.Run({"ingest", "--format", "csv", "cards.cap"});
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_TRUE(Has(second.err, "120 cards: analysed 120, stored 0, already stored 120")) << second.err;
  EXPECT_EQ(Dump(field), rows);
  // Every figure as the first run printed it; the productions as stored
  // (two decimals) and the efficiency made from them.
  const std::vector<std::string> a = Lines(first.out), b = Lines(second.out);
  ASSERT_EQ(a.size(), b.size());
  auto fields = [](const std::string& line) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string x; std::getline(in, x, ',');) f.push_back(x);
    return f;
  };
  for (size_t i = 1; i < a.size(); ++i) {
    std::vector<std::string> x = fields(a[i]), y = fields(b[i]);
    ASSERT_EQ(x.size(), y.size()) << a[i] << " / " << b[i];
    ASSERT_GT(x.size(), 7u) << a[i];
    EXPECT_EQ(x.back(), "stored");
    EXPECT_EQ(y.back(), "already stored");
    for (size_t k = 0; k + 1 < x.size(); ++k) {
      if (k == 4 || k == 5) {
        EXPECT_NEAR(std::stod(x[k]), std::stod(y[k]), 0.0051) << k << ": " << a[i];
      } else if (k == 14) {
        // The fluid load, kN, as table PumpCard keeps it (six significant
        // digits): at a rounding edge its third decimal may move by one.
        EXPECT_NEAR(std::stod(x[k]), std::stod(y[k]), 0.0011) << k << ": " << a[i];
      } else if (k != 6) {
        EXPECT_EQ(x[k], y[k]) << k << ": " << a[i] << " / " << b[i];
      }
    }
  }
}

// Faults of the command, rows of the fault table.

TEST(CommandFaults, DatabaseWithoutPumpCardCountsTrueAndGetsTheTable) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  Prepare(field);
  ASSERT_TRUE(field.db().Execute("DROP TABLE PumpCard").ok());
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105, 0x0106}, 15)));
  const CommandRun run = field.Run({"ingest", "--quiet", "cards.cap"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "30 cards: analysed 30, stored 30, already stored 0, refused 0, failed 0"))
      << run.out;
  EXPECT_TRUE(Has(run.err, "the database has no table PumpCard; added it")) << run.err;
  EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard"), 30);
  // Again: nothing missing, nothing to say.
  const CommandRun again = field.Run({"ingest", "--quiet", "cards.cap"});
  EXPECT_EQ(again.code, 0);
  EXPECT_FALSE(Has(again.err, "PumpCard")) << again.err;
  EXPECT_TRUE(Has(again.out, "already stored 30")) << again.out;
}

// Another object under the loading table's name cannot take the rows: the
// cards are stored without them, and the ingest says so.
TEST(CommandFaults, AViewNamedCardLoadingCostsTheLoadingRowsAlone) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  Prepare(field);
  ASSERT_TRUE(field.db().Execute("DROP TABLE CardLoading").ok());
  ASSERT_TRUE(field.db().Execute("CREATE VIEW CardLoading AS SELECT 1 AS ID").ok());
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105}, 4)));
  const CommandRun run = field.Run({"ingest", "--quiet", "cards.cap"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "4 cards: analysed 4, stored 4")) << run.out;
  EXPECT_TRUE(Has(run.err, "no table CardLoading; the loading rows are not stored")) << run.err;
  EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard"), 4);
}

TEST(CommandFaults, InitUpgradeAddsWhatAnOldDatabaseLacks) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  Prepare(field);
  field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105}, 5)));
  ASSERT_EQ(field.Run({"ingest", "--quiet", "cards.cap"}).code, 0);
  ASSERT_TRUE(field.db().Execute("DROP TABLE PumpCard").ok());
  ASSERT_TRUE(field.db().Execute("DROP TABLE CardLoading").ok());
  const CommandRun upgrade = field.Run({"init", "--upgrade"});
  EXPECT_EQ(upgrade.code, 0) << upgrade.err;
  EXPECT_TRUE(Has(upgrade.out, "added table PumpCard")) << upgrade.out;
  EXPECT_TRUE(Has(upgrade.out, "added table CardLoading")) << upgrade.out;
  EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard"), 0);
  EXPECT_EQ(field.Count("SELECT count(*) FROM Figure"), 5);  // nothing else touched
  const CommandRun again = field.Run({"init", "--upgrade"});
  EXPECT_EQ(again.code, 0);
  EXPECT_TRUE(Has(again.out, "nothing to upgrade")) << again.out;
  // The cards stored before get their pump cards from the next ingest.
  const CommandRun ingest = field.Run({"ingest", "--quiet", "cards.cap"});
  EXPECT_TRUE(Has(ingest.out, "already stored 5")) << ingest.out;
  EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard"), 5);
  EXPECT_EQ(field.Count("SELECT count(*) FROM CardLoading"), 5);
}

TEST(CommandFaults, FourIngestsAtOnceOnOneSqliteFileAreNeverTakenForUnreachable) {
  TestField field;
  ASSERT_FALSE(HasFailure());
  if (field.postgres()) GTEST_SKIP() << "a SQLite file's lock";
  Prepare(field);
  const std::vector<CaptureRecord> cards = Cards({0x0105, 0x0106}, 1500);
  field.Write("cards.cap", FormatCaptureBinary(cards));
  std::vector<RunningCommand> started;
  for (int i = 0; i < 4; ++i) {
    started.push_back(
        StartTervolin(field.dir(), {"ingest", "--quiet", "cards.cap"}, std::to_string(i)));
  }
  std::vector<CommandRun> runs;
  for (const RunningCommand& r : started) runs.push_back(WaitTervolin(r));
  size_t stored = 0;
  for (const CommandRun& run : runs) {
    EXPECT_EQ(run.code, 0) << run.err.substr(0, 2000);
    EXPECT_FALSE(Has(run.err, "cannot be reached")) << run.err.substr(0, 2000);
    const std::optional<IngestCounts> counts = IngestCountsOf(run.out);
    ASSERT_TRUE(counts.has_value()) << run.out;
    const unsigned long s = counts->stored, al = counts->already, f = counts->failed;
    EXPECT_EQ(s + al, cards.size());
    EXPECT_EQ(f, 0u);
    stored += s;
  }
  EXPECT_EQ(stored, cards.size());
  EXPECT_EQ(field.Count("SELECT count(*) FROM Figure"), static_cast<long>(cards.size()));
  EXPECT_EQ(field.Count("SELECT count(*) FROM PumpCard"), static_cast<long>(cards.size()));
}

TEST(CommandFaults, InterruptedIngestFinishesItsBatchAndPrintsTheSummary) {
  const struct {
    int signal;
    int code;
  } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    TestField field;
    ASSERT_FALSE(HasFailure());
    Prepare(field);
    const size_t total = 2 * 4000;
    field.Write("cards.cap", FormatCaptureBinary(Cards({0x0105, 0x0106}, 4000)));
    const RunningCommand running =
        StartTervolin(field.dir(), {"ingest", "--quiet", "--batch", "100", "cards.cap"});
    ASSERT_GT(running.pid, 0);
    // Once some cards are in, the signal.
    for (int i = 0; i < 5000 && field.Count("SELECT count(*) FROM Figure") < 300; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(running.pid, c.signal);
    const CommandRun run = WaitTervolin(running);
    EXPECT_EQ(run.code, c.code) << run.err.substr(0, 2000);
    const std::optional<IngestCounts> counts = IngestCountsOf(run.out);
    ASSERT_TRUE(counts.has_value()) << run.out;
    const unsigned long n = counts->cards, s = counts->stored, f = counts->failed;
    EXPECT_TRUE(Has(run.out, "interrupted")) << run.out;
    EXPECT_LT(n, total);
    EXPECT_EQ(f, 0u);
    // Every card it counted is whole in the tables, and no other.
    for (const char* table : {"dly", "Figure", "GTCureData", "PumpCard"}) {
      EXPECT_EQ(field.Count(std::string("SELECT count(*) FROM ") + table), static_cast<long>(s))
          << table;
    }
  }
}

}  // namespace
}  // namespace tervolin::testing
