// The storage pieces that need no database: hex and card texts, insert
// values, time texts, settings, connection texts and error texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <iomanip>
#include <limits>

#include "interface/library.h"
#include "platform/gbk.h"
#include "storage/card_text.h"
#include "storage/db_backend.h"
#include "storage/db_error.h"
#include "storage/hex.h"
#include "storage/schema.h"
#include "storage/storage.h"
#include "storage/table_values.h"
#include "storage/texts.h"
#include "tervolin/card_rules.h"
#include "tervolin/card_time.h"
#include "testing/test_support.h"

namespace tervolin::testing {
namespace {

// BytesToHex appends: the "x" already in the text stays in front of the six pairs. A count below 1
// returns false and leaves the text as it was.
TEST(StorageHex, BytesToHexWritesUpperCasePairs) {
  const uint8_t bytes[] = {0x02, 0x01, 0x06, 0xAB, 0xFF, 0x00};
  std::string text = "x";
  EXPECT_TRUE(BytesToHex(bytes, 6, &text));
  EXPECT_EQ(text, "x020106ABFF00");
  for (int count : {0, -1}) {
    std::string empty;
    EXPECT_FALSE(BytesToHex(bytes, count, &empty)) << "count " << count;
    EXPECT_EQ(empty, "") << "count " << count;
  }
}

// The length must be even and both characters of a pair must be hex digits; the empty text is a
// valid text of no bytes. "0 " and "-1" are here because a strtol-style parser would take them as
// numbers.
TEST(StorageHex, HexToBytesAcceptsDigitPairsOfEitherCase) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"", true, {}},     {"00", true, {0}},  {"0A", true, {10}},  {"FF10", true, {255, 16}},
      {"ABC", false, {}}, {"0a", true, {10}}, {"fF", true, {255}}, {"G0", false, {}},
      {"g0", false, {}},  {"0 ", false, {}},  {"-1", false, {}},
  };
  for (const Case& c : cases) {
    // Stale bytes on purpose: HexToBytes replaces the contents instead of appending, and a refused
    // text leaves the vector empty.
    std::vector<uint8_t> bytes = {9, 9};
    EXPECT_EQ(HexToBytes(c.text, &bytes), c.ok) << "text '" << c.text << "'";
    EXPECT_EQ(bytes, c.bytes) << "text '" << c.text << "'";
  }
}

// Encodes to "0100ABC000000BB8": first the loads, 256 = 0100 and 43968 = ABC0, then the positions
// in millimetres, 0 = 0000 and 1.0 * 1000 * 3 = 3000 = 0BB8. Several tests below depend on these
// numbers.
Figure TwoPointCard() {
  Figure card;
  card.PointCount = 2;
  card.Points[0] = {0.0f, 256.0f};
  card.Points[1] = {1.0f, 43968.0f};
  card.chongcheng = 3;
  return card;
}

TEST(StorageCardText, EncodeCardCases) {
  struct Case {
    const char* name;
    // Applied to a fresh TwoPointCard, so one case's edits do not reach the next.
    std::function<void(Figure&)> change;
    std::string text;
  };
  const Case cases[] = {
      {"the example card", [](Figure&) {}, "0100ABC000000BB8"},
      {"0.3333 of a 3 m stroke is 999 mm",
       [](Figure& c) {
         // 0.3333 * 1000 * 3 is 999.9, which is truncated to 999 = 03E7; rounding would give 1000
         // = 03E8.
         c.PointCount = 1;
         c.Points[0] = {0.3333f, 16.0f};
       },
       "001003E7"},
      {"values from 65536 keep their low 16 bits",
       [](Figure& c) {
         // The load 65792 - 65536 leaves 256 = 0100, and 22 * 1000 * 3 = 66000 - 65536 leaves 464
         // = 01D0.
         c.PointCount = 1;
         c.Points[0] = {22.0f, 65536.0f + 256.0f};  // 66000 mm
       },
       "0100"
       "01D0"},
      {"no points", [](Figure& c) { c.PointCount = 0; }, ""},
      {"negative count", [](Figure& c) { c.PointCount = -5; }, ""},
  };
  for (const Case& c : cases) {
    Figure card = TwoPointCard();
    c.change(card);
    EXPECT_EQ(EncodeCard(card), c.text) << c.name;
  }
  Figure big = TwoPointCard();
  // The count is clamped to kMaxCardPoints, so nothing is read past the points. A point takes two
  // bytes of load and two of position, hence 8 hex digits.
  big.PointCount = 5000;  // more than a card holds: the card's points only
  EXPECT_EQ(EncodeCard(big).size(), 8u * kMaxCardPoints);
}

