// The storage suite: stores, reads, failures and connection handling on a
// real database. Instantiated once per backend.
#include "storage/storage_suite.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "interface/library.h"
#include "storage/db_backend.h"
#include "storage/hex.h"
#include "storage/hook_backend.h"
#include "tervolin/exports.h"
#include "testing/owned.h"

namespace tervolin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Written to the log whenever a connect fails. SaveFigure and ReadDataBaseF also show it as their
// box, exclamation mark included; the other operations that show a box use the text without the
// mark.
const std::string kConnectLog = "未能连接数据库，插入解析的数据失败！";
const std::string kConnectBoxNoMark = "未能连接数据库，插入解析的数据失败";
const std::string kStatementLog = "执行解析数据插入语句失败，插入语句：";
const std::string kStatementBox = "执行解析数据插入语句失败";
const std::string kNoData = "数据库中没有数据";
// A prefix, as the reason after it is not compared. It marks a row that could not be read and goes
// to the log only, without a box.
const std::string kFieldError = "时间计算出错！\n错误信息:";
const std::string kOpenBox = "打开数据表出错!\r\n错误信息:";
// What ReadJingCS gives when it reads nothing; compared byte by byte, so a stray value in a field
// that no test names shows too.
const JingParam kZeroParams{};
// Box of a failed insert or other executed statement, where kOpenBox is that of a failed query.
// Which of the two appears tells a test whether the lookup or the insert failed.
const std::string kExecBox = "执行语句出错!\r\n错误信息:";

// A packet whose every byte is patterned, taken at 2006-3-5 8:7:9.
GTDATA Packet() {
  // Byte i gets (i * 7 + 3) mod 256: 3, 10, 17 and so on. As 7 is odd, the pattern repeats only
  // after 256 bytes, so a shifted, swapped or dropped byte changes the comparison. The time fields
  // are then set to legal values, as SavePacket refuses times out of range, and Tail marks the end
  // of the packet.
  GTDATA p;
  auto* bytes = reinterpret_cast<uint8_t*>(&p);
  for (size_t i = 0; i < sizeof p; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  p.Addr = 0x0102;
  p.Year = 6;
  p.Month = 3;
  p.Day = 5;
  p.Hour = 8;
  p.Minute = 7;
  p.Second = 9;
  p.Tail = 0xBEEF;
  return p;
}

std::string PacketHex(const GTDATA& p) {
  std::string text;
  BytesToHex(reinterpret_cast<const uint8_t*>(&p), sizeof p, &text);
  return text;
}

// The example card: (0, 256) and (1, 43968) on a 3 m stroke.
Figure ExampleCard(const std::string& well = "井A") {
  // The numbers are exact in the stored text: 256 is 0100, 43968 is ABC0, and position 1 of a 3 m
  // stroke is 3000 mm, 0BB8. llcl 20 and cl 10 give a bx of 0.5 when read back.
  Figure card;
  card.PointCount = 2;
  card.Points[0] = {0.0f, 256.0f};
  card.Points[1] = {1.0f, 43968.0f};
  card.MaxW = 1;
  card.MinW = 0;
  card.MaxF = 43968;
  card.MinF = 256;
  card.chongcheng = 3;
  card.chongci = 4.5f;
  card.llcl = 20;
  card.cl = 10;
  card.ID = CString(ToGbk(well));
  card.RQ = "2006-03-05 08:07:09";
  return card;
}

CString G(const std::string& utf8) { return CString(ToGbk(utf8)); }

// A text literal, quotes doubled.
std::string Quote(std::string s) {
  // After an insert, i stands on the first of two quotes, and adding 2 steps over both; adding 1
  // would find the second again and loop without end. O'Neil becomes 'O''Neil'.
  for (size_t i = 0; (i = s.find('\'', i)) != std::string::npos; i += 2) s.insert(i, "'");
  return "'" + s + "'";
}

// JingCS row with every column: (column, table value, field, expected).
struct JingColumn {
  const char* column;
  const char* value;
  float JingParam::*field;
  float expected;
};
// The record keeps some columns in other units than the table: Dp, Dn and Gzj1 to Gzj3 are divided
// by 1000 (56 becomes 0.056), Pwh is multiplied by a million (0.5 becomes 500000), U1 and Ug are
// divided by a million. The others are taken as they are.
const JingColumn kJingColumns[] = {
    {"Dp", "56", &JingParam::Dp, 0.056f},
    {"Dn", "62", &JingParam::Dn, 0.062f},
    {"Lp", "1200", &JingParam::Lp, 1200},
    {"Pwh", "0.5", &JingParam::Pwh, 500000},
    {"Tjkwd", "35", &JingParam::Tjkwd, 35},
    {"Smd", "1000", &JingParam::Smd, 1000},
    {"Tyqmd", "0.8", &JingParam::Tyqmd, 0.8f},
    {"Yymd", "850", &JingParam::Yymd, 850},
    {"Bo", "1.1", &JingParam::Bo, 1.1f},
    {"Rp", "30", &JingParam::Rp, 30},
    {"Vw", "0.4", &JingParam::Vw, 0.4f},
    {"Rs", "20", &JingParam::Rs, 20},
    {"U1", "50", &JingParam::U1, 50e-6f},
    {"Ug", "0.02", &JingParam::Ug, 0.02e-6f},
    {"Hd", "900", &JingParam::Hd, 900},
    {"H", "1300", &JingParam::H, 1300},
    {"Z", "0.9", &JingParam::Z, 0.9f},
    {"Gcd1", "500", &JingParam::Gcd1, 500},
    {"Gcd2", "400", &JingParam::Gcd2, 400},
    {"Gcd3", "300", &JingParam::Gcd3, 300},
    {"Gzj1", "25", &JingParam::Gzj1, 0.025f},
    {"Gzj2", "22", &JingParam::Gzj2, 0.022f},
    {"Gzj3", "19", &JingParam::Gzj3, 0.019f},
    {"n", "6", &JingParam::n, 6},
    {"sl", "3", &JingParam::sl, 3},
};

// gjs goes in as SQL text, so the caller supplies the quotes or NULL, while well is quoted here.
// null_column names one column to store as NULL; the empty default matches none.
std::string JingInsert(const std::string& well, const std::string& gjs,
                       const std::string& null_column = "") {
  std::string cols = "JingM, RQ, gjs", vals = Quote(well) + ", '2006-1-1', " + gjs;
  for (const JingColumn& c : kJingColumns) {
    cols += std::string(", ") + c.column;
    vals += ", " + (c.column == null_column ? std::string("NULL") : std::string(c.value));
  }
  return "INSERT INTO JingCS (" + cols + ") VALUES (" + vals + ")";
}

}  // namespace

// A small pair that can be stored: legal time bytes, a well name and one point. RQ spells the
// packet's time with leading zeros, as 2006-03-05 08:07:09.
OnePointCard MakeOnePointCard() {
  OnePointCard c;
  c.packet.Year = 6, c.packet.Month = 3, c.packet.Day = 5, c.packet.Hour = 8, c.packet.Minute = 7;
  c.packet.Second = 9;
  c.card.ID = "w";
  c.card.RQ = "2006-03-05 08:07:09";
  c.card.PointCount = 1;
  c.card.Points[0] = {0.5f, 100.0f};
  c.card.chongcheng = 3;
  return c;
}

