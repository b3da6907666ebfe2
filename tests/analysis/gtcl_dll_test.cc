// GTCL_DLL end to end: GT.cfg, a SQLite database with the shipped schema,
// Setting.ini, and the rows the entry stores.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/gtly.h"
#include "analysis/gtly_state.h"
#include "config/well_addr.h"
#include "interface/library.h"
#include "storage/storage.h"
#include "tervolin/exports.h"
#include "testing/card_fixtures.h"
#include "testing/owned.h"
#include "testing/sqlite_query.h"
#include "testing/test_support.h"

namespace tervolin {
namespace {

using testing::MakeCard;
using testing::MessageCapture;
using testing::OwnedFigure;
using testing::OwnedFigureList;
using testing::ScopedTempCwd;
using testing::ToGbk;
using testing::ToUtf8;
using testing::WriteFileBytes;

// Terminal W1 answers at address high 1, low 5.
constexpr unsigned short kW1 = 0x0105;

// The test's own connection to the database file, separate from the library's, so it sees only
// what the library has committed. Errors are recorded with ADD_FAILURE, which marks the test
// failed but lets it run on.
class Db {
 public:
  explicit Db(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "open " << path;
  }
  // sqlite3_open normally yields a handle even when it fails, and closing a null one does nothing,
  // so this holds after a failed open too.
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << "sqlite: " << (error ? error : "?") << "\n in: " << sql;
    }
    // The message is allocated by SQLite and must be released with its own function; null, after a
    // success, is accepted.
    sqlite3_free(error);
  }

  // Rows of a query, each column as text (NULL as nullopt).
  std::vector<testing::Row> Query(const std::string& sql) {
    std::string error;
    std::vector<testing::Row> rows = testing::SqliteQuery(db_, sql, &error);
    if (!error.empty()) ADD_FAILURE() << "sqlite: " << error << "\n in: " << sql;
    return rows;
  }

  // Gives -1 when the query itself failed, so an error cannot pass for an empty table where a test
  // expects 0.
  int Count(const std::string& table) {
    const auto rows = Query("SELECT COUNT(*) FROM " + table);
    return rows.empty() ? -1 : std::stoi(*rows[0][0]);
  }

 private:
  sqlite3* db_ = nullptr;
};

// Gives each test a fresh directory with one known well, W1, and an empty set of result tables.
// The files are named relative to the current directory, so cwd_ is declared first: it is in place
// before the other members and outlives them.
class GtclDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibraryForTesting();
    Lib().analysis.Reset();
    // The 1 and the 5 in W1's line are the high and low address bytes that kW1 packs into 0x0105.
    // The file must exist before ReadGTP loads it.
    WriteFileBytes("GT.cfg", ToGbk("1\nW1;1;T;5;使能\n"));
    ReadGTP();
    db_.emplace("test.db");
    db_->Exec(testing::SchemaText("sqlite.sql"));
    db_->Exec(testing::ExampleWellRowSql("W1"));
    // pDb and pDba name the same file, so packet, card and curve all land where db_ can query
    // them.
    WriteFileBytes("Setting.ini",
                   "[DbConnection]\r\npDb=Provider=SQLite;Data Source=test.db\r\n"
                   "pDba=Provider=SQLite;Data Source=test.db\r\n");
  }
  void TearDown() override {
    // Closes the file before the temporary directory goes away; some platforms refuse to delete an
    // open file.
    db_.reset();
    ResetLibraryForTesting();
    Lib().analysis.Reset();
  }

  static GTDLY Packet(unsigned short address = kW1) { return testing::ExamplePacket(address); }

  ScopedTempCwd cwd_;
  MessageCapture boxes_;
  std::optional<Db> db_;
};

// Stored numbers are kept to two decimals.
void ExpectStored(const std::optional<std::string>& text, float value, const char* what) {
  // ASSERT leaves only this helper, not the test that called it, but it does so before the
  // dereference below.
  ASSERT_TRUE(text.has_value()) << what;
  // Rounding to two decimals moves a value by at most 0.005; the extra 0.0001 leaves room for
  // float error.
  EXPECT_NEAR(std::stod(*text), value, 0.0051) << what << ": stored " << *text;
}

