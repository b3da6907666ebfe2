// CardWriter on a real database: a batch stores exactly what GTCL_DLL
// stores card by card (outcomes and rows), the pump card rides in its
// card's transaction on both paths, what is stored is found before any
// analysis, the wells' parameters read as the entry reads them, a
// database made before table PumpCard is named and completed, and a batch
// of analyses updates what UpdateAnalysis updates card by card.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "storage/hook_backend.h"
#include "storage/storage_suite.h"
#include "tervolin/card_writer.h"
#include "tervolin/exports.h"
#include "tervolin/store_batch.h"
#include "testing/owned.h"

namespace tervolin::testing {
namespace {

using ::testing::ElementsAre;

// Well W1 answers at address 0x0105; 0x0909 names no well.
void UseWellW1() {
  // The file must be written before ReadGTP is called. It holds Chinese text, which is converted
  // to GBK first.
  WriteFileBytes("GT.cfg", ToGbk("1\nW1;1;T;5;使能\n"));
  ReadGTP();
}

// The card's time is 2006-03-05 08:07 and the given second. The year is kept as its last two
// digits, and stroke and rate as hundredths: 300 means 3.00 and 450 means 4.50.
GTDLY Packet(int second, uint16_t addr = 0x0105) {
  GTDLY packet;
  // The memset covers the GTDATA base alone, so fields not named below are zero in each packet;
  // the list link outside that base is set by hand.
  std::memset(static_cast<GTDATA*>(&packet), 0, sizeof(GTDATA));
  packet.next = nullptr;
  packet.Addr = addr;
  packet.Year = 6, packet.Month = 3, packet.Day = 5, packet.Hour = 8, packet.Minute = 7;
  packet.Second = static_cast<uint8_t>(second);
  packet.Stroke100 = 300;
  packet.Rate100 = 450;
  return packet;
}

// An analysed card (the entry reads no JingCS for it).
Figure AnalysedCard(float load = 43968.0f) {
  // The load goes into both the second point and MaxF, so an infinite load shows in the curve and
  // in the figures alike.
  Figure card;
  card.PointCount = 2;
  card.Points[0] = {0.0f, 256.0f};
  card.Points[1] = {1.0f, load};
  card.MaxW = 1;
  card.MaxF = load;
  card.MinF = 256;
  card.llcl = 20;
  card.cl = 10;
  return card;
}

// The card as GTCL_DLL completes it, ready for the writer.
CardToWrite Completed(const GTDLY& packet, Figure card, const char* well) {
  CardToWrite c;
  c.packet = packet;
  c.card = card;
  c.card.ID = CString(well);
  char rq[40];
  // The padded form of the time, "2006-03-05 08:07:01" for second 1. The tests find the packet's
  // row under the unpadded "2006-3-5 8:7:1" instead, so one card goes by two texts.
  std::snprintf(rq, sizeof rq, "20%02d-%02d-%02d %02d:%02d:%02d", packet.Year, packet.Month,
                packet.Day, packet.Hour, packet.Minute, packet.Second);
  c.card.RQ = CString(rq);
  c.card.chongcheng = packet.Stroke100 / 100.0f;
  c.card.chongci = packet.Rate100 / 100.0f;
  // A single space stands for the well of an address that names none; such a card is given no pump
  // card. The others get one under the same well and time as the card itself.
  if (std::strcmp(well, " ") != 0) {
    PumpCardRow row;
    row.well_name = well;
    row.test_time = rq;
    row.fillage = 0.5;
    row.condition = "full";
    row.point_count = 1;
    row.points_hex = "00010002";
    c.pump = row;
  }
  return c;
}

// One card of the batch. finite set to false turns its load into infinity, both in the entry's run
// and in BatchCards.
struct Entry {
  int second;
  uint16_t addr;
  bool finite;
};

// Damaged, unknown, refused, repeated and already stored cards in one batch.
const std::vector<Entry> kBatch = {
    {1, 0x0105, true},  {2, 0x0105, true}, {1, 0x0105, true},  // a repeat inside the batch
    {3, 0x0909, true},                                         // no well
    {4, 0x0105, false},                                        // a load that is not finite
    {5, 0x0105, true},  {9, 0x0105, true},                     // 9 is stored beforehand
};

// Sorted by key, so the order in which rows were inserted does not matter. A NULL prints as "NULL"
// and an empty text as nothing, which keeps the two apart. PumpCard is not dumped; the test counts
// its rows separately.
std::vector<std::string> Dump(TestDb& db) {
  std::vector<std::string> out;
  for (const char* sql :
       {"SELECT ID, timedata, str FROM dly ORDER BY ID, timedata",
        "SELECT ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, llcl, cl, p "
        "FROM Figure ORDER BY ID, RQ",
        "SELECT 井号, 测试时间, 冲程, 冲次, 示功图数据 FROM GTCureData ORDER BY 井号, 测试时间"}) {
    for (const Row& row : db.Query(sql)) {
      std::string line;
      for (const auto& v : row) line += (v ? *v : "NULL") + "|";
      out.push_back(line);
    }
  }
  return out;
}

// Clears the four tables that hold a card and its pump card. CardLoading is left alone, and the
// test that needs it empty clears it itself.
void ClearTables(TestDb& db) {
  db.Exec("DELETE FROM dly; DELETE FROM Figure; DELETE FROM GTCureData; DELETE FROM PumpCard");
}

// Cards and curves share one database here, so the same connection text is given twice. A failed
// open is recorded and returned as null, which is why callers assert on the pointer before using
// it.
std::unique_ptr<CardWriter> OpenWriter(TestDb& db, CardWriter::Options options = {}) {
  Result<std::unique_ptr<CardWriter>> writer =
      CardWriter::Open(db.ConnectionText(), db.ConnectionText(), options);
  EXPECT_TRUE(writer.ok()) << writer.status().message();
  return writer.ok() ? std::move(*writer) : nullptr;
}

// The cards keep the order of kBatch, so the writer's outcomes can be compared with the entry's
// index by index.
std::vector<CardToWrite> BatchCards() {
  std::vector<CardToWrite> cards;
  for (const Entry& e : kBatch) {
    Figure card = AnalysedCard(e.finite ? 43968.0f : std::numeric_limits<float>::infinity());
    cards.push_back(Completed(Packet(e.second, e.addr), card, e.addr == 0x0105 ? "W1" : " "));
  }
  return cards;
}

TEST_P(StorageSuite, WriterStoresWhatTheEntryStoresCardByCard) {
  UseWellW1();
  // The entry, card by card: the reference outcomes and rows.
  ClearTables(*db_);
  {
    // Second 9 is stored before the batch and its outcome is not recorded, so that its place in
    // kBatch comes out as already stored. The writer's runs do the same with WriteOne.
    GTDLY p = Packet(9);
    Figure c = AnalysedCard();
    const OwnedFigureList r(GTCL_DLL(&p, &c).Card);
  }
  std::vector<CardStore> reference;
  for (const Entry& e : kBatch) {
    GTDLY p = Packet(e.second, e.addr);
    Figure c = AnalysedCard(e.finite ? 43968.0f : std::numeric_limits<float>::infinity());
    const OwnedFigureList r(GTCL_DLL(&p, &c).Card);
    reference.push_back(LastCardStore().outcome);
  }
  EXPECT_THAT(reference, ElementsAre(CardStore::kStored, CardStore::kStored,
                                     CardStore::kAlreadyStored, CardStore::kSkipped,
                                     CardStore::kRefused, CardStore::kStored,
                                     CardStore::kAlreadyStored));
  const std::vector<std::string> rows = Dump(*db_);
  // The entry's connections are dropped here, before a writer opens its own on the same database.
  Lib().storage.Reset();

  std::vector<CardToWrite> cards = BatchCards();
  for (const bool batched : {true, false}) {
    SCOPED_TRACE(batched ? "one batch" : "card by card");
    ClearTables(*db_);
    std::unique_ptr<CardWriter> writer = OpenWriter(*db_);
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->schema().missing.empty());
    EXPECT_EQ(writer->WriteOne(Completed(Packet(9), AnalysedCard(), "W1")).outcome,
              CardStore::kStored);
    std::vector<CardStore> outcomes;
    if (batched) {
      // The batch takes pointers into cards, so that vector must neither grow nor go away until
      // WriteBatch has returned.
      std::vector<const CardToWrite*> pointers;
      for (const CardToWrite& c : cards) pointers.push_back(&c);
      Result<std::vector<CardWritten>> written = writer->WriteBatch(pointers);
      ASSERT_TRUE(written.ok()) << written.status().message();
      for (const CardWritten& w : *written) outcomes.push_back(w.outcome);
    } else {
      for (const CardToWrite& c : cards) outcomes.push_back(writer->WriteOne(c).outcome);
    }
    EXPECT_EQ(outcomes, reference);
    // The tables were cleared before this run, so equal dumps mean that the writer itself produced
    // the same keys, figures and curve texts as the entry.
    EXPECT_EQ(Dump(*db_), rows);
    // One pump card per stored card: 1, 2, 5 and 9.
    EXPECT_EQ(Count(*db_, "PumpCard"), "4");
  }
}

TEST_P(StorageSuite, WriterFindsStoredCardsAndPumpCards) {
  ClearTables(*db_);
  std::unique_ptr<CardWriter> writer = OpenWriter(*db_);
  ASSERT_NE(writer, nullptr);
  CardToWrite whole = Completed(Packet(1), AnalysedCard(), "W1");
  CardToWrite no_pump = Completed(Packet(2), AnalysedCard(), "W1");
  // Without a pump card the card still counts as stored: Find is to answer card true and pump
  // false for second 2.
  no_pump.pump.reset();
  CardToWrite no_curve = Completed(Packet(3), AnalysedCard(), "W1");
  ASSERT_EQ(writer->WriteOne(whole).outcome, CardStore::kStored);
  ASSERT_EQ(writer->WriteOne(no_pump).outcome, CardStore::kStored);
  ASSERT_EQ(writer->WriteOne(no_curve).outcome, CardStore::kStored);
  // Card 3 loses its curve but keeps its packet, its Figure row and its pump card. Find must then
  // call the card not stored and still report the pump card, since the two answers are
  // independent.
  db_->Exec("DELETE FROM GTCureData WHERE 测试时间 = '2006-03-05 08:07:03'");
  // A row keyed by the unpadded time (as older hosts looked rows up) counts.
  db_->Exec("UPDATE Figure SET RQ = '2006-3-5 8:7:2' WHERE RQ = '2006-03-05 08:07:02'");
  struct Case {
    int second;
    const char* well;
    bool card, pump;
  };
  // Second 4 was never stored. The last two entries ask for a time that is stored, but under
  // another well and under the blank name, so a match on time alone would show here.
  const Case cases[] = {
      {1, "W1", true, true}, {2, "W1", true, false}, {3, "W1", false, true},
      {4, "W1", false, false}, {1, "W2", false, false}, {1, " ", false, false},
  };
  std::vector<CardKey> keys;
  for (const Case& c : cases) keys.push_back({c.well, Packet(c.second)});
  Result<std::vector<CardFound>> found = writer->Find(keys);
  ASSERT_TRUE(found.ok()) << found.status().message();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*found)[i].card, cases[i].card);
    EXPECT_EQ((*found)[i].pump, cases[i].pump);
  }
}