// The card text as the format was first written: every value truncated
// in long double. The encoder must give its bytes for any card.
std::string ReferenceCardText(const Figure& card) {
  // The low byte of x after truncation towards zero; infinities and NaN give 0. Casting a value
  // that int64_t cannot hold is undefined, so huge ones are first reduced modulo 65536, which
  // leaves the low byte unchanged.
  auto low8 = [](long double x) -> uint8_t {
    if (!std::isfinite(x)) return 0;
    x = std::trunc(x);
    if (std::fabs(x) < 9.0e18L) return static_cast<uint8_t>(static_cast<int64_t>(x) & 0xFF);
    x = std::fmod(x, 65536.0L);
    return static_cast<uint8_t>(static_cast<int64_t>(x) & 0xFF);
  };
  const int n = std::min(card.PointCount, kMaxCardPoints);
  if (n < 1) return {};
  std::vector<uint8_t> bytes(4 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const long double f = card.Points[i].F;
    // The high byte comes from its own truncated quotient, not from shifting a 16-bit integer, and
    // this shows for negative values: a load of -1 gives -1/256 -> 0 and then FF, so 00FF and not
    // the two's complement FFFF.
    bytes[2 * i] = low8(f / 256);
    bytes[2 * i + 1] = low8(f);
    // W is widened before the multiplication. A product rounded to float could step over a whole
    // millimetre and change the truncated value.
    const long double v = static_cast<long double>(card.Points[i].W) * 1000 *
                          static_cast<long double>(card.chongcheng);
    // Positions follow all n loads, so they start at byte 2 * n.
    bytes[2 * n + 2 * i] = low8(v / 256);
    bytes[2 * n + 2 * i + 1] = low8(v);
  }
  std::string text;
  BytesToHex(bytes.data(), static_cast<int>(bytes.size()), &text);
  return text;
}

TEST(StorageCardText, EncodeCardGivesTheLongDoubleBytesForAnyValues) {
  // The fixed seed gives the same cards on every run with a given standard library, so a round
  // number in a failure can be reproduced.
  std::mt19937 random(7);
  // Copies 32 random bits into a float, which also yields infinities, NaN and subnormals that a
  // numeric distribution would not produce.
  auto any_float = [&] {
    const uint32_t bits = static_cast<uint32_t>(random());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  };
  std::uniform_real_distribution<float> fraction(-0.1f, 1.1f), stroke(0.0f, 12.0f),
      load(-70000.0f, 70000.0f);
  std::uniform_int_distribution<int> millimetres(-20000, 140000);
  auto unit = std::make_unique<Figure>();
  Figure& card = *unit;
  card.PointCount = kMaxCardPoints;
  for (int round = 0; round < 200; ++round) {
    // Every tenth round takes a stroke of arbitrary bits, so the product with the position can
    // overflow or be NaN even for ordinary positions.
    card.chongcheng = round % 10 == 0 ? any_float() : stroke(random);
    for (int i = 0; i < kMaxCardPoints; ++i) {
      CardPoint& p = card.Points[i];
      switch (i % 4) {
        case 0:  // a position of a real card
          p = {fraction(random), load(random)};
          break;
        case 1: {  // as near a whole millimetre as a float gets, and either side
          // Solves W * 1000 * chongcheng = whole millimetres for W. Then i = 1 takes the next
          // float below it, i = 5 the next above and i = 9 the nearest float itself, and so on in
          // turn. Truncation can jump by a whole millimetre between these neighbours, so a less
          // exact product would show here.
          const double want = millimetres(random) / (1000.0 * card.chongcheng);
          p.W = std::nextafter(static_cast<float>(want), (i / 4) % 3 == 0   ? -1e9f
                                                         : (i / 4) % 3 == 1 ? 1e9f
                                                                            : static_cast<float>(want));
          p.F = static_cast<float>(millimetres(random));
          break;
        }
        case 2:  // any bits: huge, tiny, subnormal, infinite, not a number
          p = {any_float(), any_float()};
          break;
        default:  // a load just off a whole number
          // One float step towards zero from a whole number: a load of 100 becomes 99.99999 and
          // has to encode as 99.
          p = {fraction(random), std::nextafter(std::round(load(random)), 0.0f)};
      }
    }
    ASSERT_EQ(EncodeCard(card), ReferenceCardText(card)) << "round " << round;
  }
}