// Reset comes before the new database so that no connection pooled by an earlier test is used
// again. Both settings name the same database, which lets db_ check the curve table as well as the
// others. ASSERT_NE stops here when no database could be made, before db_ is used.
void StorageSuite::SetUp() {
  SetBackendOpenerForTesting(nullptr);
  Lib().storage.Reset();
  db_ = MakeTestDb(GetParam());
  ASSERT_NE(db_, nullptr);
  WriteSettings(db_->ConnectionText(), db_->ConnectionText());
}

// The library lets go of its connection first; only then is the database closed or dropped.
// Clearing the opener keeps a hook of one test out of the next.
void StorageSuite::TearDown() {
  SetBackendOpenerForTesting(nullptr);
  Lib().storage.Reset();
  db_.reset();
}

// Gives the library a fresh start inside one test: no pooled connection, settings read anew, no
// boxes, no log. With both texts empty Setting.ini stays as it is; with either given, the file is
// written anew with both. The tables are not touched, so tests that count rows per case empty them
// as well.
void StorageSuite::Restart(const std::string& pDb, const std::string& pDba) {
  Lib().storage.Reset();
  std::filesystem::remove("log.txt");
  boxes_.clear();
  if (!pDb.empty() || !pDba.empty()) WriteSettings(pDb, pDba);
}

TEST_P(StorageSuite, PacketRoundTripKeepsAll514Bytes) {
  const GTDATA packet = Packet();
  EXPECT_EQ(table_.SavePacket(&packet, G("井1")), 1);
  EXPECT_THAT(boxes_.texts(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists("log.txt"));

  const std::vector<Row> rows = db_->Query("SELECT ID, str, timedata FROM dly");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].value_or("NULL"), "井1");
  EXPECT_EQ(rows[0][1].value_or("NULL"), PacketHex(packet));
  // Fixes the byte order independently of the library's encoder, which PacketHex uses: Addr 0x0102
  // comes out low byte first as 0201, then 06 03 05 08 07 09 are year to second.
  EXPECT_THAT(rows[0][1].value_or(""), StartsWith("0201060305080709"));
  // This text has no leading zeros, unlike RQ in the card tables.
  EXPECT_EQ(rows[0][2].value_or("NULL"), "2006-3-5 8:7:9");

  const OwnedPacketList owned(ReadDataBase(G("SELECT * FROM dly WHERE ID = '井1'")));
  GTDLY* list = owned.get();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  // A list node derives from GTDATA, so the cast compares the packet bytes and leaves next out.
  EXPECT_EQ(std::memcmp(static_cast<GTDATA*>(list), &packet, sizeof packet), 0);
  EXPECT_EQ(list->Tail, 0xBEEF);
  EXPECT_THAT(boxes_.texts(), IsEmpty());
}

TEST_P(StorageSuite, StoringTwiceKeepsOneRowInEachTable) {
  const GTDATA packet = Packet();
  const Figure card = ExampleCard();
  // The second round finds the rows of the first. SavePacket answers 1 for a packet already stored
  // just as for a new one.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(table_.SavePacket(&packet, card.ID), 1) << "round " << round;
    table_.SaveFigure(&packet, &card);
    table_.SaveCurve(&packet, &card);
  }
  EXPECT_EQ(Count(*db_, "dly"), "1");
  EXPECT_EQ(Count(*db_, "Figure"), "1");
  EXPECT_EQ(Count(*db_, "GTCureData"), "1");
  EXPECT_THAT(boxes_.texts(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists("log.txt"));
}

// SavePacket, SaveFigure and SaveCurve apply the same check to the packet's time and the well
// name: one refused value leaves all three tables empty, without box or log entry.
TEST_P(StorageSuite, TimeBytesAndBlankNameDecideWhatIsStored) {
  struct Case {
    const char* name;
    std::string well;
    std::function<void(GTDATA&)> change;
    int saved;             // SavePacket's result
    const char* timedata;  // stored time text, when stored
  };
  // Each upper bound is tried one past the limit, and the limits together in the last case. Zero
  // is not refused for the month: it is stored as 2006-0-5. Year 99 is stored as 2099.
  const Case cases[] = {
      {"blank well name", " ", [](GTDATA&) {}, 0, nullptr},
      {"year 100", "w", [](GTDATA& p) { p.Year = 100; }, 0, nullptr},
      {"month 13", "w", [](GTDATA& p) { p.Month = 13; }, 0, nullptr},
      {"day 32", "w", [](GTDATA& p) { p.Day = 32; }, 0, nullptr},
      {"hour 24", "w", [](GTDATA& p) { p.Hour = 24; }, 0, nullptr},
      {"minute 60", "w", [](GTDATA& p) { p.Minute = 60; }, 0, nullptr},
      {"second 60", "w", [](GTDATA& p) { p.Second = 60; }, 0, nullptr},
      {"month 0 passes", "w", [](GTDATA& p) { p.Month = 0; }, 1, "2006-0-5 8:7:9"},
      {"upper bounds pass", "w",
       [](GTDATA& p) {
         p.Year = 99, p.Month = 12, p.Day = 31, p.Hour = 23, p.Minute = 59, p.Second = 59;
       },
       1, "2099-12-31 23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    db_->Exec("DELETE FROM dly; DELETE FROM Figure; DELETE FROM GTCureData");
    GTDATA packet = Packet();
    c.change(packet);
    Figure card = ExampleCard(c.well);
    EXPECT_EQ(table_.SavePacket(&packet, card.ID), c.saved);
    table_.SaveFigure(&packet, &card);
    table_.SaveCurve(&packet, &card);
    const std::vector<Row> rows = db_->Query("SELECT timedata FROM dly");
    if (c.timedata == nullptr) {
      EXPECT_TRUE(rows.empty());
      EXPECT_EQ(Count(*db_, "Figure"), "0");
      EXPECT_EQ(Count(*db_, "GTCureData"), "0");
      // Refused before anything was loaded or connected.
      EXPECT_FALSE(Lib().storage.settings().loaded);
    } else {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0][0].value_or("NULL"), c.timedata);
      EXPECT_EQ(Count(*db_, "Figure"), "1");
      EXPECT_EQ(Count(*db_, "GTCureData"), "1");
    }
    EXPECT_THAT(boxes_.texts(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists("log.txt"));
  }
}