// Find's answer for each way a card's rows can be stored, the rows written
// by hand: a card row or curve under the plain time or the padded one (the
// plain card row's figures first), a time whose two texts are one, a pump
// card of NULL figures, a key asked twice, and rows of an empty key.
TEST_P(StorageSuite, WriterFindAnswersEveryCombinationOfStoredRows) {
  ClearTables(*db_);
  std::unique_ptr<CardWriter> writer = OpenWriter(*db_);
  ASSERT_NE(writer, nullptr);
  // With two digits in month, day, hour, minute and second, the padded and the unpadded text are
  // the same: 2006-11-15 18:17:12. Both lookups then meet the same rows, which must still give one
  // answer.
  GTDLY two_digits = Packet(12);
  two_digits.Month = 11, two_digits.Day = 15, two_digits.Hour = 18, two_digits.Minute = 17;
  const std::string one_time = "'2006-11-15 18:17:12'";
  // Both helpers include the SQL quotes, as their results are pasted into statements. The padded
  // one writes a fixed 0 before the second, so it holds for seconds 0 to 9.
  auto plain = [](int s) { return "'2006-3-5 8:7:" + std::to_string(s) + "'"; };
  auto padded = [](int s) { return "'2006-03-05 08:07:0" + std::to_string(s) + "'"; };
  auto packet = [&](const std::string& t) {
    db_->Exec("INSERT INTO dly (ID, str, timedata) VALUES ('W1', '', " + t + ")");
  };
  auto figure = [&](const std::string& t, const char* llcl) {
    db_->Exec("INSERT INTO Figure (ID, RQ, MaxF, MinF, llcl, cl) VALUES ('W1', " + t +
              ", 900.5, 100.25, " + llcl + ", 2.5)");
  };
  auto curve = [&](const std::string& t) {
    db_->Exec("INSERT INTO GTCureData (井号, 测试时间) VALUES ('W1', " + t + ")");
  };
  auto pump = [&](const std::string& t) {
    db_->Exec("INSERT INTO PumpCard (ID, RQ, GrossStroke, NetStroke, Fillage, FluidLoad, "
              "Displacement, Condition, Confidence) VALUES ('W1', " + t +
              ", 1.5, 1.25, 0.75, 20.5, 30.125, 'gas_lock', 0.875)");
  };
  packet(plain(1)), figure(padded(1), "11"), curve(padded(1)), pump(padded(1));
  // Card 2 has Figure rows under both texts, 22 under the plain time and 33 under the padded one.
  // The answer must carry 22.
  packet(plain(2)), figure(plain(2), "22"), figure(padded(2), "33"), curve(plain(2));
  // Two curves for card 3 must not turn into two answers. Its pump card, stored with a key and
  // nothing else, must be reported as present with empty figures.
  packet(plain(3)), figure(padded(3), "44"), curve(plain(3)), curve(padded(3));
  db_->Exec("INSERT INTO PumpCard (ID, RQ) VALUES ('W1', " + padded(3) + ")");
  figure(padded(4), "55"), curve(padded(4)), pump(padded(4));  // no packet
  packet(plain(5)), curve(padded(5));                          // no card row
  packet(plain(6)), figure(padded(6), "66");                   // no curve
  pump(plain(7));                                              // the pump card's time is padded
  packet(one_time), figure(one_time, "77"), curve(one_time), pump(one_time);
  // Rows of an empty well and time, as no card is keyed.
  db_->Exec("INSERT INTO dly (ID, str, timedata) VALUES ('', '', '')");
  db_->Exec("INSERT INTO Figure (ID, RQ, llcl) VALUES ('', '', 1)");
  db_->Exec("INSERT INTO GTCureData (井号, 测试时间) VALUES ('', '')");
  db_->Exec("INSERT INTO PumpCard (ID, RQ, Fillage) VALUES ('', '', 1)");
  struct Case {
    GTDLY packet;
    const char* well;
    bool card;
    float theoretical;  // when card
    int pump;           // 0 none, 1 its figures, 2 NULL figures
  };
  // Cards 4 and 6 do have Figure rows, 55 and 66, but lack the packet or the curve, so the
  // expected figure is 0: figures are given for a complete card alone. Second 1 of W1 is asked
  // twice and must be answered in both places.
  const Case cases[] = {
      {Packet(1), "W1", true, 11, 1},  {Packet(2), "W1", true, 22, 0},
      {Packet(3), "W1", true, 44, 2},  {Packet(4), "W1", false, 0, 1},
      {Packet(5), "W1", false, 0, 0},  {Packet(6), "W1", false, 0, 0},
      {Packet(7), "W1", false, 0, 0},  {two_digits, "W1", true, 77, 1},
      {Packet(1), "W1", true, 11, 1},  {Packet(1), "W2", false, 0, 0},
      {Packet(1), " ", false, 0, 0},
  };
  std::vector<CardKey> keys;
  for (const Case& c : cases) keys.push_back({c.well, c.packet});
  Result<std::vector<CardFound>> found = writer->Find(keys);
  ASSERT_TRUE(found.ok()) << found.status().message();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const CardFound& f = (*found)[i];
    const Case& c = cases[i];
    EXPECT_EQ(f.card, c.card);
    EXPECT_EQ(f.theoretical, c.theoretical);
    // The Figure rows behind complete cards share these figures, so one constant serves for each.
    // They are binary fractions, which a float holds exactly, so comparing for equality is sound.
    EXPECT_EQ(f.production, c.card ? 2.5f : 0.0f);
    EXPECT_EQ(f.max_load, c.card ? 900.5f : 0.0f);
    EXPECT_EQ(f.min_load, c.card ? 100.25f : 0.0f);
    EXPECT_EQ(f.pump, c.pump != 0);
    const bool figures = c.pump == 1;
    // A missing fillage is nullopt, while the other missing figures read as 0 and the condition as
    // empty text. Of these, the fillage alone tells "not stored" from a stored zero.
    EXPECT_EQ(f.fillage, figures ? std::optional<double>(0.75) : std::nullopt);
    EXPECT_EQ(f.condition, figures ? "gas_lock" : "");
    EXPECT_EQ(f.confidence, figures ? 0.875 : 0.0);
    EXPECT_EQ(f.gross_stroke_m, figures ? 1.5 : 0.0);
    EXPECT_EQ(f.net_stroke_m, figures ? 1.25 : 0.0);
    EXPECT_EQ(f.fluid_load_kn, figures ? 20.5 : 0.0);
    EXPECT_EQ(f.displacement_m3_per_day, figures ? 30.125 : 0.0);
  }
}