TEST(StorageCardText, DecodeCardCases) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(HexToBytes("0100ABC000000BB8", &bytes));
  CardPoint points[3] = {};
  // The reverse of the encoding with the same stroke: 0BB8 = 3000 mm / (1000 * 3) = 1.0. Loads are
  // read as unsigned, so ABC0 is 43968 and not -21568.
  DecodeCard(bytes, 2, 3, points);
  EXPECT_EQ(points[0].W, 0.0f);
  EXPECT_EQ(points[0].F, 256.0f);
  EXPECT_EQ(points[1].W, 1.0f);
  EXPECT_EQ(points[1].F, 43968.0f);

  // Three points from the bytes of two: what the text lacks reads as 0.
  CardPoint more[3] = {{9, 9}, {9, 9}, {9, 9}};
  // The points were filled with 9, so the zeros checked below must have been written by DecodeCard
  // and not merely left alone.
  DecodeCard(bytes, 3, 3, more);
  EXPECT_EQ(more[0].F, 256.0f);
  EXPECT_EQ(more[2].F, 0.0f);
  EXPECT_EQ(more[2].W, 0.0f);

  // 1000 mm of a 4.2 m stroke: the float 4.2 times 1000 is 4199.99980926...,
  // which rounded to a float would be 4200 and give 0.238095239 instead.
  std::vector<uint8_t> one;
  ASSERT_TRUE(HexToBytes("001003E8", &one));
  CardPoint w[1] = {};
  DecodeCard(one, 1, 4.2f, w);
  const float expected = 0.238095254f;
  // The comparison is exact. Nine significant digits tell any two floats apart, while the default
  // six would print both candidates as 0.238095.
  EXPECT_EQ(w[0].W, expected) << std::setprecision(9) << "expected " << expected << " actual "
                              << w[0].W;

  // No stroke: positions 0 rather than a division by zero.
  CardPoint flat[2] = {};
  DecodeCard(bytes, 2, 0, flat);
  EXPECT_EQ(flat[1].W, 0.0f);
  EXPECT_EQ(flat[1].F, 43968.0f);

  // A negative count fills nothing.
  CardPoint untouched[1] = {{9, 9}};
  DecodeCard(bytes, -1, 3, untouched);
  EXPECT_EQ(untouched[0].F, 9.0f);
}

TEST(StorageTableValues, NumbersAreWrittenWithTwoRoundedDecimals) {
  Figure card = TwoPointCard();
  card.MaxF = 43968;
  card.chongcheng = 2.5f;
  // Cut to two decimals this would be 2.49, so "2.50" below proves rounding.
  card.chongci = 2.499f;
  card.ID = "w";
  card.RQ = "2006-03-05 08:07:09";
  const std::vector<CString> v = FigureInsertValues(card);
  // The values are positional, so the size is asserted before the vector is indexed. The point
  // count at index 6 is written without decimals, and the card text comes last here as it does in
  // CurveInsertValues.
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[0], "w");
  EXPECT_EQ(v[1], "2006-03-05 08:07:09");
  EXPECT_EQ(v[2], "43968.00");
  EXPECT_EQ(v[6], "2");
  EXPECT_EQ(v[7], "2.50");
  EXPECT_EQ(v[8], "2.50");  // rounded, not cut
  EXPECT_EQ(v[11], CString(EncodeCard(card)));
  const std::vector<CString> c = CurveInsertValues(card);
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[2], "2.50");
  EXPECT_EQ(c[4], v[11]);
}

