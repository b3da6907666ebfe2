// Analyse against GTCL_DLL: the same cards and wells give the same bits,
// made cards and field cards alike; a refusal is told in the value, never
// in a message box.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "interface/library.h"
#include "storage/storage.h"
#include "tervolin/analysis.h"
#include "tervolin/exports.h"
#include "testing/card_fixtures.h"
#include "testing/owned.h"
#include "testing/realcards.h"
#include "testing/test_support.h"

namespace tervolin {
namespace {

using testing::ExampleWell;
using testing::MakeCard;
using testing::MessageCapture;
using testing::OwnedFigureList;
using testing::ScopedTempCwd;
using testing::ToGbk;
using testing::WriteFileBytes;

// ExpectSameAsEntry compares this text whole with the refusal Analyse returns for a card that
// GTCL_DLL refused with a box, so a change of wording in the library has to be made here too.
constexpr char kRefused[] = "功图参数有误，请重新获得";

// Compares the bytes and not the values: 0.0f and -0.0f count as different, and a NaN equals
// itself when its bits match, which == would judge the other way round in both cases.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The well's JingCS row under the name W1, in table units.
std::string WellRow(const JingParam& w) {
  // The 25 numbers printed with %.9g take at most 16 characters each, so with the column names the
  // statement stays well below 1024 and snprintf does not cut it short.
  char sql[1024];
  // The factors turn the record's metres and pascals into the table's millimetres and megapascals:
  // a Dp of 0.056 becomes 56, a Pwh of 500000 becomes 0.5. Nine significant digits are enough to
  // tell any two floats apart.
  std::snprintf(sql, sizeof sql,
                "INSERT INTO JingCS (JingM, RQ, gjs, Dp, Dn, Lp, Pwh, Tjkwd, Smd, Tyqmd, Yymd, Bo, "
                "Rp, Vw, Rs, U1, Ug, Hd, H, Z, Gcd1, Gcd2, Gcd3, Gzj1, Gzj2, Gzj3, n, sl) VALUES "
                "('W1', '2006-01-01', '%d', %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, "
                "%.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, "
                "%.9g, %.9g, %.9g)",
                w.gjs, w.Dp * 1000.0, w.Dn * 1000.0, double{w.Lp}, w.Pwh / 1e6, double{w.Tjkwd},
                double{w.Smd}, double{w.Tyqmd}, double{w.Yymd}, double{w.Bo}, double{w.Rp},
                double{w.Vw}, double{w.Rs}, w.U1 * 1e6, w.Ug * 1e6, double{w.Hd}, double{w.H},
                double{w.Z}, double{w.Gcd1}, double{w.Gcd2}, double{w.Gcd3}, w.Gzj1 * 1000.0,
                w.Gzj2 * 1000.0, w.Gzj3 * 1000.0, double{w.n}, double{w.sl});
  return sql;
}

// Gives each test its own folder with GT.cfg, Setting.ini and a SQLite database, so that GTCL_DLL
// can run from packet to result. The tests fill the tables through db_, a connection of their own
// beside the library's settings, which name the same test.db.
class AnalyseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library's state lives for the whole process, so whatever an earlier test left in it has
    // to go before the new folder's files are read.
    ResetLibraryForTesting();
    // The 1 and the 5 in the well's line are also the two bytes of Addr 0x0105, which
    // ExpectSameAsEntry puts in its packet; change them together.
    WriteFileBytes("GT.cfg", ToGbk("1\nW1;1;T;5;使能\n"));
    ReadGTP();
    ASSERT_EQ(sqlite3_open("test.db", &db_), SQLITE_OK);
    Exec(testing::SchemaText("sqlite.sql"));
    WriteFileBytes("Setting.ini",
                   "[DbConnection]\r\npDb=Provider=SQLite;Data Source=test.db\r\n"
                   "pDba=Provider=SQLite;Data Source=test.db\r\n");
  }
  void TearDown() override {
    // TearDown also runs when the ASSERT in SetUp has failed. sqlite3_close takes a null handle as
    // a no-op, so db_ needs no test first.
    sqlite3_close(db_);
    ResetLibraryForTesting();
  }