// Each key's answer is its own whatever the number of keys asked with it:
// more than one statement takes, and fewer, in turn on one writer (so the
// statements of each size are made once and taken again), the stored rows
// every other key's.
TEST_P(StorageSuite, WriterFindAnswersEachKeyWhateverTheKeysAskedWithIt) {
  ClearTables(*db_);
  std::unique_ptr<CardWriter> writer = OpenWriter(*db_);
  ASSERT_NE(writer, nullptr);
  // 600 keys fill ten minutes of 60 seconds. Key 125 becomes minute 2, second 5: '2006-3-5 8:2:5'
  // in dly and '2006-03-05 08:02:05' in the other tables. packet_of and time_of have to split the
  // key alike, or the packets would ask for other rows than those stored.
  constexpr int kKeys = 600;
  auto packet_of = [](int k) {
    GTDLY p = Packet(k % 60);
    p.Minute = static_cast<uint8_t>(k / 60);
    return p;
  };
  auto time_of = [](int k, bool padded) {
    char text[32];
    std::snprintf(text, sizeof text, padded ? "'2006-03-05 08:%02d:%02d'" : "'2006-3-5 8:%d:%d'",
                  k / 60, k % 60);
    return std::string(text);
  };
  std::string packets, figures, curves, pumps;
  // The even keys are stored, 300 in number, and the odd ones are not, so an answer shifted by one
  // place turns a stored key into a missing one. The separator is worked out before packets grows,
  // so at key 0 the four lists start without a comma.
  for (int k = 0; k < kKeys; k += 2) {
    const std::string sep = packets.empty() ? "" : ", ";
    packets += sep + "('W1', '', " + time_of(k, false) + ")";
    figures += sep + "('W1', " + time_of(k, true) + ", " + std::to_string(k) + ", 2.5)";
    curves += sep + "('W1', " + time_of(k, true) + ")";
    pumps += sep + "('W1', " + time_of(k, true) + ", " + std::to_string(k) + ".5)";
  }
  db_->Exec("INSERT INTO dly (ID, str, timedata) VALUES " + packets);
  db_->Exec("INSERT INTO Figure (ID, RQ, llcl, cl) VALUES " + figures);
  db_->Exec("INSERT INTO GTCureData (井号, 测试时间) VALUES " + curves);
  db_->Exec("INSERT INTO PumpCard (ID, RQ, Fillage) VALUES " + pumps);
  struct Ask {
    int from, count, step;  // keys from, from + step, ...
  };
  // The first ask takes all 600 keys and the fifth takes them backwards. {599, 130, -1} runs from
  // 599 down to 470, {1, 300, 2} asks the odd keys alone, none of them stored, and {0, 33, 3}
  // steps from 0 to 96 with stored and missing keys in turn. Large and small asks alternate on
  // purpose.
  const Ask asks[] = {{0, kKeys, 1}, {5, 20, 1}, {kKeys - 1, 130, -1}, {7, 1, 1},
                      {kKeys - 1, kKeys, -1}, {1, 300, 2}, {0, 33, 3}};
  for (const Ask& ask : asks) {
    SCOPED_TRACE(std::to_string(ask.from) + " " + std::to_string(ask.count));
    std::vector<int> asked;
    std::vector<CardKey> keys;
    for (int i = 0; i < ask.count; ++i) {
      asked.push_back(ask.from + i * ask.step);
      keys.push_back({"W1", packet_of(asked.back())});
    }
    Result<std::vector<CardFound>> found = writer->Find(keys);
    ASSERT_TRUE(found.ok()) << found.status().message();
    // The size is checked first because the loop below indexes found by the position of the asked
    // key.
    ASSERT_EQ(found->size(), keys.size());
    for (size_t i = 0; i < asked.size(); ++i) {
      const int k = asked[i];
      const CardFound& f = (*found)[i];
      const bool stored = k % 2 == 0;
      ASSERT_EQ(f.card, stored) << k;
      ASSERT_EQ(f.pump, stored) << k;
      // The stored figures are made from the key itself, so a swapped answer shows: key 6 must
      // give 6 and 6.5, and key 8 must give 8 and 8.5. Both numbers are exact in float and double
      // at this size.
      EXPECT_EQ(f.theoretical, stored ? static_cast<float>(k) : 0.0f) << k;
      EXPECT_EQ(f.fillage, stored ? std::optional<double>(k + 0.5) : std::nullopt) << k;
    }
  }
}