TEST(StorageTexts, TimeTextsOfAPacket) {
  GTDATA p{};
  // The packet's year counts from 2000: 6 gives 2006 and 0 gives 2000. TimeText writes the numbers
  // without leading zeros, PaddedTimeText with them.
  p.Year = 6, p.Month = 3, p.Day = 5, p.Hour = 8, p.Minute = 7, p.Second = 9;
  EXPECT_EQ(TimeText(p), "2006-3-5 8:7:9");
  EXPECT_EQ(PaddedTimeText(p), "2006-03-05 08:07:09");
  p.Year = 0, p.Month = 12, p.Day = 31, p.Hour = 23, p.Minute = 59, p.Second = 0;
  EXPECT_EQ(TimeText(p), "2000-12-31 23:59:0");
  EXPECT_TRUE(TimeInRange(p));
}

// The analysed mark and the efficiency every reader and writer of cards
// shares: the SQL condition is the mark itself, and bx is cl / llcl only
// where that is a number.
TEST(CardRules, AnalysedMarkAndEfficiency) {
  EXPECT_EQ(NotAnalysedCondition("f.llcl"), "f.llcl <= 1e-07");
  Figure card;
  // The float 1e-07f is about 1.00000001e-07, just above the double 1e-07 in the SQL condition, so
  // that card counts as analysed. Comparing in float would call the two equal and make IsAnalysed
  // disagree with the condition.
  for (const auto& [llcl, analysed] : {std::pair{0.0f, false}, {1e-07f, true}, {0.01f, true},
                                       {9e-08f, false}, {-3.0f, false}}) {
    card.llcl = llcl, card.cl = 1;
    EXPECT_EQ(IsAnalysed(card), analysed) << llcl;
  }
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float llcl, cl, bx;
  };
  // 12 / 20 is the ordinary case. A zero, negative or NaN llcl gives 0, as does a NaN cl, and so
  // does 1e30 / 1e-30, whose quotient of 1e60 does not fit a float.
  for (const Case& c : {Case{20, 12, 0.6f}, Case{0, 5, 0}, Case{-2, 1, 0}, Case{nan, 1, 0},
                        Case{1e-30f, 1e30f, 0}, Case{3, nan, 0}, Case{inf, 1, 0}}) {
    EXPECT_EQ(PumpEfficiency(c.llcl, c.cl), c.bx) << c.llcl << " " << c.cl;
  }
}

TEST(StorageErrorText, CodesGiveTheirTexts) {
  struct Case {
    uint32_t code;
    const char* text;
  };
  // The number is the code minus 0x80040200: 0x80040201 gives 1 and 0x8004FFFF gives 65023. The
  // codes just outside that range, 0x80040200 and 0x80050000, fall back to the unknown text.
  const Case cases[] = {
      {0x80040201u, "IDispatch error #1"},     {0x80040200u, "Unknown error 0x80040200"},
      {0x8004FFFFu, "IDispatch error #65023"}, {0x80050000u, "Unknown error 0x80050000"},
      {0x1234u, "Unknown error 0x1234"},       {kDbNullValue, "The value is NULL."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorTextOfCode(c.code).str(), c.text) << std::hex << c.code;
  }
  // The backend's detail follows the code's own sentence after a space, with its trailing line
  // break removed.
  EXPECT_EQ(ErrorText(DbError{kDbStatementFailed, "no such table: dly\n"}).str(),
            "The database could not run the statement. no such table: dly");
}