  void Exec(const std::string& sql) {
    char* error = nullptr;
    // A failing statement is recorded without ending the test, and the SQL is printed with it.
    // SQLite allocates the error text, hence the sqlite3_free below, which accepts null as well.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << (error ? error : "?") << " in " << sql;
    }
    sqlite3_free(error);
  }

  // GTCL_DLL on card for a well of these parameters, then Analyse on the
  // completed card against the very record GTCL_DLL read; both must agree.
  void ExpectSameAsEntry(const Figure& card, const JingParam& well, const std::string& what) {
    // Every call stores a well under the same name W1 and sends the same address and time, so rows
    // left by the card before would mix with those of this one.
    Exec("DELETE FROM JingCS");
    Exec("DELETE FROM Figure");
    Exec("DELETE FROM GTCureData");
    Exec("DELETE FROM dly");
    Exec(WellRow(well));
    GTDLY packet{};
    packet.Addr = 0x0105;
    packet.Year = 6;
    packet.Month = 3;
    packet.Day = 9;
    // The packet holds hundredths in 16 bits. Rounding matters: 4.2f times 100 falls just under
    // 420, and a plain cast would send 419.
    packet.Stroke100 = static_cast<uint16_t>(std::lround(well.sl * 100));
    packet.Rate100 = static_cast<uint16_t>(std::lround(well.n * 100));
    // GTCL_DLL works on the card it is given, and Analyse must later see that same completed card.
    // The copy leaves the caller's card as it was.
    Figure entry_card = card;
    boxes_.clear();
    const OwnedFigureList result(GTCL_DLL(&packet, &entry_card).Card);
    ASSERT_NE(result, nullptr) << what;
    // Any box shown during the call counts as a refusal. It must be noted here, because the
    // capture is emptied again before Analyse runs.
    const bool entry_refused = !boxes_.texts().empty();

    // Read back instead of using the well passed in: printing, scaling and scaling back may change
    // the last bit of a float, and the comparison below is by bits.
    const JingParam read = Lib().storage.ReadJingCS(CString("W1"));
    boxes_.clear();
    const Result<CardAnalysis> a = Analyse(entry_card, read);
    ASSERT_TRUE(a.ok()) << what << ": " << a.status().message();
    EXPECT_TRUE(boxes_.texts().empty()) << what << ": Analyse showed a box";
    EXPECT_TRUE(SameBits(a->theoretical_m3_per_day, result->llcl))
        << what << ": " << a->theoretical_m3_per_day << " vs " << result->llcl;
    EXPECT_TRUE(SameBits(a->production_m3_per_day, result->cl))
        << what << ": " << a->production_m3_per_day << " vs " << result->cl;
    EXPECT_TRUE(SameBits(a->efficiency, result->bx))
        << what << ": " << a->efficiency << " vs " << result->bx;
    EXPECT_EQ(a->refused, entry_refused) << what;
    EXPECT_EQ(a->refusal, entry_refused ? kRefused : "") << what;
  }

  // These outlive TearDown, so the database is closed and the library reset while the temporary
  // folder is still the current one.
  ScopedTempCwd cwd_;
  MessageCapture boxes_;
  sqlite3* db_ = nullptr;
};

TEST_F(AnalyseTest, MadeCardsGiveTheEntrysBits) {
  struct Row {
    const char* name;
    Figure card;
    JingParam well;
  };
  // 73 and 72 points lie on either side of the limit the row names speak of. The check itself asks
  // only that Analyse and GTCL_DLL agree, not which of the cards is refused.
  const Row rows[] = {
      {"full pump", MakeCard(200), ExampleWell(6, 3)},
      {"fluid pound", MakeCard(200, 0.6f), ExampleWell(5.5f, 3)},
      {"144 points, slow", MakeCard(144, 0.8f), ExampleWell(2.5f, 4.2f)},
      {"73 points", MakeCard(73), ExampleWell(6, 3)},
      {"72 points (refused)", MakeCard(72), ExampleWell(6, 3)},
      {"no points (refused)", MakeCard(0), ExampleWell(6, 3)},
  };
  for (const Row& r : rows) ExpectSameAsEntry(r.card, r.well, r.name);
}

TEST_F(AnalyseTest, FieldCardsGiveTheEntrysBits) {
  const std::vector<testing::RealCard> cards = testing::LoadRealCards();
  if (cards.empty()) GTEST_SKIP() << "no real-card folder";
  for (const testing::RealCard& c : cards) {
    const JingParam well = testing::WellFor(c);
    // Stroke and rate must fit the packet's 16 bits as hundredths, so 655.35 is the most that can
    // be sent. The negated comparison also drops a stroke that is NaN.
    if (!(well.sl > 0) || well.sl * 100 > 65535 || well.n * 100 > 65535) continue;
    ExpectSameAsEntry(testing::DecodedCard(c), well, c.folder + "/" + c.name);
    // A fatal ASSERT inside ExpectSameAsEntry leaves only that function, so the loop has to look
    // for a failure itself.
    if (HasFailure()) return;  // one card's report is enough
  }
}