// A stored figure reads as the number its text gives (on SQLite 15
// significant digits, so a number of more reads rounded), however the
// writer reads it: short and long numbers, huge, tiny and subnormal ones.
TEST_P(StorageSuite, WriterFindReadsFiguresAsTheirTextsRead) {
  ClearTables(*db_);
  std::unique_ptr<CardWriter> writer = OpenWriter(*db_);
  ASSERT_NE(writer, nullptr);
  // These numbers are hard to carry through text: 16 and 17 significant digits, a value near the
  // top of the range, the smallest normal double, and an integer above 2^53 that a double cannot
  // hold exactly. The second row adds the smallest subnormal, 5e-324, beside plain values.
  db_->Exec("INSERT INTO PumpCard (ID, RQ, Fillage, Confidence, GrossStroke, NetStroke, "
            "FluidLoad, Displacement) VALUES ('W1', '2006-03-05 08:07:01', 0.3333333333333333, "
            "0.30000000000000004, 0.123456789012345, 1.5e300, 2.2250738585072014e-308, "
            "123456789012345678)");
  db_->Exec("INSERT INTO PumpCard (ID, RQ, Fillage, Confidence, GrossStroke, NetStroke, "
            "FluidLoad, Displacement) VALUES ('W1', '2006-03-05 08:07:02', 0.75, 5e-324, "
            "-2.5, 1e15, 1e-5, 100)");
  Result<std::vector<CardFound>> found =
      writer->Find({{"W1", Packet(1)}, {"W1", Packet(2)}});
  ASSERT_TRUE(found.ok()) << found.status().message();
  for (int second : {1, 2}) {
    SCOPED_TRACE(second);
    // The expected values come from the database's own text of each figure and not from the
    // literals above, so each backend is held to its own way of printing a number.
    const std::vector<Row> texts = db_->Query(
        "SELECT CAST(Fillage AS TEXT), CAST(Confidence AS TEXT), CAST(GrossStroke AS TEXT), "
        "CAST(NetStroke AS TEXT), CAST(FluidLoad AS TEXT), CAST(Displacement AS TEXT) FROM "
        "PumpCard WHERE RQ = '2006-03-05 08:07:0" + std::to_string(second) + "'");
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(texts[0].size(), 6u);
    double want[6];
    for (size_t c = 0; c < 6; ++c) {
      ASSERT_TRUE(texts[0][c].has_value());
      want[c] = std::strtod(texts[0][c]->c_str(), nullptr);
    }
    const CardFound& f = (*found)[second - 1];
    ASSERT_TRUE(f.pump);
    // The comparison is exact, with no tolerance: a reader that rounds in another way than strtod
    // does on the same text fails here, even in the last bit.
    EXPECT_EQ(f.fillage, want[0]);
    EXPECT_EQ(f.confidence, want[1]);
    EXPECT_EQ(f.gross_stroke_m, want[2]);
    EXPECT_EQ(f.net_stroke_m, want[3]);
    EXPECT_EQ(f.fluid_load_kn, want[4]);
    EXPECT_EQ(f.displacement_m3_per_day, want[5]);
  }
}

