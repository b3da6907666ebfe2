// drawmsg_DLL end to end on a real SQLite file: the panel it draws, the
// summary it returns, what it writes into the caller's card and the rows
// it stores.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "analysis/gtly.h"
#include "interface/library.h"
#include "tervolin/cdc.h"
#include "tervolin/exports.h"
#include "tervolin/recording_dc.h"
#include "testing/card_fixtures.h"
#include "testing/owned.h"
#include "testing/sqlite_query.h"
#include "testing/test_support.h"
#include "transcript.h"

namespace tervolin {
namespace {

using testing::HostSurface;
using testing::Lines;
using testing::MakeCard;
using testing::OwnedReport;
using testing::Row;
using testing::ToGbk;
using testing::ToUtf8;
using testing::Transcript;
using testing::WriteFileBytes;

// W1 answers at address high 1, low 5, W2 at 1, 6.
constexpr unsigned short kW1 = 0x0105;
constexpr unsigned short kW2 = 0x0106;

// Each test starts with wells W1 and W2 present both in GT.cfg and as rows in test.db. The tests
// then read back through their own connection, db_, what the library wrote through the connection
// Setting.ini describes.
class MessagePanel : public ::testing::Test {
 protected:
  // gtest constructs the members before it calls SetUp, so cwd_ is already in place when the
  // relative names GT.cfg, test.db and Setting.ini are used. GT.cfg must be written before ReadGTP
  // is called.
  void SetUp() override {
    ResetLibraryForTesting();
    // The first line counts the wells; each further line gives name, high address byte, T and low
    // byte. W1 with 1 and 5 is thus 1 x 256 + 5 = 0x0105, the value of kW1.
    WriteFileBytes("GT.cfg", ToGbk("2\nW1;1;T;5;使能\nW2;1;T;6;使能\n"));
    ReadGTP();
    ASSERT_EQ(sqlite3_open("test.db", &db_), SQLITE_OK);
    // The schema has to run first, since the two inserts need its tables. A failed statement ends
    // SetUp, and gtest then skips the test body.
    for (const std::string& sql :
         {testing::SchemaText("sqlite.sql"), testing::ExampleWellRowSql("W1"),
          testing::ExampleWellRowSql("W2")}) {
      ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    // Both keys name the file db_ has open; with another file the library's rows would not show up
    // in Query.
    WriteFileBytes("Setting.ini",
                   "[DbConnection]\r\npDb=Provider=SQLite;Data Source=test.db\r\n"
                   "pDba=Provider=SQLite;Data Source=test.db\r\n");
  }
  // Also runs when SetUp failed early; sqlite3_close accepts the null that db_ then may hold. The
  // connection closes before the members, cwd_ among them, are destroyed.
  void TearDown() override {
    sqlite3_close(db_);
    ResetLibraryForTesting();
  }

  // An SQL error only records a failure and the test goes on, so callers assert the number of rows
  // before indexing them, or ask for COUNT(*), which yields exactly one row.
  std::vector<Row> Query(const std::string& sql) {
    std::string error;
    std::vector<Row> rows = testing::SqliteQuery(db_, sql, &error);
    EXPECT_EQ(error, "") << sql;
    return rows;
  }

  static GTDLY Packet(unsigned short address = kW1) { return testing::ExamplePacket(address); }

  testing::ScopedTempCwd cwd_;
  testing::MessageCapture boxes_;
  sqlite3* db_ = nullptr;
};

TEST_F(MessagePanel, FreshCardIsAnalysedStoredDrawnAndSummed) {
  GTDLY packet = Packet();
  Figure card = MakeCard(200, 0.8f);
  // MakeCard already sets a stroke of 3; without this zero the check for 3.0 below would pass even
  // if the call wrote nothing.
  card.chongcheng = 0;  // as the decoder leaves it
  HostSurface host;
  const OwnedReport report(drawmsg_DLL(&host.dc, &packet, CRect(0, 0, 600, 450), &card));
  ASSERT_NE(report, nullptr);

  // The card gets stroke, rate and productions; ID, RQ and bx stay unwritten.
  GTLY gtly;
  // A second card, given by hand the stroke and rate expected from the packet, is analysed apart
  // from the call. Its result is what the exported function must reproduce exactly.
  Figure analysed = MakeCard(200, 0.8f);
  analysed.chongcheng = 3.0f;
  analysed.chongci = 5.5f;
  const GTLYResult q = gtly.GTLYCalc(testing::ExampleWell(5.5f, 3.0f), analysed);
  EXPECT_EQ(card.chongcheng, 3.0f);
  EXPECT_EQ(card.chongci, 5.5f);
  EXPECT_EQ(card.llcl, q.QTheory);
  EXPECT_EQ(card.cl, q.QActual);
  // Keeps the comparison above from passing on two zeros.
  EXPECT_GT(card.cl, 0.0f);
  EXPECT_TRUE(card.ID.IsEmpty());
  EXPECT_TRUE(card.RQ.IsEmpty());
  EXPECT_EQ(card.bx, 0.0f);

  const float efficiency = static_cast<float>(static_cast<double>(q.QActual) / q.QTheory);
  EXPECT_EQ(ToUtf8(report->WellName.str()), "W1");
  EXPECT_EQ(report->TestTime.str(), "2006-03-09 08:05:00");
  EXPECT_EQ(report->MaxLoad, card.MaxF / 100);
  EXPECT_EQ(report->MinLoad, card.MinF / 100);
  EXPECT_EQ(report->Stroke, 3.0f);
  EXPECT_EQ(report->StrokeRate, 5.5f);
  EXPECT_EQ(report->QTheory, q.QTheory);
  EXPECT_EQ(report->QActual, q.QActual);
  EXPECT_EQ(report->Efficiency, efficiency);
  EXPECT_EQ(report->Reserved, 0);

  // The panel: caption, seven figures with the panel's values, then the
  // very chart the chart export draws for the completed card.
  const std::vector<std::string> panel = Transcript(host.dc);
  CString figure;
  // The suffix proves the text was written in the host's font. A failed ASSERT leaves only this
  // lambda, so it guards the index but does not end the test.
  auto expect_text = [&](size_t at, const std::string& line) {
    ASSERT_GT(panel.size(), at);
    EXPECT_EQ(panel[at], line + " Arial/90");
  };
  expect_text(0, "text 60 10 井号：W1");
  expect_text(1, "text 350 10 2006-03-09 08:05:00");
  // Divided in single precision and widened afterwards, because the order can change the last
  // digit: 1004.5 / 100 prints 10.05 this way and 10.04 when divided in double.
  figure.Format("%.2f", static_cast<double>(card.MaxF / 100));
  expect_text(2, "text 20 390 最大载荷:" + figure.str());
  expect_text(4, "text 140 390 冲程:3.000");
  expect_text(5, "text 140 410 冲次:5.50");
  figure.Format("%.2f", static_cast<double>(efficiency));
  expect_text(8, "text 360 390 泵效:" + figure.str());

  // Copied after the call, so the chart is drawn from the completed stroke, rate and productions.
  FigureS same(card);
  HostSurface chart;
  GTVIEW_DLL(&chart.dc, CRect(0, 0, 600, 450), &same);
  const std::vector<std::string> view = Transcript(chart.dc);
  ASSERT_EQ(panel.size(), view.size());
  // Operations 0 and 1 are the caption and 2 to 8 the seven figures, so the chart begins at 9.
  // From there each line must match, pens and fonts included.
  EXPECT_EQ(std::vector<std::string>(panel.begin() + 9, panel.end()),
            std::vector<std::string>(view.begin() + 9, view.end()));
  // Compares addresses: the host's own objects must be selected again, not lookalikes.
  EXPECT_EQ(host.dc.CurrentPen(), &host.pen);
  EXPECT_EQ(host.dc.CurrentFont(), &host.font);

  // The rows name their well and their time.
  const std::vector<Row> dly = Query("SELECT ID, timedata FROM dly");
  ASSERT_EQ(dly.size(), 1u);
  EXPECT_EQ(*dly[0][0], "W1");
  // dly keeps the time without leading zeros while Figure and GTCureData pad it, so the same
  // moment does not compare equal as text across these tables.
  EXPECT_EQ(*dly[0][1], "2006-3-9 8:5:0");
  const std::vector<Row> fig = Query("SELECT ID, RQ, chongcheng, PointCount FROM Figure");
  ASSERT_EQ(fig.size(), 1u);
  EXPECT_EQ(*fig[0][0], "W1");
  EXPECT_EQ(*fig[0][1], "2006-03-09 08:05:00");
  // Allows for rounding to two decimals, which moves a value by at most 0.005, but not for an
  // error of 0.01.
  EXPECT_NEAR(std::stod(*fig[0][2]), 3.0, 0.0051);
  EXPECT_EQ(*fig[0][3], "200");
  const std::vector<Row> curve = Query("SELECT 井号, 测试时间 FROM GTCureData");
  ASSERT_EQ(curve.size(), 1u);
  EXPECT_EQ(*curve[0][0], "W1");
  EXPECT_EQ(*curve[0][1], "2006-03-09 08:05:00");
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(MessagePanel, CardsOfTwoWellsAtOneTimeKeepARowEach) {
  // Stored under the card's own empty ID and RQ, the second card's rows
  // would collide with the first's and be skipped.
  for (unsigned short address : {kW1, kW2}) {
    GTDLY packet = Packet(address);
    Figure card = MakeCard(200, 0.8f);
    const OwnedReport report(drawmsg_DLL(nullptr, &packet, CRect(0, 0, 600, 450), &card));
    ASSERT_NE(report, nullptr);  // a null surface still stores and returns
  }
  const std::vector<Row> expected = {{"W1", "2006-03-09 08:05:00"}, {"W2", "2006-03-09 08:05:00"}};
  EXPECT_EQ(Query("SELECT ID, RQ FROM Figure ORDER BY ID"), expected);
  EXPECT_EQ(Query("SELECT 井号, 测试时间 FROM GTCureData ORDER BY 井号"), expected);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM dly")[0][0], "2");
}

TEST_F(MessagePanel, AnalysedCardIsShownAndStoredAsItIs) {
  GTDLY packet = Packet();
  Figure card = MakeCard(200, 0.8f);
  // With productions already present the call keeps them instead of calculating, and the
  // efficiency follows as 10 / 20 = 0.5.
  card.llcl = 20;
  card.cl = 10;
  card.bx = 7;
  RecordingDC dc;
  const OwnedReport report(drawmsg_DLL(&dc, &packet, CRect(0, 0, 600, 450), &card));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->QTheory, 20.0f);
  EXPECT_EQ(report->QActual, 10.0f);
  EXPECT_EQ(report->Efficiency, 0.5f);
  EXPECT_EQ(card.llcl, 20.0f);
  EXPECT_EQ(card.cl, 10.0f);
  EXPECT_EQ(card.bx, 7.0f);  // the efficiency is not written into the card
  // No font is selected on this bare surface, so the line ends without a font suffix. Comparing
  // the whole vector also catches a second text at the same position.
  EXPECT_EQ(Lines(dc, "text 360 390 "), std::vector<std::string>{"text 360 390 泵效:0.50"});
  const std::vector<Row> fig = Query("SELECT llcl, cl FROM Figure");
  ASSERT_EQ(fig.size(), 1u);
  EXPECT_NEAR(std::stod(*fig[0][0]), 20.0, 0.0051);
  EXPECT_NEAR(std::stod(*fig[0][1]), 10.0, 0.0051);
}

// The year is written as "20" followed by at least two digits: 6 gives 2006, 106 gives 20106. The
// last two cases still draw and return a report although no Figure row is stored.
TEST_F(MessagePanel, TimeTextsAndUnknownWells) {
  struct Case {
    const char* name;
    unsigned short address;
    uint8_t year, month, day, hour, minute, second;
    const char* well;  // UTF-8
    const char* time;
    int stored;  // Figure rows
  } cases[] = {
      {"a two-digit date", kW1, 6, 5, 12, 8, 3, 9, "W1", "2006-05-12 08:03:09", 1},
      {"a year above 99 keeps its three digits", kW1, 106, 5, 12, 8, 3, 9, "W1",
       "20106-05-12 08:03:09", 0},
      {"an unknown address is named by the lookup", 0x0909, 6, 5, 12, 8, 3, 9, " ",
       "2006-05-12 08:03:09", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one database; the row left by the first would otherwise spoil the count of 0
    // expected from the second.
    sqlite3_exec(db_, "DELETE FROM Figure", nullptr, nullptr, nullptr);
    GTDLY packet = Packet(c.address);
    packet.Year = c.year;
    packet.Month = c.month;
    packet.Day = c.day;
    packet.Hour = c.hour;
    packet.Minute = c.minute;
    packet.Second = c.second;
    Figure card = MakeCard(200, 0.8f);
    RecordingDC dc;
    const OwnedReport report(drawmsg_DLL(&dc, &packet, CRect(0, 0, 600, 450), &card));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(ToUtf8(report->WellName.str()), c.well);
    EXPECT_EQ(report->TestTime.str(), c.time);
    EXPECT_EQ(Lines(dc, "text 60 10 "),
              std::vector<std::string>{std::string("text 60 10 井号：") + c.well});
    EXPECT_EQ(Lines(dc, "text 350 10 "),
              std::vector<std::string>{std::string("text 350 10 ") + c.time});
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Figure")[0][0], std::to_string(c.stored));
  }
}

TEST_F(MessagePanel, WithoutPacketOrCardNothingIsDoneAndNullReturned) {
  GTDLY packet = Packet();
  Figure card = MakeCard(200, 0.8f);
  RecordingDC dc;
  EXPECT_EQ(drawmsg_DLL(&dc, nullptr, CRect(0, 0, 600, 450), &card), nullptr);
  EXPECT_EQ(drawmsg_DLL(&dc, &packet, CRect(0, 0, 600, 450), nullptr), nullptr);
  // Both calls drew on the same surface, so one check covers them.
  EXPECT_TRUE(dc.ops().empty());
  EXPECT_EQ(card.chongcheng, 3.0f);  // MakeCard's stroke, untouched
  // Even the call that had a packet but no card must not store the packet's row.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM dly")[0][0], "0");
}

}  // namespace
}  // namespace tervolin