// Each of the three names could break a statement built by joining text: a quote ends the literal,
// the second name closes it and adds a statement, and a question mark could be counted as a
// placeholder.
TEST_P(StorageSuite, WellNamesWithQuotesAreValuesNotStatementText) {
  for (const std::string well : {"O'Neil 井", "x'; DROP TABLE dly; --", "问号?井"}) {
    SCOPED_TRACE(well);
    Restart();
    db_->Exec("DELETE FROM dly; DELETE FROM Figure; DELETE FROM GTCureData; DELETE FROM JingCS");
    const GTDATA packet = Packet();
    const Figure card = ExampleCard(well);
    EXPECT_EQ(table_.SavePacket(&packet, card.ID), 1);
    table_.SaveFigure(&packet, &card);
    table_.SaveCurve(&packet, &card);
    for (const char* query :
         {"SELECT ID FROM dly", "SELECT ID FROM Figure", "SELECT 井号 FROM GTCureData"}) {
      const std::vector<Row> rows = db_->Query(query);
      ASSERT_EQ(rows.size(), 1u) << query;
      EXPECT_EQ(rows[0][0].value_or("NULL"), well) << query;
    }
    db_->Exec(JingInsert(well, "'2'"));
    const JingParam p = table_.ReadJingCS(card.ID);
    EXPECT_EQ(p.gjs, 2);
    EXPECT_FLOAT_EQ(p.Dp, 0.056f);
    // Here the name is in the statement text, as a host writes it. The question mark inside the
    // literal must not be taken for a placeholder that lacks a value.
    const OwnedPacketList owned(ReadDataBase(G("SELECT * FROM dly WHERE ID = " + Quote(well))));
    GTDLY* list = owned.get();
    EXPECT_NE(list, nullptr);
    EXPECT_THAT(boxes_.texts(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists("log.txt"));
  }
}

TEST_P(StorageSuite, ExampleCardIsStoredAsItsTextAndReadBack) {
  const GTDATA packet = Packet();
  const Figure card = ExampleCard();
  table_.SaveFigure(&packet, &card);
  table_.SaveCurve(&packet, &card);
  EXPECT_THAT(boxes_.texts(), IsEmpty());

  const std::vector<Row> fig = db_->Query("SELECT ID, RQ, PointCount, p FROM Figure");
  ASSERT_EQ(fig.size(), 1u);
  EXPECT_EQ(fig[0][0].value_or("NULL"), "井A");
  EXPECT_EQ(fig[0][1].value_or("NULL"), "2006-03-05 08:07:09");
  EXPECT_EQ(fig[0][2].value_or("NULL"), "2");
  // All forces come first, then all positions, four hex digits each: 0100 ABC0 for 256 and 43968,
  // then 0000 0BB8 for 0 and 3000 mm.
  EXPECT_EQ(fig[0][3].value_or("NULL"), "0100ABC000000BB8");
  const std::vector<Row> curve =
      db_->Query("SELECT 井号, 测试时间, 冲程, 冲次, 示功图数据 FROM GTCureData");
  ASSERT_EQ(curve.size(), 1u);
  EXPECT_EQ(curve[0][0].value_or("NULL"), "井A");
  EXPECT_EQ(curve[0][1].value_or("NULL"), "2006-03-05 08:07:09");
  EXPECT_EQ(std::stod(curve[0][2].value_or("0")), 3.0);
  EXPECT_EQ(std::stod(curve[0][3].value_or("0")), 4.5);
  EXPECT_EQ(curve[0][4].value_or("NULL"), "0100ABC000000BB8");

  const OwnedFigureList owned(ReadDataBaseF(G("SELECT * FROM Figure")));
  FigureS* list = owned.get();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  EXPECT_EQ(ToUtf8(list->ID.str()), "井A");
  EXPECT_EQ(list->RQ, "2006-03-05 08:07:09");
  EXPECT_EQ(list->PointCount, 2);
  EXPECT_EQ(list->Points[0].W, 0.0f);
  EXPECT_EQ(list->Points[0].F, 256.0f);
  EXPECT_EQ(list->Points[1].W, 1.0f);
  EXPECT_EQ(list->Points[1].F, 43968.0f);
  EXPECT_EQ(list->Points[2].F, 0.0f);
  EXPECT_EQ(list->MaxF, 43968.0f);
  EXPECT_EQ(list->MinF, 256.0f);
  EXPECT_EQ(list->MaxW, 1.0f);
  EXPECT_EQ(list->chongcheng, 3.0f);
  EXPECT_EQ(list->chongci, 4.5f);
  EXPECT_EQ(list->llcl, 20.0f);
  EXPECT_EQ(list->cl, 10.0f);
  EXPECT_FLOAT_EQ(list->bx, 0.5f);
  EXPECT_THAT(boxes_.texts(), IsEmpty());
}

TEST_P(StorageSuite, FullCardOf1024PointsRoundTrips) {
  const GTDATA packet = Packet();
  Figure card = ExampleCard();
  card.PointCount = kMaxCardPoints;
  card.chongcheng = 5;
  for (int i = 0; i < kMaxCardPoints; ++i) {
    // Steps of 64 fit the four hex digits of a force exactly: the last is 1023 * 64 = 65472, so no
    // two points share a force and a misplaced point is noticed.
    card.Points[i].F = static_cast<float>((i * 64) % 65536);
    card.Points[i].W = static_cast<float>(i) / (kMaxCardPoints - 1);
  }
  table_.SaveFigure(&packet, &card);
  EXPECT_THAT(boxes_.texts(), IsEmpty());
  const OwnedFigureList owned(ReadDataBaseF(G("SELECT * FROM Figure")));
  FigureS* list = owned.get();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->PointCount, kMaxCardPoints);
  const float step = 1.0f / (1000 * 5);  // one millimetre of a 5 m stroke
  // Forces come back exact; positions lose less than one millimetre step, here 1/5000 = 0.0002, as
  // fractions of a millimetre are dropped.
  for (int i = 0; i < kMaxCardPoints; ++i) {
    ASSERT_EQ(list->Points[i].F, card.Points[i].F) << "point " << i;
    ASSERT_NEAR(list->Points[i].W, card.Points[i].W, step + 1e-6f) << "point " << i;
  }
}

TEST_P(StorageSuite, PositionIsKeptInMillimetres) {
  const GTDATA packet = Packet();
  Figure card = ExampleCard();
  card.PointCount = 1;
  // Position 0.3333 of a 3 m stroke is 999.9 mm, which is cut to 999, hex 03E7, and read back as
  // 999 / 3000 = 0.333. Rounding would have given 1000, 03E8.
  card.Points[0] = {0.3333f, 16.0f};
  table_.SaveFigure(&packet, &card);
  const std::vector<Row> rows = db_->Query("SELECT p FROM Figure");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].value_or("NULL"), "001003E7");
  const OwnedFigureList owned(ReadDataBaseF(G("SELECT * FROM Figure")));
  FigureS* list = owned.get();
  ASSERT_NE(list, nullptr);
  const float expected = 0.333f, tolerance = 1e-6f;
  EXPECT_NEAR(list->Points[0].W, expected, tolerance)
      << "expected " << expected << " actual " << list->Points[0].W;
}