TEST_P(StorageSuite, PumpCardRidesInItsCardsTransactionOnEveryPath) {
  for (const bool batched : {true, false}) {
    SCOPED_TRACE(batched ? "batch" : "one card");
    ClearTables(*db_);
    // The opener has to be in place before OpenWriter, because the hook is put on a connection
    // when it is opened. It lets the other statements through and fails the curve's insert.
    SetBackendOpenerForTesting([](const ConnectionInfo& info) {
      return OpenHooked(info, [](const std::string& sql, const std::vector<std::string>&) {
        if (sql.rfind("INSERT INTO GTCureData", 0) == 0) throw DbError{kDbStatementFailed, "full"};
      });
    });
    std::unique_ptr<CardWriter> writer = OpenWriter(*db_);
    ASSERT_NE(writer, nullptr);
    const CardToWrite card = Completed(Packet(1), AnalysedCard(), "W1");
    if (batched) {
      // The two paths report the same fault differently: the batch returns an error as a whole,
      // while WriteOne returns a result whose outcome is kFailed, with messages.
      EXPECT_FALSE(writer->WriteBatch({&card}).ok());
    } else {
      const CardWritten w = writer->WriteOne(card);
      EXPECT_EQ(w.outcome, CardStore::kFailed);
      EXPECT_FALSE(w.messages.empty());
    }
    SetBackendOpenerForTesting(nullptr);
    // The curve's failure must take the packet, the Figure row and the pump card with it. A pump
    // card written outside the card's transaction would leave a row in the last of these counts.
    EXPECT_EQ(Count(*db_, "dly"), "0");
    EXPECT_EQ(Count(*db_, "Figure"), "0");
    EXPECT_EQ(Count(*db_, "PumpCard"), "0");
  }
}

// Cards 1..3 of W1 stored unanalysed, card 3 with its pump card already.
void StoreUnanalysed(CardWriter& writer, TestDb& db) {
  // Builds the same starting state on each call, whatever the last update left behind. The cards
  // are first stored complete and then stripped, so their packets and curves are in place. The
  // ASSERT ends this helper alone, not the test that called it.
  ClearTables(db);
  for (int second = 1; second <= 3; ++second) {
    ASSERT_EQ(writer.WriteOne(Completed(Packet(second), AnalysedCard(), "W1")).outcome,
              CardStore::kStored);
  }
  // llcl and cl at 0 make the cards count as not yet analysed. The pump cards of seconds 1 and 2
  // then go, while that of second 3 stays.
  db.Exec("UPDATE Figure SET llcl = 0, cl = 0");
  db.Exec("DELETE FROM PumpCard WHERE RQ <> '2006-03-05 08:07:03'");
}