TEST_F(GtclDllTest, FreshCardIsCompletedAnalysedAndStored) {
  GTDLY packet = Packet();
  const OwnedFigure owned_card(new Figure(MakeCard(200, 0.8f)));
  Figure* card = owned_card.get();
  const GTResult result = GTCL_DLL(&packet, card);
  const OwnedFigureList owned_result(result.Card);

  EXPECT_EQ(ToUtf8(card->ID.str()), "W1");
  EXPECT_EQ(card->RQ.str(), "2006-03-09 08:05:00");
  EXPECT_EQ(card->chongcheng, 3.0f);
  EXPECT_EQ(card->chongci, 5.5f);

  // The analysis saw W1's parameters with the card's stroke and rate.
  JingParam well = testing::ExampleWell(5.5f, 3.0f);
  GTLY gtly;
  // A GTLY of the test's own and a newly made card give the expected values, independent of what
  // the call left in the library's state.
  const GTLYResult expected = gtly.GTLYCalc(well, MakeCard(200, 0.8f));
  EXPECT_EQ(card->llcl, expected.QTheory);
  EXPECT_EQ(card->cl, expected.QActual);
  EXPECT_GT(card->cl, 0.0f);
  // The division is done in double and then narrowed. Dividing in float could differ in the last
  // bit and fail this exact comparison.
  EXPECT_EQ(card->bx, static_cast<float>(static_cast<double>(card->cl) / card->llcl));

  // ASSERT and not EXPECT, because the lines below dereference the card.
  ASSERT_NE(result.Card, nullptr);
  EXPECT_EQ(result.Card->next, nullptr);
  EXPECT_EQ(result.Card->llcl, card->llcl);
  EXPECT_EQ(result.Card->bx, card->bx);
  EXPECT_EQ(result.Card->RQ, card->RQ);
  EXPECT_EQ(result.Card->PointCount, 200);

  const auto dly = db_->Query("SELECT ID, timedata, str FROM dly");
  ASSERT_EQ(dly.size(), 1u);
  EXPECT_EQ(*dly[0][0], "W1");
  // The packet table keys on the unpadded time, while the card and curve rows below carry the
  // padded one.
  EXPECT_EQ(*dly[0][1], "2006-3-9 8:5:0");
  // The packet is stored as text with two characters for each byte of GTDATA.
  EXPECT_EQ(dly[0][2]->size(), 2u * sizeof(GTDATA));

  const auto fig =
      db_->Query("SELECT ID, RQ, chongcheng, chongci, llcl, cl, PointCount FROM Figure");
  ASSERT_EQ(fig.size(), 1u);
  EXPECT_EQ(*fig[0][0], "W1");
  EXPECT_EQ(*fig[0][1], "2006-03-09 08:05:00");
  ExpectStored(fig[0][2], 3.0f, "chongcheng");
  ExpectStored(fig[0][3], 5.5f, "chongci");
  ExpectStored(fig[0][4], card->llcl, "llcl");
  ExpectStored(fig[0][5], card->cl, "cl");
  EXPECT_EQ(*fig[0][6], "200");

  const auto curve = db_->Query("SELECT 井号, 测试时间 FROM GTCureData");
  ASSERT_EQ(curve.size(), 1u);
  EXPECT_EQ(*curve[0][0], "W1");
  EXPECT_EQ(*curve[0][1], "2006-03-09 08:05:00");
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(GtclDllTest, FluidPoundShowsLessProductionThanAFullPump) {
  struct Row {
    const char* name;
    float fill;
    // Gives each card its own time and so its own key. With equal minutes the second card would be
    // found present, and the count at the end would be 1.
    uint8_t minute;
  } rows[] = {{"full pump", 1.0f, 10}, {"fluid pound", 0.6f, 20}};
  float full_bx = 0;
  // The full pump has to come first: its ratio is kept in full_bx for the fluid pound card to be
  // compared with.
  for (const Row& r : rows) {
    GTDLY packet = Packet();
    packet.Minute = r.minute;
    Figure card = MakeCard(200, r.fill);
    const GTResult result = GTCL_DLL(&packet, &card);
    const OwnedFigureList owned_result(result.Card);
    EXPECT_GT(card.bx, 0.0f) << r.name;
    EXPECT_LE(card.bx, 1.0f) << r.name;
    if (r.fill == 1.0f) {
      full_bx = card.bx;
    } else {
      EXPECT_LT(card.bx, full_bx) << r.name;
    }
  }
  EXPECT_EQ(db_->Count("Figure"), 2);
}

TEST_F(GtclDllTest, WellWithoutParametersStoresNoProduction) {
  // Adds W2 at low address 6, which the packet's 0x0106 matches. SetUp gave only W1 a parameter
  // row, so W2 is a known well without parameters.
  WriteFileBytes("GT.cfg", ToGbk("2\nW1;1;T;5;使能\nW2;1;T;6;使能\n"));
  ReadGTP();
  GTDLY packet = Packet(0x0106);
  Figure card = MakeCard(200);
  const GTResult result = GTCL_DLL(&packet, &card);
  const OwnedFigureList owned_result(result.Card);
  EXPECT_EQ(ToUtf8(card.ID.str()), "W2");
  EXPECT_EQ(card.llcl, 0.0f);
  EXPECT_EQ(card.cl, 0.0f) << "not a number";
  // With llcl and cl both 0 a plain division would give nan, so this pins the ratio to 0 for that
  // case.
  EXPECT_EQ(card.bx, 0.0f);
  const auto fig = db_->Query("SELECT llcl, cl FROM Figure WHERE ID = 'W2'");
  ASSERT_EQ(fig.size(), 1u);
  ExpectStored(fig[0][0], 0, "llcl");
  ExpectStored(fig[0][1], 0, "cl");
}

TEST_F(GtclDllTest, StrokeAndRateReachTheAnalysis) {
  GTDLY packet = Packet();
  Figure card = MakeCard(200);
  card.chongcheng = 9;  // whatever the card held, the packet's stroke counts
  card.chongci = 9;
  const GTResult result = GTCL_DLL(&packet, &card);
  const OwnedFigureList owned_result(result.Card);
  // 1440 x 3 x 5.5 x pi x 0.056^2 / 4, not the table's 9 and 9.
  EXPECT_EQ(card.llcl, static_cast<float>(1440.0 * 3 * 5.5 * 3.1415925f * 0.056f * 0.056f / 4));
  // The library's analysis state still holds the well it was last given, which shows the packet's
  // rate and stroke and not the 9s.
  EXPECT_EQ(Lib().analysis.state().Well.n, 5.5f);
  EXPECT_EQ(Lib().analysis.state().Well.sl, 3.0f);
}

TEST_F(GtclDllTest, AnalysedCardIsNotAnalysedAgain) {
  GTDLY packet = Packet();
  Figure card = MakeCard(200);
  // A theoretical output already above the mark is what makes the card count as analysed; MakeCard
  // leaves it unset in the other tests.
  card.llcl = 20;
  card.cl = 10;
  Lib().analysis.state().QTheory = 123;  // untouched unless the analysis runs
  const GTResult result = GTCL_DLL(&packet, &card);
  const OwnedFigureList owned_result(result.Card);
  EXPECT_EQ(card.llcl, 20.0f);
  EXPECT_EQ(card.cl, 10.0f);
  // The ratio is still worked out from the values the card brought: 10 / 20 = 0.5.
  EXPECT_EQ(card.bx, 0.5f);
  EXPECT_EQ(Lib().analysis.state().QTheory, 123.0f);
  EXPECT_FALSE(std::filesystem::exists("log.txt")) << "nothing was queried";
  ASSERT_NE(result.Card, nullptr);
  EXPECT_EQ(result.Card->bx, 0.5f);
  const auto fig = db_->Query("SELECT llcl, cl FROM Figure");
  ASSERT_EQ(fig.size(), 1u);
  ExpectStored(fig[0][0], 20, "llcl");
  ExpectStored(fig[0][1], 10, "cl");
}

TEST_F(GtclDllTest, BarelyMarkedCardIsAnalysedAsFresh) {
  GTDLY packet = Packet();
  Figure card = MakeCard(200);
  // Not zero, but below the mark of 1e-07, so the card is treated as fresh and both of its values
  // are replaced.
  card.llcl = 1e-08f;
  card.cl = 10;
  const GTResult result = GTCL_DLL(&packet, &card);
  const OwnedFigureList owned_result(result.Card);
  // 1440 x 3 x 5.5 is 23760, and the plunger area is about 0.002463, which makes 58.52.
  EXPECT_NEAR(card.llcl, 58.52, 0.01) << "1440 x 3 x 5.5 x pi x 0.056^2 / 4";
  EXPECT_NE(card.cl, 10.0f);
}

// The mark is compared in double: 1e-07 held as a float is a little above
// 1e-07, so such a card counts as analysed.
TEST_F(GtclDllTest, MarkOfOneTenMillionthCountsAsAnalysed) {
  GTDLY packet = Packet();
  Figure card = MakeCard(200);
  card.llcl = 1e-07f;
  card.cl = 10;
  const GTResult result = GTCL_DLL(&packet, &card);
  const OwnedFigureList owned_result(result.Card);
  EXPECT_EQ(card.llcl, 1e-07f) << "not analysed again";
  EXPECT_EQ(card.cl, 10.0f);
  // The tiny divisor gives a ratio near 1e8. It is expected as it stands, with no upper limit of 1
  // applied.
  EXPECT_EQ(card.bx, static_cast<float>(10.0 / static_cast<double>(1e-07f)));
}

TEST_F(GtclDllTest, ReturnedCardIsASeparateCopy) {
  GTDLY packet = Packet();
  Figure card = MakeCard(200);
  const GTResult result = GTCL_DLL(&packet, &card);
  const OwnedFigureList owned_result(result.Card);
  ASSERT_NE(result.Card, nullptr);
  // Kept before the card is overwritten, as the copy must still hold this value.
  const float cl = card.cl;
  card.cl = -1;
  // The points are changed as well as the plain fields: a copy that shared them with the caller's
  // card would show -1 here.
  card.Points[10].F = -1;
  card.ID = "changed";
  EXPECT_EQ(result.Card->cl, cl);
  EXPECT_NE(result.Card->Points[10].F, -1.0f);
  EXPECT_EQ(ToUtf8(result.Card->ID.str()), "W1");
  EXPECT_EQ(result.Card->next, nullptr);
}

TEST_F(GtclDllTest, UnknownTerminalStoresNothing) {
  // No line of GT.cfg has this address, so the card gets the name " ", under which no rows are
  // keyed. The card itself is still returned.
  GTDLY packet = Packet(0x0909);
  Figure card = MakeCard(200);
  const GTResult result = GTCL_DLL(&packet, &card);
  const OwnedFigureList owned_result(result.Card);
  EXPECT_EQ(card.ID.str(), " ");
  EXPECT_EQ(card.llcl, 0.0f) << "no parameters for an unknown well";
  EXPECT_EQ(card.bx, 0.0f);
  ASSERT_NE(result.Card, nullptr);
  EXPECT_EQ(db_->Count("dly"), 0);
  EXPECT_EQ(db_->Count("Figure"), 0);
  EXPECT_EQ(db_->Count("GTCureData"), 0);
}

TEST_F(GtclDllTest, SameCardAgainStoresNoSecondRow) {
  GTDLY packet = Packet();
  Figure first = MakeCard(200);
  const GTResult a = GTCL_DLL(&packet, &first);
  const OwnedFigureList owned_a(a.Card);
  // A new card, because the first call filled in the other one and it would now count as analysed.
  // The same packet gives the same keys, so each lookup finds the row already there.
  Figure second = MakeCard(200);
  const GTResult b = GTCL_DLL(&packet, &second);
  const OwnedFigureList owned_b(b.Card);
  EXPECT_EQ(first.cl, second.cl);
  EXPECT_EQ(db_->Count("dly"), 1);
  EXPECT_EQ(db_->Count("Figure"), 1);
  EXPECT_EQ(db_->Count("GTCureData"), 1);
}

TEST_F(GtclDllTest, FailedStoreDoesNotStopTheNext) {
  // The curve database cannot be opened; dly and Figure are still stored.
  WriteFileBytes("Setting.ini",
                 "[DbConnection]\r\npDb=Provider=SQLite;Data Source=test.db\r\n"
                 "pDba=Provider=SQLite;Data Source=missing/none.db\r\n");
  // The settings are read once and kept, so without this the call could go on using the file SetUp
  // wrote.
  Lib().storage.Reset();
  GTDLY packet = Packet();
  Figure card = MakeCard(200);
  const GTResult result = GTCL_DLL(&packet, &card);
  const OwnedFigureList owned_result(result.Card);
  EXPECT_GT(card.cl, 0.0f);
  // With two databases named, the packet and card commit on pDb before the curve is tried on pDba,
  // so its failure cannot undo them.
  EXPECT_EQ(db_->Count("dly"), 1);
  EXPECT_EQ(db_->Count("Figure"), 1);
  EXPECT_EQ(db_->Count("GTCureData"), 0);
  EXPECT_FALSE(boxes_.texts().empty()) << "the failed store told the user";
}

TEST_F(GtclDllTest, NullArgumentsReturnNoCard) {
  GTDLY packet = Packet();
  Figure card = MakeCard(200);
  EXPECT_EQ(GTCL_DLL(nullptr, &card).Card, nullptr);
  EXPECT_EQ(GTCL_DLL(&packet, nullptr).Card, nullptr);
  // MakeCard leaves the ID empty, and a completed card would have a name, or " " for an unknown
  // terminal.
  EXPECT_TRUE(card.ID.IsEmpty()) << "the card is left alone";
  EXPECT_EQ(db_->Count("dly"), 0);
}

}  // namespace
}  // namespace tervolin