TEST(StorageConnectionText, ParsesAdoStyleTexts) {
  struct Case {
    const char* text;
    bool ok;
    DbProvider provider;
    const char* source;
    const char* port;
    const char* catalog;
    const char* user;
    const char* password;  // null: none given
  };
  // Keys match in either case, with spaces around keys and values dropped and unknown keys
  // ignored. A quoted value may contain ";" and writes a quote as two, so "a;b""c" is a;b"c.
  // Refused are a missing or unknown provider, SQLite without a data source, a part without "=",
  // and an unclosed quote; PostgreSQL may leave the data source out.
  const Case cases[] = {
      {"Provider=SQLite;Data Source=db/t.db", true, DbProvider::kSqlite, "db/t.db", "", "", "",
       nullptr},
      {"  provider = sqlite ; DATA SOURCE = t.db ;", true, DbProvider::kSqlite, "t.db", "", "", "",
       nullptr},
      {"Provider=PostgreSQL;Data Source=127.0.0.1;Port=5433;Initial Catalog=wells;User ID=op;"
       "Password=\"a;b\"\"c\"",
       true, DbProvider::kPostgres, "127.0.0.1", "5433", "wells", "op", "a;b\"c"},
      {"Provider=PostgreSQL;Data Source=/run/pg;User ID=op;Password=", true, DbProvider::kPostgres,
       "/run/pg", "", "", "op", ""},
      {"Provider=PostgreSQL;Persist Security Info=False;Initial Catalog=w", true,
       DbProvider::kPostgres, "", "", "w", "", nullptr},
      {"", false, DbProvider::kSqlite, "", "", "", "", nullptr},
      {"Data Source=t.db", false, DbProvider::kSqlite, "", "", "", "", nullptr},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=t.mdb", false, DbProvider::kSqlite, "", "", "",
       "", nullptr},
      {"Provider=SQLite", false, DbProvider::kSqlite, "", "", "", "", nullptr},
      {"Provider=SQLite;t.db", false, DbProvider::kSqlite, "", "", "", "", nullptr},
      {"Provider=SQLite;Data Source=\"t.db", false, DbProvider::kSqlite, "", "", "", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<ConnectionInfo> info = ParseConnectionText(c.text);
    ASSERT_EQ(info.has_value(), c.ok);
    // A refused text yields no info, so the remaining columns of its row are placeholders.
    if (!info) continue;
    EXPECT_EQ(info->provider, c.provider);
    EXPECT_EQ(info->data_source, c.source);
    EXPECT_EQ(info->port, c.port);
    EXPECT_EQ(info->catalog, c.catalog);
    EXPECT_EQ(info->user, c.user);
    // "Password=" gives an empty password while a text without the key gives none, and the
    // optional keeps the two apart.
    EXPECT_EQ(info->password.has_value(), c.password != nullptr);
    if (info->password && c.password) {
      EXPECT_EQ(*info->password, c.password);
    }
  }
}