// Reads the columns the updates are checked by: llcl and cl of the cards and the fillage of the
// pump cards, in key order so that two runs can be compared row by row.
std::vector<std::string> AnalysisRows(TestDb& db) {
  std::vector<std::string> out;
  for (const char* sql : {"SELECT ID, RQ, llcl, cl FROM Figure ORDER BY ID, RQ",
                          "SELECT ID, RQ, Fillage FROM PumpCard ORDER BY ID, RQ"}) {
    for (const Row& row : db.Query(sql)) {
      std::string line;
      for (const auto& v : row) line += (v ? *v : "NULL") + "|";
      out.push_back(line);
    }
  }
  return out;
}

TEST_P(StorageSuite, WriterUpdatesABatchOfAnalysesAsCardByCard) {
  std::unique_ptr<CardWriter> writer = OpenWriter(*db_);
  ASSERT_NE(writer, nullptr);
  // Updated with and without a pump card, a pump card already there, a
  // card never stored, and a card twice (its last figures stay).
  auto analysed = [](int second, float llcl, std::optional<double> fillage) {
    // Completed always gives a W1 card a pump card, so the case without one has to take it away
    // again. cl is set to half of llcl, which gives each update its own pair, such as 30 and 15.
    CardToWrite c = Completed(Packet(second), AnalysedCard(), "W1");
    c.card.llcl = llcl;
    c.card.cl = llcl / 2;
    if (fillage) {
      c.pump->fillage = *fillage;
    } else {
      c.pump.reset();
    }
    return c;
  };
  // Second 1 comes first and last, so its Figure row must end with llcl 34 and cl 17, not 30 and
  // 15; a batch that reordered or merged its cards wrongly would differ here. Second 4 has no
  // stored row and must give kNotFound.
  const std::vector<CardToWrite> cards = {analysed(1, 30, 0.7), analysed(2, 31, std::nullopt),
                                          analysed(3, 32, 0.9), analysed(4, 33, 0.6),
                                          analysed(1, 34, 0.8)};
  std::vector<const CardToWrite*> pointers;
  for (const CardToWrite& c : cards) pointers.push_back(&c);

  StoreUnanalysed(*writer, *db_);
  std::vector<ErrorCode> reference;
  for (const CardToWrite& c : cards) reference.push_back(writer->UpdateAnalysis(c).code());
  EXPECT_THAT(reference, ElementsAre(ErrorCode::kOk, ErrorCode::kOk, ErrorCode::kOk,
                                     ErrorCode::kNotFound, ErrorCode::kOk));
  const std::vector<std::string> rows = AnalysisRows(*db_);

  // The single updates have changed the rows, so the starting state is built again before the
  // batch. Otherwise a batch that did nothing would pass the comparison.
  StoreUnanalysed(*writer, *db_);
  Result<std::vector<Status>> batch = writer->UpdateAnalyses(pointers);
  // The batch succeeds as a whole although second 4 is not found: a missing card is an outcome of
  // that card and does not undo the others.
  ASSERT_TRUE(batch.ok()) << batch.status().message();
  std::vector<ErrorCode> outcomes;
  for (const Status& s : *batch) outcomes.push_back(s.code());
  EXPECT_EQ(outcomes, reference);
  EXPECT_EQ(AnalysisRows(*db_), rows);

  // A statement of the batch that fails leaves every card as it was.
  StoreUnanalysed(*writer, *db_);
  const std::vector<std::string> before = AnalysisRows(*db_);
  // The old writer's connections were opened without the hook. It is closed, and a new one is
  // opened after the hook is set, so that the failure reaches the batch.
  writer.reset();
  SetBackendOpenerForTesting([](const ConnectionInfo& info) {
    return OpenHooked(info, [](const std::string& sql, const std::vector<std::string>&) {
      if (sql.rfind("INSERT INTO PumpCard", 0) == 0) throw DbError{kDbStatementFailed, "full"};
    });
  });
  writer = OpenWriter(*db_);
  ASSERT_NE(writer, nullptr);
  // The hook fails the pump card's insert, a statement that belongs to the same batch as the
  // changes to Figure. Whatever the batch had done by then must be rolled back, so the rows equal
  // those read before.
  Result<std::vector<Status>> failed = writer->UpdateAnalyses(pointers);
  EXPECT_FALSE(failed.ok());
  SetBackendOpenerForTesting(nullptr);
  EXPECT_EQ(AnalysisRows(*db_), before);
}