// Zero on the card means not set, and the well's rate 6 and stroke 3 are used. The second call has
// 3 and 6 on the card and 1 and 1 in the well; equal bits show that the card's figures won.
TEST(AnalyseApiTest, CardRateAndStrokeWinOverTheWellsWhenSet) {
  const JingParam well = ExampleWell(6, 3);
  Figure card = MakeCard(200);
  card.chongcheng = 0;
  card.chongci = 0;
  const Result<CardAnalysis> own = Analyse(card, well);
  card.chongcheng = 3;
  card.chongci = 6;
  JingParam other = well;
  other.n = 1;
  other.sl = 1;
  const Result<CardAnalysis> from_card = Analyse(card, other);
  ASSERT_TRUE(own.ok() && from_card.ok());
  EXPECT_TRUE(SameBits(own->theoretical_m3_per_day, from_card->theoretical_m3_per_day));
  EXPECT_TRUE(SameBits(own->production_m3_per_day, from_card->production_m3_per_day));
  // Without this, two refused analyses, both with production 0, would pass as equal.
  EXPECT_GT(own->production_m3_per_day, 0.0f);
}

// A refusal is an ok Result whose value has refused set, with production and efficiency at 0 and
// the cause in words. Only part of each message is compared.
TEST(AnalyseApiTest, ImpossibleProductionAndMissingStrokeAreRefusedWithTheirCause) {
  struct Row {
    const char* name;
    float lp, stroke, rate;
    const char* expected;
  };
  const Row rows[] = {
      {"pump at 5 m", 5, 3, 6, "Lp (pump depth) = 5 m is not plausible"},
      {"pump at 0.5 m", 0.5f, 3, 6, "Lp (pump depth) = 0.5 m"},
      {"no stroke", 1000, 0, 6, "the card has no stroke length (0 m)"},
      {"no rate", 1000, 3, 0, "the card has no stroke rate (0 per minute)"},
      {"the largest packet figures", 1000, 655.35f, 655.35f, "sl (stroke length) = 655.35 m"},
      {"a load not finite", 1000, 3, 6, "point 8 of the card is not a finite number"},
  };
  for (const Row& r : rows) {
    JingParam well = ExampleWell(r.rate, r.stroke);
    well.Lp = r.lp;
    Figure card = MakeCard(200);
    // The card gets the same figures as the well. Were only the card's zero, the well's would
    // stand in for them and the rows without stroke or rate would not be refused.
    card.chongcheng = r.stroke;
    card.chongci = r.rate;
    if (std::string(r.name) == "a load not finite") {
      // Index 7 is the eighth point, and the message counts from 1: "point 8".
      card.Points[7].F = -std::numeric_limits<float>::infinity();
    }
    const Result<CardAnalysis> a = Analyse(card, well);
    ASSERT_TRUE(a.ok()) << r.name;
    EXPECT_TRUE(a->refused) << r.name << ": production " << a->production_m3_per_day;
    EXPECT_NE(a->refusal.find(r.expected), std::string::npos) << r.name << ": " << a->refusal;
    EXPECT_EQ(a->production_m3_per_day, 0.0f) << r.name;
    EXPECT_EQ(a->efficiency, 0.0f) << r.name;
  }
}

// Unlike a card with too few points, or with none, a count that cannot index the point array gives
// an error Status and no value. The counts tried are the nearest ones outside, -1 and
// kMaxCardPoints + 1.
TEST(AnalyseApiTest, PointCountOutsideTheCardIsAnError) {
  for (int count : {-1, kMaxCardPoints + 1}) {
    Figure card = MakeCard(200);
    card.PointCount = count;
    const Result<CardAnalysis> a = Analyse(card, ExampleWell());
    ASSERT_FALSE(a.ok()) << count;
    EXPECT_EQ(a.status().code(), ErrorCode::kInvalidArgument);
    EXPECT_NE(a.status().message().find(std::to_string(count)), std::string::npos)
        << a.status().message();
  }
}

TEST(AnalyseApiTest, ThreadsAtOnceGiveTheSameBitsAsOne) {
  const Figure cards[] = {MakeCard(200), MakeCard(200, 0.6f), MakeCard(150, 0.8f), MakeCard(50)};
  // The single-threaded results are taken before any thread starts and are only read afterwards,
  // so the threads can share them without a lock.
  std::vector<CardAnalysis> alone;
  for (const Figure& c : cards) alone.push_back(*Analyse(c, ExampleWell()));
  std::vector<std::thread> threads;
  // One slot for each thread, so no two write the same int. The counts are judged after the joins,
  // once all 8 threads have done 50 rounds over the 4 cards.
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        for (size_t i = 0; i < std::size(cards); ++i) {
          const CardAnalysis a = *Analyse(cards[i], ExampleWell());
          if (!SameBits(a.production_m3_per_day, alone[i].production_m3_per_day) ||
              a.refused != alone[i].refused) {
            ++mismatches[t];
          }
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
  // The card with 50 points is there so that the refusing path also runs in parallel.
  EXPECT_TRUE(alone[3].refused);
}

}  // namespace
}  // namespace tervolin