// Each time-out is 5000 unless given and must be a whole number from 1 to 600000. A bad value
// refuses the whole connection text instead of falling back to the default, and 99999999999, too
// large for an int, is refused rather than wrapped.
TEST(StorageConnectionText, TimeOutsAreMillisecondsOfTheText) {
  const struct {
    const char* text;
    bool ok;
    int busy_ms, connect_ms;
  } cases[] = {
      {"Provider=SQLite;Data Source=t.db", true, 5000, 5000},
      {"Provider=SQLite;Data Source=t.db;Busy Timeout Ms=250", true, 250, 5000},
      {"Provider=PostgreSQL;Data Source=h;connect  timeout ms = 1;BUSY TIMEOUT MS=600000", true,
       600000, 1},
      // The ADO key of that name is seconds elsewhere: it still means nothing here.
      {"Provider=SQLite;Data Source=t.db;Connect Timeout=15", true, 5000, 5000},
      {"Provider=SQLite;Data Source=t.db;Busy Timeout Ms=0", false, 0, 0},
      {"Provider=SQLite;Data Source=t.db;Busy Timeout Ms=600001", false, 0, 0},
      {"Provider=SQLite;Data Source=t.db;Busy Timeout Ms=-5", false, 0, 0},
      {"Provider=SQLite;Data Source=t.db;Busy Timeout Ms=1.5", false, 0, 0},
      {"Provider=SQLite;Data Source=t.db;Connect Timeout Ms=", false, 0, 0},
      {"Provider=SQLite;Data Source=t.db;Connect Timeout Ms=99999999999", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<ConnectionInfo> info = ParseConnectionText(c.text);
    ASSERT_EQ(info.has_value(), c.ok);
    if (!info) continue;
    EXPECT_EQ(info->busy_timeout_ms, c.busy_ms);
    EXPECT_EQ(info->connect_timeout_ms, c.connect_ms);
  }
}

TEST(StorageConnectionText, PlaceholdersOutsideQuotesAreNumbered) {
  struct Case {
    const char* in;
    const char* out;
    int count;
  };
  // Question marks in string literals, quoted identifiers and both kinds of comment stay as they
  // are. The line comment ends at the newline, so the next placeholder is $2, and the doubled
  // quote in 'it''s ?' does not end the literal.
  const Case cases[] = {
      {"SELECT * FROM dly WHERE timedata = ? AND ID = ?",
       "SELECT * FROM dly WHERE timedata = $1 AND ID = $2", 2},
      {"SELECT '?', \"a?\" FROM t WHERE x = ? -- why?\n AND y = ? /* ? */",
       "SELECT '?', \"a?\" FROM t WHERE x = $1 -- why?\n AND y = $2 /* ? */", 2},
      {"SELECT 'it''s ?' WHERE a = ?", "SELECT 'it''s ?' WHERE a = $1", 1},
      {"SELECT 1", "SELECT 1", 0},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that a statement without placeholders must have its 0 written.
    int count = -1;
    EXPECT_EQ(NumberPlaceholders(c.in, &count), c.out) << c.in;
    EXPECT_EQ(count, c.count) << c.in;
  }
}

// These tests share the process-wide storage, which keeps its settings once loaded. Resetting on
// both sides stops them from leaking in from an earlier test or out to a later one, and cwd_ gives
// every test its own folder for Setting.ini.
class StorageSettings : public ::testing::Test {
 protected:
  void SetUp() override { Lib().storage.Reset(); }
  void TearDown() override { Lib().storage.Reset(); }
  // Returns a reference into the storage, not a snapshot: a later Reset or Load changes what it
  // shows.
  const DbSettings& Load() {
    Lib().storage.LoadSettings();
    return Lib().storage.settings();
  }
  ScopedTempCwd cwd_;
};

// A missing file still counts as loaded. Its numbers are -1, which differs from the 0 that a key
// with an empty value gives in the next test.
TEST_F(StorageSettings, MissingFileGivesEmptyTextsAndMinusOne) {
  const DbSettings& s = Load();
  EXPECT_TRUE(s.loaded);
  EXPECT_EQ(s.pDb, "");
  EXPECT_EQ(s.pDba, "");
  EXPECT_EQ(s.system, "");
  EXPECT_EQ(s.listen_port, -1);
  EXPECT_EQ(s.max_client, -1);
  EXPECT_EQ(s.timespan, -1);
}

TEST_F(StorageSettings, FileRulesOfTheProfileFunctions) {
  const std::string long_text(450, 'x');
  // Section and key names are matched without regard to case or surrounding spaces, and values are
  // trimmed. The commented pDb stands before the real one, so reading it by mistake would show. A
  // value may itself contain "=" and ";", which connection texts need.
  WriteFileBytes("Setting.ini",
                 "; comment line\r\n"
                 "[ server ]\r\n"
                 "System = plant 7 \r\n"
                 "listen_port=\r\n"
                 "MAX_CLIENT=502abc\r\n"
                 "version=1.0\r\n"
                 "[DbConnection]\r\n"
                 ";pDb=Provider=SQLite;Data Source=commented.db\r\n"
                 "  pdb  =  Provider=SQLite;Data Source=t.db;  \r\n"
                 "pDba=" +
                     long_text +
                     "\r\n"
                     "[Timer]\r\n"
                     "timespan=  -30s\n");
  const DbSettings& s = Load();
  EXPECT_EQ(s.system, "plant 7");
  EXPECT_EQ(s.version, "1.0");
  EXPECT_EQ(s.listen_port, 0);   // present but empty
  EXPECT_EQ(s.max_client, 502);  // leading integer
  EXPECT_EQ(s.pDb, "Provider=SQLite;Data Source=t.db;");
  // Texts are cut to 399 characters; the 450 written here exceed that.
  EXPECT_EQ(s.pDba.str(), long_text.substr(0, 399));
  EXPECT_EQ(s.timespan, -30);
}

TEST_F(StorageSettings, ReadOncePerProcessUntilReset) {
  WriteFileBytes("Setting.ini", "[DbConnection]\r\npDb=first\r\n");
  EXPECT_EQ(Load().pDb, "first");
  WriteFileBytes("Setting.ini", "[DbConnection]\r\npDb=second\r\n");
  // The file has changed, but the settings kept from the first load are returned until Reset drops
  // them.
  EXPECT_EQ(Load().pDb, "first");
  Lib().storage.Reset();
  EXPECT_EQ(Load().pDb, "second");
}

TEST_F(StorageSettings, MissingSqliteFileIsAFailedConnectAndStaysMissing) {
  DbConn& conn = Lib().storage.conn();
  EXPECT_FALSE(conn.Connect("Provider=SQLite;Data Source=absent.db"));
  // A default SQLite open creates a missing file, which would turn a mistyped path into a new,
  // empty database.
  EXPECT_FALSE(std::filesystem::exists("absent.db"));
  WriteFileBytes("junk.db", "this is not a database file, it is plain text of some length....");
  // SQLite does not read a file's header when opening it, so Connect has to access the database
  // before it can report this failure.
  EXPECT_FALSE(conn.Connect("Provider=SQLite;Data Source=junk.db"));
  // Closing after failed connects still succeeds.
  EXPECT_TRUE(conn.Close());
}

}  // namespace
}  // namespace tervolin::testing