// A job's own table marks its part done in the updates' transaction: the
// part claimed once, with the cards' outcomes; claimed again (by a second
// worker, say) nothing of the batch is made.
TEST_P(StorageSuite, WriterClaimsTheWorkInItsUpdatesTransaction) {
  std::unique_ptr<CardWriter> writer = OpenWriter(*db_);
  ASSERT_NE(writer, nullptr);
  CardToWrite kept = Completed(Packet(1), AnalysedCard(), "W1");
  kept.card.llcl = 30;
  CardToWrite missing = Completed(Packet(4), AnalysedCard(), "W1");  // never stored
  const std::vector<const CardToWrite*> cards = {&kept, &missing};
  db_->Exec("CREATE TABLE IF NOT EXISTS TestClaim (Part text, Updated text, Done text)");
  db_->Exec("DELETE FROM TestClaim");
  db_->Exec("INSERT INTO TestClaim (Part) VALUES ('p1')");
  // The writer calls this with the outcomes of the updates, so the claim can record how many
  // succeeded: one ok and one kNotFound give "1". The WHERE clause matches while Done is NULL, and
  // RETURNING then yields a row; a part already done yields none, which is how a lost claim is
  // told.
  auto claim = [](const std::vector<Status>& outcomes) {
    const long ok = std::count_if(outcomes.begin(), outcomes.end(),
                                  [](const Status& s) { return s.ok(); });
    return CardWriter::Claim{
        "UPDATE TestClaim SET Updated = ?, Done = 'yes' WHERE Part = ? AND Done IS NULL "
        "RETURNING Part",
        {std::to_string(ok), "p1"}};
  };

  StoreUnanalysed(*writer, *db_);
  // The reference state comes from a plain update of the stored card alone. The card never stored
  // must add nothing, so the claimed batch of two has to end with these same rows.
  ASSERT_TRUE(writer->UpdateAnalysis(kept).ok());
  const std::vector<std::string> updated = AnalysisRows(*db_);
  StoreUnanalysed(*writer, *db_);
  const std::vector<std::string> unanalysed = AnalysisRows(*db_);

  Result<CardWriter::ClaimedUpdates> first = writer->UpdateAnalysesClaiming(cards, claim);
  ASSERT_TRUE(first.ok()) << first.status().message();
  EXPECT_TRUE(first->claimed);
  ASSERT_EQ(first->outcomes.size(), 2u);
  EXPECT_TRUE(first->outcomes[0].ok());
  EXPECT_EQ(first->outcomes[1].code(), ErrorCode::kNotFound);
  EXPECT_EQ(AnalysisRows(*db_), updated);
  std::vector<std::string> marks;
  for (const Row& row : db_->Query("SELECT Part, Updated, Done FROM TestClaim")) {
    for (const auto& v : row) marks.push_back(v ? *v : "NULL");
  }
  EXPECT_THAT(marks, ElementsAre("p1", "1", "yes"));

  StoreUnanalysed(*writer, *db_);
  // TestClaim still says the part is done, while the cards are back to unanalysed. The call itself
  // succeeds with claimed false, and the rows must stay unanalysed: the updates are undone when
  // the claim finds nothing to take.
  Result<CardWriter::ClaimedUpdates> again = writer->UpdateAnalysesClaiming(cards, claim);
  ASSERT_TRUE(again.ok()) << again.status().message();
  EXPECT_FALSE(again->claimed);
  EXPECT_EQ(AnalysisRows(*db_), unanalysed);
  // No cards: the claim alone.
  db_->Exec("UPDATE TestClaim SET Done = NULL");
  Result<CardWriter::ClaimedUpdates> alone = writer->UpdateAnalysesClaiming({}, claim);
  ASSERT_TRUE(alone.ok()) << alone.status().message();
  EXPECT_TRUE(alone->claimed);
  EXPECT_EQ(db_->Query("SELECT Updated FROM TestClaim WHERE Done = 'yes'").size(), 1u);
}

TEST_P(StorageSuite, WriterReadsWellParametersAsTheEntryDoes) {
  db_->Exec(
      "INSERT INTO JingCS (JingM, RQ, gjs, Dp, Dn, Lp, Pwh, Tjkwd, Smd, Tyqmd, Yymd, Bo, Rp, Vw, "
      "Rs, U1, Ug, Hd, H, Z, Gcd1, Gcd2, Gcd3, Gzj1, Gzj2, Gzj3, n, sl) VALUES ('W1', "
      "'2006-01-01', '2', 56, 62, 1000, 0.5, 40, 1000, 0.9, 850, 1.1, 30, 0.6, 20, 5, 0.02, 950, "
      "1000, 0.9, 600, 400, 0, 22, 19, 0, 6, 3)");
  // A row that stops being readable part-way keeps what came before.
  db_->Exec("INSERT INTO JingCS (JingM, gjs, Dp, Bo) VALUES ('W2', '1', 44, NULL)");
  std::unique_ptr<CardWriter> writer = OpenWriter(*db_);
  ASSERT_NE(writer, nullptr);
  // W1 has a full row, W2 one that breaks off, and W3 none. The result must still hold an entry
  // for W3, since at() below throws on a missing name.
  Result<std::map<std::string, JingParam>> wells = writer->WellParameters({"W1", "W2", "W3"});
  ASSERT_TRUE(wells.ok()) << wells.status().message();
  Restart();
  for (const char* name : {"W1", "W2", "W3"}) {
    SCOPED_TRACE(name);
    bool reached = false;
    // The library's own reader gives the expected value, so the test holds no second copy of the
    // rules for NULL, missing or partial rows.
    const JingParam want = Lib().storage.ReadJingCS(CString(name), &reached);
    EXPECT_TRUE(reached);
    const JingParam& got = wells->at(name);
    // Compares the raw bytes, which is stricter than comparing fields: padding must agree as well,
    // and 0 and -0 count as different.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0);
  }
}