// A card without points is not an error: the packet is stored, the card tables are left alone, and
// neither box nor log entry appears.
TEST_P(StorageSuite, CardWithoutPointsStoresNoCardRow) {
  const GTDATA packet = Packet();
  Figure card = ExampleCard();
  card.PointCount = 0;
  EXPECT_EQ(table_.SavePacket(&packet, card.ID), 1);
  table_.SaveFigure(&packet, &card);
  table_.SaveCurve(&packet, &card);
  EXPECT_EQ(Count(*db_, "dly"), "1");
  EXPECT_EQ(Count(*db_, "Figure"), "0");
  EXPECT_EQ(Count(*db_, "GTCureData"), "0");
  EXPECT_THAT(boxes_.texts(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists("log.txt"));
}

// SaveFigure uses pDb and SaveCurve pDba, so with only pDba broken the card is stored and only the
// curve is reported.
TEST_P(StorageSuite, CurveDatabaseDownStillStoresTheCard) {
  Restart(db_->ConnectionText(), db_->UnreachableText());
  const GTDATA packet = Packet();
  const Figure card = ExampleCard();
  table_.SaveFigure(&packet, &card);
  table_.SaveCurve(&packet, &card);
  EXPECT_EQ(Count(*db_, "Figure"), "1");
  EXPECT_EQ(Count(*db_, "GTCureData"), "0");
  EXPECT_THAT(boxes_.texts(), ElementsAre(kConnectBoxNoMark));
  EXPECT_THAT(LogEntries(), ElementsAre(kConnectLog));
}

// Crosses each way of not getting a connection with each operation. The operations differ in their
// box, but all log the same entry, and those with a result return 0, null or a zeroed record.
TEST_P(StorageSuite, ConnectFailuresReportAsEachOperationSays) {
  struct Setting {
    const char* name;
    std::string text;  // empty: no Setting.ini at all
  };
  const Setting settings[] = {
      {"missing Setting.ini", ""},
      {"other provider", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb"},
      {"text that does not parse", "this is no connection text"},
      {"database unreachable", db_->UnreachableText()},
  };
  struct Operation {
    const char* name;
    std::function<void(Storage&)> run;
    std::vector<std::string> boxes;
  };
  const GTDATA packet = Packet();
  const Figure card = ExampleCard();
  const Operation operations[] = {
      {"SavePacket",
       [&](Storage& t) { EXPECT_EQ(t.SavePacket(&packet, card.ID), 0); },
       {kConnectBoxNoMark}},
      {"SaveFigure", [&](Storage& t) { t.SaveFigure(&packet, &card); }, {kConnectLog}},
      {"SaveCurve", [&](Storage& t) { t.SaveCurve(&packet, &card); }, {kConnectBoxNoMark}},
      {"ReadDataBase",
       [&](Storage&) { EXPECT_EQ(ReadDataBase(G("SELECT * FROM dly")), nullptr); },
       {kConnectBoxNoMark}},
      {"ReadDataBaseF",
       [&](Storage&) { EXPECT_EQ(ReadDataBaseF(G("SELECT * FROM Figure")), nullptr); },
       {kConnectLog}},
      {"ReadJingCS",
       [&](Storage& t) {
         const JingParam p = t.ReadJingCS(card.ID);
         EXPECT_EQ(std::memcmp(&p, &kZeroParams, sizeof p), 0);
       },
       {}},
  };
  for (const Setting& s : settings) {
    for (const Operation& op : operations) {
      SCOPED_TRACE(std::string(s.name) + " / " + op.name);
      Restart(s.text, s.text);
      // An empty text makes Restart keep the present Setting.ini, so it is removed here to get the
      // case of no file.
      if (s.text.empty()) std::filesystem::remove("Setting.ini");
      op.run(table_);
      EXPECT_EQ(boxes_.texts(), op.boxes);
      EXPECT_THAT(LogEntries(), ElementsAre(kConnectLog));
      EXPECT_EQ(Lib().storage.conn().backend(), nullptr);
    }
  }
}

// The log gets the statement with its question marks, not the values, and the statements are
// compared to the letter; a change to the library's SQL has to be made here as well.
TEST_P(StorageSuite, MissingTablesReportTheStatementWithPlaceholders) {
  db_->Exec("DROP TABLE dly; DROP TABLE Figure; DROP TABLE GTCureData; DROP TABLE JingCS");
  const GTDATA packet = Packet();
  const Figure card = ExampleCard();
  struct Operation {
    const char* name;
    std::function<void()> run;
    std::string statement;
    bool second_box;  // "执行解析数据插入语句失败" after the connection's own box
  };
  // The lookup comes first in each store, so with the table gone that is the statement reported.
  // SavePacket and ReadJingCS leave it at the connection's own box, the others add kStatementBox.
  const Operation operations[] = {
      {"SavePacket", [&] { EXPECT_EQ(table_.SavePacket(&packet, card.ID), 0); },
       "SELECT * FROM dly WHERE timedata = ? AND ID = ?", false},
      {"SaveFigure", [&] { table_.SaveFigure(&packet, &card); },
       "SELECT * FROM Figure WHERE (RQ = ? OR RQ = ?) AND ID = ?", true},
      {"SaveCurve", [&] { table_.SaveCurve(&packet, &card); },
       "SELECT * FROM GTCureData WHERE (测试时间 = ? OR 测试时间 = ?) AND 井号 = ?", true},
      {"ReadDataBase", [&] { EXPECT_EQ(ReadDataBase(G("SELECT * FROM dly")), nullptr); },
       "SELECT * FROM dly", true},
      {"ReadDataBaseF", [&] { EXPECT_EQ(ReadDataBaseF(G("SELECT * FROM Figure")), nullptr); },
       "SELECT * FROM Figure", true},
      {"ReadJingCS", [&] { table_.ReadJingCS(card.ID); }, "SELECT * FROM JingCS WHERE JingM = ?",
       false},
  };
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    Restart();
    op.run();
    ASSERT_EQ(boxes_.texts().size(), op.second_box ? 2u : 1u);
    EXPECT_THAT(boxes_.texts()[0], StartsWith(kOpenBox));
    if (op.second_box) {
      EXPECT_EQ(boxes_.texts()[1], kStatementBox);
    }
    EXPECT_THAT(LogEntries(), ElementsAre(kStatementLog + op.statement));
    EXPECT_EQ(Lib().storage.conn().backend(), nullptr);
  }
}

// Reaches the second half of each store: the tables keep the columns the lookup names, so it
// succeeds and finds nothing, and lack others the insert needs.
TEST_P(StorageSuite, FailedInsertsReportTheInsertStatement) {
  // Tables whose lookup works but whose insert cannot.
  db_->Exec(
      "DROP TABLE dly; CREATE TABLE dly (ID text, timedata text);"
      "DROP TABLE Figure; CREATE TABLE Figure (ID text, RQ text);"
      "DROP TABLE GTCureData; CREATE TABLE GTCureData (井号 text, 测试时间 text)");
  const GTDATA packet = Packet();
  const Figure card = ExampleCard();
  struct Operation {
    const char* name;
    std::function<void()> run;
    std::string statement;
    bool second_box;
  };
  const Operation operations[] = {
      {"SavePacket", [&] { EXPECT_EQ(table_.SavePacket(&packet, card.ID), 0); },
       "INSERT INTO dly (ID, str, timedata) VALUES (?, ?, ?)", false},
      {"SaveFigure", [&] { table_.SaveFigure(&packet, &card); },
       "INSERT INTO Figure (ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, llcl, "
       "cl, p) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       true},
      {"SaveCurve", [&] { table_.SaveCurve(&packet, &card); },
       "INSERT INTO GTCureData (井号, 测试时间, 冲程, 冲次, 示功图数据) VALUES (?, ?, ?, ?, ?)",
       true},
  };
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    Restart();
    op.run();
    ASSERT_EQ(boxes_.texts().size(), op.second_box ? 2u : 1u);
    EXPECT_THAT(boxes_.texts()[0], StartsWith(kExecBox));
    if (op.second_box) {
      EXPECT_EQ(boxes_.texts()[1], kStatementBox);
    }
    EXPECT_THAT(LogEntries(), ElementsAre(kStatementLog + op.statement));
  }
  EXPECT_EQ(Count(*db_, "dly"), "0");
  EXPECT_EQ(Count(*db_, "Figure"), "0");
}

TEST_P(StorageSuite, RowStoredByAnotherProcessMeanwhileCountsAsStored) {
  // Between the library's lookup and its insert, another connection stores
  // the same row; the unique key then refuses the library's insert.
  SetBackendOpenerForTesting([](const ConnectionInfo& info) -> std::unique_ptr<DbBackend> {
    // Second connection to the same database, held by the hook. It is a shared_ptr because
    // std::function needs a target that can be copied, and a unique_ptr capture cannot be.
    std::shared_ptr<DbBackend> other{
        info.provider == DbProvider::kSqlite ? OpenSqliteBackend(info) : OpenPostgresBackend(info)};
    auto inner =
        info.provider == DbProvider::kSqlite ? OpenSqliteBackend(info) : OpenPostgresBackend(info);
    // HookBackend calls the hook before the inner Run, so for an INSERT the other connection has
    // stored the very same row when the library's insert arrives. Other statements, the lookup
    // among them, pass untouched, so the lookup still finds nothing.
    return std::make_unique<HookBackend>(
        std::move(inner), [other](const std::string& sql, const std::vector<std::string>& params) {
          if (sql.rfind("INSERT", 0) == 0) other->Run(sql, params, nullptr);
        });
  });
  const GTDATA packet = Packet();
  const Figure card = ExampleCard();
  // The insert is refused as a duplicate, yet the result is 1 and nothing is reported, since the
  // row is there.
  EXPECT_EQ(table_.SavePacket(&packet, card.ID), 1);
  table_.SaveFigure(&packet, &card);
  table_.SaveCurve(&packet, &card);
  EXPECT_EQ(Count(*db_, "dly"), "1");
  EXPECT_EQ(Count(*db_, "Figure"), "1");
  EXPECT_EQ(Count(*db_, "GTCureData"), "1");
  EXPECT_THAT(boxes_.texts(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists("log.txt"));
}

// The host may select anything, so the rows come from literals and need no table. A text that is
// not whole hex is dropped in silence, a NULL or missing column is logged, and after a NULL the
// other rows still come back.
TEST_P(StorageSuite, ReadDataBaseRowsOfEveryShape) {
  const std::string full = PacketHex(Packet());
  struct Case {
    const char* name;
    std::string select;  // the host's statement
    int nodes;           // nodes returned
    int log_entries;     // "时间计算出错！" entries
    std::function<void(const GTDLY*)> check;
  };
  // Short text is padded with zero bytes and long text is cut at 514 bytes, so the node is filled
  // in either case. 'ABC' fails for its odd length and '0g0b' for its g. The last case ends in a
  // semicolon and a comment, which would swallow anything appended to the statement.
  const Case cases[] = {
      {"empty str gives zero bytes", "SELECT 'w' AS ID, '' AS str", 1, 0,
       [](const GTDLY* n) {
         const GTDATA zero{};
         EXPECT_EQ(std::memcmp(static_cast<const GTDATA*>(n), &zero, sizeof zero), 0);
       }},
      {"1026 characters leave the last byte 0",
       "SELECT 'w' AS ID, '" + full.substr(0, 1026) + "' AS str", 1, 0,
       [](const GTDLY* n) {
         const GTDATA p = Packet();
         EXPECT_EQ(std::memcmp(static_cast<const GTDATA*>(n), &p, 513), 0);
         EXPECT_EQ(reinterpret_cast<const uint8_t*>(n)[513], 0);
       }},
      {"a longer text gives its first 514 bytes",
       "SELECT 'w' AS ID, '" + full + full + full + "' AS str", 1, 0,
       [](const GTDLY* n) {
         const GTDATA p = Packet();
         EXPECT_EQ(std::memcmp(static_cast<const GTDATA*>(n), &p, sizeof p), 0);
       }},
      {"odd length is skipped silently", "SELECT 'w' AS ID, 'ABC' AS str", 0, 0, nullptr},
      {"lower-case digits read like upper case", "SELECT 'w' AS ID, '0a0B' AS str", 1, 0,
       [](const GTDLY* n) {
         EXPECT_EQ(reinterpret_cast<const uint8_t*>(n)[0], 0x0A);
         EXPECT_EQ(reinterpret_cast<const uint8_t*>(n)[1], 0x0B);
       }},
      {"other letters are skipped silently", "SELECT 'w' AS ID, '0g0b' AS str", 0, 0, nullptr},
      {"NULL str is skipped with a log entry, the others come back",
       "SELECT 'a' AS ID, '0102' AS str UNION ALL SELECT 'b', NULL UNION ALL SELECT 'c', '0304'", 2,
       1,
       [](const GTDLY* n) {
         EXPECT_EQ(reinterpret_cast<const uint8_t*>(n)[0], 1);
         ASSERT_NE(n->next, nullptr);
         EXPECT_EQ(reinterpret_cast<const uint8_t*>(n->next)[0], 3);
         EXPECT_EQ(n->next->next, nullptr);
       }},
      {"missing ID column", "SELECT '0102' AS str", 0, 1, nullptr},
      {"a statement ending in a comment runs as given",
       "SELECT 'w' AS ID, '0102' AS str; -- the host's note", 1, 0,
       [](const GTDLY* n) { EXPECT_EQ(reinterpret_cast<const uint8_t*>(n)[1], 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    const OwnedPacketList owned(ReadDataBase(G(c.select)));
    GTDLY* list = owned.get();
    int n = 0;
    for (const GTDLY* p = list; p != nullptr; p = p->next) ++n;
    EXPECT_EQ(n, c.nodes);
    if (list != nullptr && c.check) c.check(list);
    const std::vector<std::string> log = LogEntries();
    EXPECT_EQ(static_cast<int>(log.size()), c.log_entries);
    for (const std::string& e : log) EXPECT_THAT(e, StartsWith(kFieldError));
    EXPECT_THAT(boxes_.texts(), IsEmpty());
  }
}

// A query without rows counts as something to report: both exports show and log it. ReadJingCS
// only logs it, and gives a zeroed record.
TEST_P(StorageSuite, StatementsWithoutRowsReportNoData) {
  EXPECT_EQ(ReadDataBase(G("SELECT * FROM dly WHERE ID = 'nobody'")), nullptr);
  EXPECT_THAT(boxes_.texts(), ElementsAre(kNoData));
  EXPECT_THAT(LogEntries(), ElementsAre(kNoData));
  Restart();
  EXPECT_EQ(ReadDataBaseF(G("SELECT * FROM Figure")), nullptr);
  EXPECT_THAT(boxes_.texts(), ElementsAre(kNoData));
  EXPECT_THAT(LogEntries(), ElementsAre(kNoData));
  Restart();
  const JingParam p = table_.ReadJingCS(G("nobody"));
  EXPECT_EQ(std::memcmp(&p, &kZeroParams, sizeof p), 0);
  EXPECT_THAT(boxes_.texts(), IsEmpty());
  EXPECT_THAT(LogEntries(), ElementsAre(kNoData));
}

// A Figure row as the host's statement: every column a literal, one replaced.
std::string FigureSelect(const std::string& column, const std::string& value) {
  // Literals rather than a stored row, so a case can supply values of a type that a table's
  // columns might refuse, such as '12abc' for PointCount.
  const std::pair<const char*, const char*> columns[] = {
      {"ID", "'w'"},       {"RQ", "'2006-03-05 08:07:09'"},
      {"MaxF", "43968"},   {"MinF", "256"},
      {"MaxW", "1"},       {"MinW", "0"},
      {"PointCount", "2"}, {"chongcheng", "3"},
      {"chongci", "4.5"},  {"llcl", "20"},
      {"cl", "10"},        {"p", "'0100ABC000000BB8'"},
  };
  std::string out = "SELECT ";
  bool first = true;
  for (const auto& [name, literal] : columns) {
    // An empty column argument matches no name and gives the plain row; an empty value drops the
    // column from the statement. To select an empty text the caller passes two single quotes.
    std::string v = name == column ? value : literal;
    if (v.empty()) continue;  // column left out
    if (!first) out += ", ";
    first = false;
    out += v + " AS " + name;
  }
  return out;
}

TEST_P(StorageSuite, ReadDataBaseFRowsOfEveryShape) {
  struct Case {
    const char* name;
    std::string select;
    int cards;
    int log_entries;
    std::function<void(const FigureS*)> check;
  };
  // PointCount takes its leading integer and is held between 0 and 1024. A stroke of 0 gives
  // positions of 0 rather than a division by zero. The case about column names builds 43968 AS
  // maxf, 1 AS MaxF: names are matched without regard to case and the first match wins, so 43968
  // is read and not 1.
  const Case cases[] = {
      {"plain row", FigureSelect("", ""), 1, 0,
       [](const FigureS* c) {
         EXPECT_EQ(c->PointCount, 2);
         EXPECT_EQ(c->Points[1].F, 43968.0f);
         EXPECT_FLOAT_EQ(c->bx, 0.5f);
       }},
      {"llcl 0 gives bx 0", FigureSelect("llcl", "0"), 1, 0,
       [](const FigureS* c) { EXPECT_EQ(c->bx, 0.0f); }},
      {"PointCount 12 followed by letters", FigureSelect("PointCount", "'12abc'"), 1, 0,
       [](const FigureS* c) { EXPECT_EQ(c->PointCount, 12); }},
      {"negative PointCount gives no points", FigureSelect("PointCount", "-3"), 1, 0,
       [](const FigureS* c) {
         EXPECT_EQ(c->PointCount, 0);
         EXPECT_EQ(c->Points[0].F, 0.0f);
       }},
      {"PointCount above 1024 is capped, missing bytes read 0", FigureSelect("PointCount", "5000"),
       1, 0,
       [](const FigureS* c) {
         EXPECT_EQ(c->PointCount, kMaxCardPoints);
         EXPECT_EQ(c->Points[0].F, 256.0f);
         EXPECT_EQ(c->Points[kMaxCardPoints - 1].F, 0.0f);
       }},
      {"stroke 0 gives positions 0", FigureSelect("chongcheng", "0"), 1, 0,
       [](const FigureS* c) {
         EXPECT_EQ(c->Points[1].W, 0.0f);
         EXPECT_EQ(c->Points[1].F, 43968.0f);
       }},
      {"column names in another case", FigureSelect("MaxF", "43968 AS maxf, 1"), 1, 0,
       [](const FigureS* c) { EXPECT_EQ(c->MaxF, 43968.0f); }},
      {"odd-length p is skipped silently", FigureSelect("p", "'0100A'"), 0, 0, nullptr},
      {"p with other characters is skipped silently", FigureSelect("p", "'01zz'"), 0, 0, nullptr},
      {"NULL MaxF", FigureSelect("MaxF", "NULL"), 0, 1, nullptr},
      {"MaxF not a number", FigureSelect("MaxF", "'many'"), 0, 1, nullptr},
      {"empty cl", FigureSelect("cl", "''"), 0, 1, nullptr},
      {"missing column cl", FigureSelect("cl", ""), 0, 1, nullptr},
      {"NULL p", FigureSelect("p", "NULL"), 0, 1, nullptr},
      {"a failing row between good ones",
       FigureSelect("", "") + " UNION ALL " + FigureSelect("MinF", "NULL") + " UNION ALL " +
           FigureSelect("ID", "'third'"),
       2, 1,
       [](const FigureS* c) {
         ASSERT_NE(c->next, nullptr);
         EXPECT_EQ(c->next->ID, "third");
         EXPECT_EQ(c->next->next, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.select);
    Restart();
    const OwnedFigureList owned(ReadDataBaseF(G(c.select)));
    FigureS* list = owned.get();
    int n = 0;
    for (const FigureS* p = list; p != nullptr; p = p->next) ++n;
    EXPECT_EQ(n, c.cards);
    if (list != nullptr && c.check) c.check(list);
    const std::vector<std::string> log = LogEntries();
    EXPECT_EQ(static_cast<int>(log.size()), c.log_entries);
    for (const std::string& e : log) EXPECT_THAT(e, StartsWith(kFieldError));
    // A result whose rows all fail is not reported as having no data: the box stays away and the
    // log tells why, if anything does.
    EXPECT_THAT(boxes_.texts(), IsEmpty());
  }
}

TEST_P(StorageSuite, JingCSRowIsScaledIntoTheRecord) {
  db_->Exec(JingInsert("O'Neil 井", "'2'"));
  const JingParam p = table_.ReadJingCS(G("O'Neil 井"));
  EXPECT_EQ(p.gjs, 2);
  for (const JingColumn& c : kJingColumns) {
    // The allowance is relative, one millionth of the expected value, as the fields run from
    // 0.02e-6 to 500000 and a fixed one would be too wide or too narrow.
    EXPECT_NEAR(p.*c.field, c.expected, std::fabs(c.expected) * 1e-6f)
        << c.column << ": expected " << c.expected << " actual " << p.*c.field;
  }
  EXPECT_THAT(boxes_.texts(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists("log.txt"));
  // The connection goes back on the normal path too.
  EXPECT_EQ(Lib().storage.conn().backend(), nullptr);
}

TEST_P(StorageSuite, JingCSRodSectionCountIsALeadingInteger) {
  struct Case {
    const char* gjs;
    int expected;
    bool fails;
  };
  // gjs is read as leading blanks, a sign and digits, up to the first other character: '3a' is 3
  // and ' -1' is -1. Text without leading digits is 0 and no error; only NULL fails the row.
  const Case cases[] = {{"'2'", 2, false}, {"'3a'", 3, false},   {"'a3'", 0, false},
                        {"''", 0, false},  {"' -1'", -1, false}, {"NULL", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gjs);
    Restart();
    db_->Exec("DELETE FROM JingCS");
    db_->Exec(JingInsert("w", c.gjs));
    const JingParam p = table_.ReadJingCS(G("w"));
    EXPECT_EQ(p.gjs, c.expected);
    if (c.fails) {
      // Nothing after gjs was read.
      EXPECT_EQ(p.Dp, 0.0f);
      EXPECT_EQ(p.Z, 0.0f);
      ASSERT_EQ(LogEntries().size(), 1u);
      EXPECT_THAT(LogEntries()[0], StartsWith(kFieldError));
    } else {
      EXPECT_FLOAT_EQ(p.Dp, 0.056f);
      EXPECT_FALSE(std::filesystem::exists("log.txt"));
    }
  }
}

TEST_P(StorageSuite, JingCSRowFailingPartWayKeepsWhatWasRead) {
  // Lp is stored as NULL. The fields are read in a fixed order that stops at the first failure,
  // but those already read are kept, so a caller can get a half-filled record with only a log
  // entry to tell.
  db_->Exec(JingInsert("w", "'3'", "Lp"));
  const JingParam p = table_.ReadJingCS(G("w"));
  // Read before Lp: gjs, Dp, Bo, Dn, Gcd1..3, Gzj1..3, H, Hd.
  EXPECT_EQ(p.gjs, 3);
  EXPECT_FLOAT_EQ(p.Dp, 0.056f);
  EXPECT_FLOAT_EQ(p.Bo, 1.1f);
  EXPECT_FLOAT_EQ(p.Dn, 0.062f);
  EXPECT_FLOAT_EQ(p.Gcd3, 300);
  EXPECT_FLOAT_EQ(p.Gzj3, 0.019f);
  EXPECT_FLOAT_EQ(p.H, 1300);
  EXPECT_FLOAT_EQ(p.Hd, 900);
  // Lp and everything after it stay zero.
  for (float JingParam::*f :
       {&JingParam::Lp, &JingParam::n, &JingParam::Pwh, &JingParam::Rp, &JingParam::Rs,
        &JingParam::sl, &JingParam::Smd, &JingParam::Tjkwd, &JingParam::Tyqmd, &JingParam::U1,
        &JingParam::Ug, &JingParam::Vw, &JingParam::Yymd, &JingParam::Z}) {
    EXPECT_EQ(p.*f, 0.0f);
  }
  const std::vector<std::string> log = LogEntries();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], StartsWith(kFieldError));
  EXPECT_THAT(boxes_.texts(), IsEmpty());
}

TEST_P(StorageSuite, JingCSTextThatIsNoNumberFailsItsColumn) {
  // Columns kept as text, as some databases do.
  db_->Exec(
      "DROP TABLE JingCS; CREATE TABLE JingCS (JingM text, RQ text, gjs text, Dp text, Bo "
      "text, Dn text, Gcd1 text)");
  // ' 56 ' passes with blanks around the number. 'wide' fails Dn, and Gcd1 stays 0 although 500 is
  // a good number, since it is read after Dn. The table can do without the later columns for the
  // same reason.
  db_->Exec("INSERT INTO JingCS VALUES ('w', 'r', '1', ' 56 ', '1.1', 'wide', '500')");
  const JingParam p = table_.ReadJingCS(G("w"));
  EXPECT_FLOAT_EQ(p.Dp, 0.056f);
  EXPECT_FLOAT_EQ(p.Bo, 1.1f);
  EXPECT_EQ(p.Dn, 0.0f);
  EXPECT_EQ(p.Gcd1, 0.0f);
  ASSERT_EQ(LogEntries().size(), 1u);
  EXPECT_THAT(LogEntries()[0], StartsWith(kFieldError));
}

TEST_P(StorageSuite, JingCSLastOfSeveralRowsWinsAndNothingCarriesOver) {
  db_->Exec(JingInsert("w", "'1'"));
  db_->Exec(JingInsert("w", "'3'"));
  // The changed row is the second one, so it is still the last read. Dp 70 becomes 0.07, which
  // tells it from the 0.056 of the first row.
  db_->Exec("UPDATE JingCS SET Dp = 70 WHERE gjs = '3'");
  JingParam p = table_.ReadJingCS(G("w"));
  EXPECT_EQ(p.gjs, 3);
  EXPECT_FLOAT_EQ(p.Dp, 0.07f);
  p = table_.ReadJingCS(G("other well"));
  EXPECT_EQ(std::memcmp(&p, &kZeroParams, sizeof p), 0);
}

TEST_P(StorageSuite, PooledConnectionIsCheckedBeforeReuse) {
  GTDATA packet = Packet();
  // The first store leaves a connection in the pool; each branch below then makes it useless
  // behind the library's back.
  EXPECT_EQ(table_.SavePacket(&packet, G("w")), 1);
  if (GetParam() == Backend::kPostgres) {
    // The server ends the pooled session; the next store reconnects.
    ASSERT_TRUE(db_->DropOtherSessions());
  } else {
    // The database file is replaced; the next store opens the new one.
    db_.reset();
    // The WAL files go with the database: left behind, they would belong to a file that no longer
    // exists. The new database has the same name, so Setting.ini still holds.
    for (const char* f : {"test.db", "test.db-wal", "test.db-shm"}) std::filesystem::remove(f);
    db_ = MakeTestDb(Backend::kSqlite);
  }
  packet.Second = 10;
  EXPECT_EQ(table_.SavePacket(&packet, G("w")), 1);
  EXPECT_THAT(boxes_.texts(), IsEmpty());
  EXPECT_EQ(db_->Query("SELECT * FROM dly WHERE timedata = '2006-3-5 8:7:10'").size(), 1u);
  // The old session's row on the server; none in the new file.
  EXPECT_EQ(Count(*db_, "dly"), GetParam() == Backend::kPostgres ? "2" : "1");
}

TEST_P(StorageSuite, ConnectionsAreDurableAndBoundedInTime) {
  struct Setting {
    const char* statement;
    const char* column;
    const char* expected;
  };
  // In WAL mode synchronous FULL syncs the log at each commit, so a committed row is meant to
  // survive a power loss. The 5000 of busy_timeout is in milliseconds, the same five seconds as
  // statement_timeout on the server.
  const std::vector<Setting> settings =
      GetParam() == Backend::kSqlite
          ? std::vector<Setting>{{"PRAGMA journal_mode", "journal_mode", "wal"},
                                 {"PRAGMA synchronous", "synchronous", "2"},  // FULL
                                 {"PRAGMA busy_timeout", "timeout", "5000"}}
          : std::vector<Setting>{{"SHOW statement_timeout", "statement_timeout", "5s"}};
  DbConn& conn = Lib().storage.conn();
  // Close puts the connection in the pool, so the second round shows that the settings still hold
  // on one that is reused.
  for (int round = 0; round < 2; ++round) {  // fresh, then pooled
    ASSERT_TRUE(conn.Connect(G(db_->ConnectionText())));
    for (const Setting& s : settings) {
      SCOPED_TRACE(std::string(s.statement) + ", round " + std::to_string(round));
      ASSERT_TRUE(conn.OpenRecordset(G(s.statement)));
      ASSERT_FALSE(conn.AtEnd());
      EXPECT_EQ(conn.GetText(s.column).str(), s.expected);
    }
    EXPECT_TRUE(conn.Close());
  }
  EXPECT_THAT(boxes_.texts(), IsEmpty());
}

// Drives DbConn directly through one chain of calls whose steps rely on those before: the box
// count grows from 1 to 2, and the two Figure rows are counted at the end.
TEST_P(StorageSuite, ConnectionObjectContract) {
  DbConn& conn = Lib().storage.conn();
  const CString text = G(db_->ConnectionText());
  // Close after a failed connect, and twice, never raises.
  EXPECT_FALSE(conn.Connect(G(db_->UnreachableText())));
  EXPECT_TRUE(conn.Close());
  EXPECT_TRUE(conn.Close());

  db_->Exec("INSERT INTO Figure (ID, RQ, MaxF, PointCount, p) VALUES ('a', 'r1', 43968, 2, NULL)");
  db_->Exec("INSERT INTO Figure (ID, RQ, MaxF, PointCount, p) VALUES ('b', 'r2', 1.5, 3, 'x')");
  ASSERT_TRUE(conn.Connect(text));
  ASSERT_TRUE(conn.OpenRecordset(G("SELECT * FROM Figure WHERE ID <> ? ORDER BY ID"), {G("c")}));
  EXPECT_EQ(conn.RowCount(), 2);
  ASSERT_FALSE(conn.AtEnd());
  EXPECT_EQ(conn.GetNumber("maxf"), 43968.0f);
  EXPECT_EQ(conn.GetText("POINTCOUNT"), "2");
  struct Bad {
    const char* column;
    bool number;
    uint32_t code;
  };
  // NULL gives the same code read as text or as number, a missing column has its own, and ID holds
  // the text a, which is no number.
  for (const Bad& b : {Bad{"p", false, kDbNullValue}, Bad{"p", true, kDbNullValue},
                       Bad{"nothing", false, kDbNoSuchColumn}, Bad{"ID", true, kDbNotANumber}}) {
    SCOPED_TRACE(b.column);
    try {
      if (b.number) {
        conn.GetNumber(b.column);
      } else {
        conn.GetText(b.column);
      }
      ADD_FAILURE() << "no error raised";
    } catch (const DbError& e) {
      EXPECT_EQ(e.code, b.code);
    }
  }
  // The row stays where it was after an error.
  EXPECT_EQ(conn.GetText("ID"), "a");
  conn.MoveNext();
  EXPECT_FLOAT_EQ(conn.GetNumber("MaxF"), 1.5f);
  conn.MoveNext();
  EXPECT_TRUE(conn.AtEnd());
  EXPECT_THROW(conn.GetText("ID"), DbError);
  // A second connect drops the open set before anything else.
  ASSERT_TRUE(conn.Connect(text));
  // With no set open, even AtEnd raises, so callers must open one after each connect.
  EXPECT_THROW(conn.AtEnd(), DbError);
  EXPECT_TRUE(conn.Close());

  // Placeholders and values must match.
  ASSERT_TRUE(conn.Connect(text));
  // One placeholder and no value: refused with a false result and a box, not an exception.
  EXPECT_FALSE(conn.Execute(G("DELETE FROM Figure WHERE ID = ?")));
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_THAT(boxes_.texts()[0], StartsWith(kExecBox));
  // One statement a call: a second one after it does not run.
  EXPECT_FALSE(conn.OpenRecordset(G("SELECT * FROM Figure; DELETE FROM Figure")));
  ASSERT_EQ(boxes_.texts().size(), 2u);
  EXPECT_THAT(boxes_.texts()[1], StartsWith(kOpenBox));
  EXPECT_TRUE(conn.Close());
  // Both rows are still there, so neither DELETE ran.
  EXPECT_EQ(Count(*db_, "Figure"), "2");
}

}  // namespace tervolin::testing

namespace tervolin::testing {

TEST_P(StorageSuite, TableChangedUnderAPooledConnection) {
  GTDATA packet = Packet();
  // Leaves a pooled connection that has run the lookup once. On PostgreSQL a statement prepared
  // before the ALTER fails once its result columns change, so a connection that kept one would
  // have to recover without a report.
  EXPECT_EQ(table_.SavePacket(&packet, G("w")), 1);
  // The lookup's "SELECT *" now yields another set of columns.
  db_->Exec("ALTER TABLE dly ADD COLUMN note text");
  packet.Second = 10;
  EXPECT_EQ(table_.SavePacket(&packet, G("w")), 1);
  // The same packet again: the lookup finds it under the new columns, and the count stays at 2.
  EXPECT_EQ(table_.SavePacket(&packet, G("w")), 1);
  EXPECT_EQ(Count(*db_, "dly"), "2");
  EXPECT_THAT(boxes_.texts(), ::testing::IsEmpty());
  EXPECT_FALSE(std::filesystem::exists("log.txt"));
}

// Set, the next statement on any connection fails as if the server had
// dropped the connection.
bool g_drop_next = false;

TEST_P(StorageSuite, PooledConnectionLostBeforeItsFirstStatementIsReopenedOnce) {
  SetBackendOpenerForTesting([](const ConnectionInfo& info) -> std::unique_ptr<DbBackend> {
    auto inner =
        info.provider == DbProvider::kSqlite ? OpenSqliteBackend(info) : OpenPostgresBackend(info);
    return std::make_unique<HookBackend>(
        std::move(inner), [](const std::string&, const std::vector<std::string>&) {
          // The flag is cleared before the throw, so one statement fails and the repeated one on
          // the new connection passes.
          if (g_drop_next) {
            g_drop_next = false;
            throw DbError{kDbConnectionLost, "server closed the connection"};
          }
        });
  });
  GTDATA packet = Packet();
  EXPECT_EQ(table_.SavePacket(&packet, G("w")), 1);

  // The pooled connection turns out dropped: one reconnect, no report.
  g_drop_next = true;
  packet.Second = 10;
  EXPECT_EQ(table_.SavePacket(&packet, G("w")), 1);
  EXPECT_EQ(Count(*db_, "dly"), "2");
  EXPECT_THAT(boxes_.texts(), ::testing::IsEmpty());

  // A connection just opened gets no second try: the failure is reported.
  Lib().storage.Reset();
  // Reset emptied the pool, so the next store opens a connection and its very first statement
  // fails.
  g_drop_next = true;
  packet.Second = 11;
  // The result is 0, one box is shown and, as counted below, no row is added.
  EXPECT_EQ(table_.SavePacket(&packet, G("w")), 0);
  g_drop_next = false;
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_THAT(boxes_.texts()[0], ::testing::HasSubstr("The connection to the database was lost."));
  EXPECT_EQ(Count(*db_, "dly"), "2");
}

}  // namespace tervolin::testing