namespace tervolin {
namespace {

// Every table's statement is found in each backend's file, comments left
// out, and the writer's PumpCard indexes by the names the file gives them.
TEST(StorageSchema, TablesAndIndexesOfTheSchemaFiles) {
  for (const DbProvider provider : {DbProvider::kSqlite, DbProvider::kPostgres}) {
    SCOPED_TRACE(provider == DbProvider::kSqlite ? "sqlite.sql" : "postgresql.sql");
    for (const char* table : {"JingCS", "dly", "Figure", "GTCureData", "PumpCard", "CardLoading"}) {
      const std::string& sql = TableStatement(provider, table);
      // rfind with position 0 tests for a prefix. The " (" after the name makes the match cover
      // the whole table name.
      EXPECT_EQ(sql.rfind(std::string("CREATE TABLE IF NOT EXISTS ") + table + " (", 0), 0u)
          << table << ": " << sql;
      EXPECT_EQ(sql.find("--"), std::string::npos) << sql;
      // The statement ends at its closing bracket, without the ";" that separates statements in a
      // script.
      EXPECT_EQ(sql.back(), ')') << sql;
    }
    // Table names are looked up without regard to case but as whole names: "Pump" does not find
    // PumpCard, and an unknown name gives an empty statement.
    EXPECT_EQ(TableStatement(provider, "pumpcard"), TableStatement(provider, "PumpCard"));
    EXPECT_TRUE(TableStatement(provider, "Pump").empty());
    std::vector<std::string> names;
    for (const SchemaIndex& i : IndexStatements(provider, "PumpCard")) {
      names.push_back(i.name);
      // The name must be followed by a line break or a space, so a longer index name that merely
      // begins with it does not pass.
      EXPECT_TRUE(i.statement.rfind("CREATE INDEX IF NOT EXISTS " + i.name + "\n", 0) == 0 ||
                  i.statement.rfind("CREATE INDEX IF NOT EXISTS " + i.name + " ", 0) == 0)
          << i.statement;
    }
    EXPECT_THAT(names, ::testing::ElementsAre("PumpCard_RQ", "PumpCard_Figures"));
  }
}

// The one conversion of a data-access error into a Status gives the code
// a caller branches on; the text stays the boxes' text in UTF-8.
TEST(StorageErrorText, ErrorsBecomeTheStatusCodesCallersBranchOn) {
  // Two rows share kDbStatementFailed: with the third member set to true the status is kBusy,
  // without it kDatabase. A failed connect and a lost connection both become kUnavailable.
  const struct {
    DbError error;
    ErrorCode code;
  } cases[] = {
      {{kDbConnectFailed, "no server"}, ErrorCode::kUnavailable},
      {{kDbConnectionLost, {}}, ErrorCode::kUnavailable},
      {{kDbDuplicateKey, "UNIQUE constraint failed"}, ErrorCode::kAlreadyExists},
      {{kDbStatementFailed, "database is locked", true}, ErrorCode::kBusy},
      {{kDbStatementFailed, "no such table: x"}, ErrorCode::kDatabase},
      {{kDbNoSuchColumn, {}}, ErrorCode::kDatabase},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.detail);
    const Status s = StatusOfDbError(c.error);
    EXPECT_EQ(s.code(), c.code);
    // ErrorText gives GBK while a Status message is UTF-8, so the text is converted before the two
    // are compared.
    std::string text = GbkToUtf8(ErrorText(c.error).str());
    EXPECT_EQ(s.message(), text);
  }
}

}  // namespace
}  // namespace tervolin