// Find tells a card none of whose rows is stored; a batch that trusts it
// looks nothing up, and where another host stored the card meanwhile it
// ends as a batch that looked first: the card already stored, once.
TEST_P(StorageSuite, ABatchTrustingFindStillStoresEachCardOnce) {
  ClearTables(*db_);
  // The second writer has connections of its own and plays the other host that stores a card
  // between Find and the batch.
  std::unique_ptr<CardWriter> writer = OpenWriter(*db_), other = OpenWriter(*db_);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(other, nullptr);
  CardToWrite first = Completed(Packet(1), AnalysedCard(), "W1");
  CardToWrite second = Completed(Packet(2), AnalysedCard(), "W1");
  CardToWrite curve_only = Completed(Packet(3), AnalysedCard(), "W1");
  ASSERT_EQ(writer->WriteOne(curve_only).outcome, CardStore::kStored);
  // Everything of card 3 but its curve goes. A card with any row left may not be reported as none,
  // or a batch trusting that answer would insert a second curve.
  db_->Exec("DELETE FROM dly; DELETE FROM Figure; DELETE FROM PumpCard; DELETE FROM CardLoading");
  Result<std::vector<CardFound>> found =
      writer->Find({{"W1", first.packet}, {"W1", second.packet}, {"W1", curve_only.packet}});
  ASSERT_TRUE(found.ok()) << found.status().message();
  EXPECT_TRUE((*found)[0].none);
  EXPECT_TRUE((*found)[1].none);
  EXPECT_FALSE((*found)[2].none);  // its curve is there
  // The caller carries Find's answer over to the cards. curve_only keeps its default, so the batch
  // still has to look that card up.
  for (CardToWrite* c : {&first, &second}) c->none_stored = true;
  for (const bool meanwhile : {false, true}) {
    SCOPED_TRACE(meanwhile ? "stored meanwhile by another host" : "nothing stored meanwhile");
    if (meanwhile) {
      // Clears what the first pass stored, the lone curve included. The other writer then stores
      // the second card while its none_stored flag still claims that nothing is there; the flag is
      // stale by intent.
      ClearTables(*db_);
      ASSERT_EQ(other->WriteOne(second).outcome, CardStore::kStored);
    }
    Result<std::vector<CardWritten>> written = writer->WriteBatch({&first, &second, &curve_only});
    ASSERT_TRUE(written.ok()) << written.status().message();
    EXPECT_EQ((*written)[0].outcome, CardStore::kStored);
    EXPECT_EQ((*written)[1].outcome, meanwhile ? CardStore::kAlreadyStored : CardStore::kStored);
    // Three in each table on both passes means that nothing was doubled or left out: on the first
    // pass the curve already there is not inserted again, and on the second the other host's card
    // is counted once.
    EXPECT_EQ(Count(*db_, "dly"), "3");
    EXPECT_EQ(Count(*db_, "Figure"), "3");
    EXPECT_EQ(Count(*db_, "GTCureData"), "3");
    EXPECT_EQ(Count(*db_, "PumpCard"), "3");
  }
}

TEST_P(StorageSuite, DatabaseWithoutPumpCardIsNamedAndCompleted) {
  for (const bool add : {true, false}) {
    SCOPED_TRACE(add ? "added" : "left");
    ClearTables(*db_);
    db_->Exec("DROP TABLE PumpCard");
    // add decides whether the writer may create what the database lacks. The pass that adds runs
    // first and leaves a table behind, which the next pass needs for its ClearTables and DROP
    // TABLE.
    std::unique_ptr<CardWriter> writer = OpenWriter(*db_, {add});
    ASSERT_NE(writer, nullptr);
    // missing tells what was lacking when the writer opened, even where it has been added since.
    // With the whole table gone, the table and its unique index are named and the two further
    // indexes are not.
    EXPECT_THAT(writer->schema().missing,
                ElementsAre("table PumpCard", "unique index PumpCard (ID, RQ)"));
    EXPECT_EQ(writer->schema().pump_cards, add);
    EXPECT_EQ(writer->schema().added.size(), add ? 2u : 0u);
    // The card counts stored either way; its pump card only where the table is.
    const CardToWrite card = Completed(Packet(1), AnalysedCard(), "W1");
    Result<std::vector<CardWritten>> written = writer->WriteBatch({&card});
    ASSERT_TRUE(written.ok()) << written.status().message();
    EXPECT_EQ((*written)[0].outcome, CardStore::kStored);
    // Without the table there is no pump card to find, yet the card must count as already stored.
    // If the lack made it incomplete, it would be written again on each run.
    EXPECT_EQ(writer->WriteOne(card).outcome, CardStore::kAlreadyStored);
    if (add) {
      EXPECT_EQ(Count(*db_, "PumpCard"), "1");
      EXPECT_TRUE(OpenWriter(*db_)->schema().missing.empty());
    } else {
      // The pass that adds nothing leaves no table, and the DROP TABLE after the loop would fail
      // without one. Its columns do not matter, as it is dropped at once.
      db_->Exec("CREATE TABLE PumpCard (ID TEXT NOT NULL, RQ TEXT NOT NULL, UNIQUE (ID, RQ))");
    }
  }
  // A table made without its unique index gets the index.
  db_->Exec("DROP TABLE PumpCard");
  db_->Exec("CREATE TABLE PumpCard (ID TEXT NOT NULL, RQ TEXT NOT NULL, GrossStroke REAL, "
            "NetStroke REAL, Fillage REAL, FluidLoad REAL, Displacement REAL, Condition TEXT, "
            "Confidence REAL, PointCount INTEGER, p TEXT)");
  std::unique_ptr<CardWriter> writer = OpenWriter(*db_);
  ASSERT_NE(writer, nullptr);
  // The table is there with its columns, so the three indexes are named one by one, unlike the
  // case of a missing table.
  EXPECT_THAT(writer->schema().missing,
              ElementsAre("unique index PumpCard (ID, RQ)", "index PumpCard_RQ",
                          "index PumpCard_Figures"));
  // The writer above was opened with default options, which complete the schema, so a second one
  // must find nothing lacking.
  EXPECT_TRUE(OpenWriter(*db_)->schema().missing.empty());
}

}  // namespace
}  // namespace tervolin::testing
