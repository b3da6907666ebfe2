// tervolin::Database's reads: cards with their figures, points and PumpCard
// rows, read whole or in pages, the newest card of every well, cards'
// packets and the wells' parameters, with every outside value bound. Part
// of the storage suite, so it runs on both backends; rows are written
// straight into the tables.
#include "storage/database_read_suite.h"

#include <gmock/gmock.h>

#include <bit>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "storage/card_loading_codec.h"
#include "storage/figure_codec.h"
#include "storage/pump_card_codec.h"
#include "tervolin/card_rules.h"
#include "tervolin/database.h"
#include "tervolin/exports.h"
#include "testing/owned.h"

namespace tervolin::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

// Turns a UTF-8 literal into the GBK CString that the table_ calls take for a well name. The
// Database reads take the same name as UTF-8, so a test that writes through table_ and reads
// through read_ needs both forms.
CString G(const std::string& utf8) { return CString(ToGbk(utf8)); }

// Makes an SQL string literal by doubling each single quote, so O'Brien becomes 'O''Brien'. The
// fixture needs it because its rows are written as statement text, not through bound values.
std::string Quote(std::string s) {
  // The step of 2 passes both the inserted quote and the one it doubles. A smaller step would find
  // the same quote again and never end.
  for (size_t i = 0; (i = s.find('\'', i)) != std::string::npos; i += 2) s.insert(i, "'");
  return "'" + s + "'";
}

// Table Figure's p: every load, then every position in mm, 16 bits each.
std::string CardText(const std::vector<int>& loads, const std::vector<int>& mm) {
  // The mask keeps each value to four digits, so with its NUL it fits the buffer; a negative value
  // takes its 16-bit two's complement form, -1 giving FFFF. The fixture's loads 256, 43968, 1024
  // and positions 0, 3000, 1500 give 0100ABC0040000000BB805DC, which is 12 bytes for three points.
  std::string text;
  char four[8];
  for (int v : loads) std::snprintf(four, sizeof four, "%04X", v & 0xFFFF), text += four;
  for (int v : mm) std::snprintf(four, sizeof four, "%04X", v & 0xFFFF), text += four;
  return text;
}

// Holds just the columns that differ from card to card; SetUp writes the same figures and points
// for the rest. A row with llcl 0 counts as not analysed, which here holds for W1 on 2026-03-10
// and for back\slash. Tests rely on these rows by their exact times and number, so a new row
// changes several expected lists.
struct CardRow {
  const char* well;
  const char* time;
  double llcl, cl;
};

// Awkward names on purpose: quotes, a statement in a name, LIKE and
// placeholder characters, a backslash, GBK text.
const CardRow kCards[] = {
    {"W1", "2026-03-09 08:05:00", 20, 10},     {"W1", "2026-03-10 08:05:00", 0, 5},
    {"W1", "2026-03-11 23:59:59", 12.5, 6.25}, {"O'Brien", "2026-03-09 09:00:00", 8, 6},
    {"井一", "2026-03-11 00:00:00", 4, 1},     {"x' OR '1'='1", "2026-03-09 10:00:00", 3, 1},
    {"W%_?", "2026-03-09 11:00:00", 3, 2},     {"back\\slash", "2026-03-12 00:00:00", 0, 0},
};

}  // namespace

// Writes the cards through db_, then opens a second Database on the same connection text, so the
// reads under test see rows that they did not write themselves.
void DatabaseReads::SetUp() {
  StorageSuite::SetUp();
  // A fatal failure in the base SetUp only returns from that function, so it has to be checked
  // here before db_ is used.
  if (HasFailure()) return;
  for (const CardRow& c : kCards) {
    // The well and the time go through Quote because they may hold quotes. The largest and
    // smallest loads match the points text: 43968 is ABC0 and 256 is 0100.
    db_->Exec(
        "INSERT INTO Figure (ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, "
        "llcl, cl, p) VALUES (" +
        Quote(c.well) + ", " + Quote(c.time) + ", 43968, 256, 1, 0, 3, 3, 6, " +
        std::to_string(c.llcl) + ", " + std::to_string(c.cl) + ", '" +
        CardText({256, 43968, 1024}, {0, 3000, 1500}) + "')");
  }
  Result<std::unique_ptr<Database>> db = Database::Open(db_->ConnectionText());
  ASSERT_TRUE(db.ok()) << db.status().message();
  read_ = std::move(*db);
}

// Gives each card as "well time", in the order read. A failed read is recorded as a test failure
// and yields an empty list, so a case that expects no cards cannot pass because of an error.
std::vector<std::string> DatabaseReads::Keys(const CardFilter& filter) {
  Result<std::vector<StoredFigure>> cards = read_->ReadCards(filter);
  EXPECT_TRUE(cards.ok()) << cards.status().message();
  std::vector<std::string> keys;
  if (cards.ok()) {
    for (const StoredFigure& c : *cards) keys.push_back(c.well + " " + c.time);
  }
  return keys;
}

namespace {

// Each filter lists the well, the from time and the to time. Both ends are included, and a to time
// that is only a day reaches the end of that day: 2026-03-11 still takes the card of 23:59:59.
// Every case expects cards of one well at most, so the expected order is by time and does not
// depend on how the server sorts names.
TEST_P(DatabaseReads, FiltersSelectByBoundValuesOnly) {
  const struct {
    const char* name;
    CardFilter filter;
    std::vector<std::string> keys;
  } cases[] = {
      {"a well",
       {"W1", {}, {}},
       {"W1 2026-03-09 08:05:00", "W1 2026-03-10 08:05:00", "W1 2026-03-11 23:59:59"}},
      {"a quote", {"O'Brien", {}, {}}, {"O'Brien 2026-03-09 09:00:00"}},
      {"GBK", {"井一", {}, {}}, {"井一 2026-03-11 00:00:00"}},
      {"a statement in the name is only a name",
       {"x' OR '1'='1", {}, {}},
       {"x' OR '1'='1 2026-03-09 10:00:00"}},
      {"a statement to inject finds nothing", {"W1' OR '1'='1", {}, {}}, {}},
      {"a comment to inject finds nothing", {"W1\" OR 1=1 --", {}, {}}, {}},
      {"LIKE characters match themselves", {"W%_?", {}, {}}, {"W%_? 2026-03-09 11:00:00"}},
      {"LIKE characters match nothing else", {"W%", {}, {}}, {}},
      {"a backslash", {"back\\slash", {}, {}}, {"back\\slash 2026-03-12 00:00:00"}},
      {"a day from its start to its end",
       {"W1", "2026-03-10", "2026-03-11"},
       {"W1 2026-03-10 08:05:00", "W1 2026-03-11 23:59:59"}},
      {"minutes, T for the blank",
       {"W1", "2026-03-09T08:05", "2026-03-10 08:05"},
       {"W1 2026-03-09 08:05:00", "W1 2026-03-10 08:05:00"}},
      {"one moment",
       {{}, "2026-03-09 09:00:00", "2026-03-09 09:00:00"},
       {"O'Brien 2026-03-09 09:00:00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(Keys(c.filter), ElementsAreArray(c.keys));
  }
  // Every card is still there: nothing the filters carried changed a table.
  EXPECT_EQ(Keys(CardFilter{}).size(), std::size(kCards));
}

// A refused filter must give kInvalidArgument, not the kDatabase code of a failed read. The first
// two messages also fix the prefix that tells which end of the range was wrong. The NUL case
// passes the length 4 explicitly, since a string built from the bare literal would stop at the NUL
// and become the valid name W1.
TEST_P(DatabaseReads, BadFilterValuesAreRefusedBeforeAnyStatement) {
  const struct {
    const char* name;
    CardFilter filter;
    const char* message;
  } cases[] = {
      {"a day that does not exist",
       {{}, "2026-02-31", {}},
       "from: the time '2026-02-31' is not a real moment"},
      {"a leap day of a common year",
       {{}, {}, "2026-02-29"},
       "to: the time '2026-02-29' is not a real moment"},
      {"a year cards cannot hold", {{}, "1999-12-31", {}}, "lies outside 2000..2099"},
      {"an hour past 23", {{}, "2026-03-09 24:00:00", {}}, "is not a real moment"},
      {"a statement in a time", {{}, "2026-03-09' OR '1'='1", {}}, "is not YYYY-MM-DD"},
      {"unpadded", {{}, "2026-3-9", {}}, "is not YYYY-MM-DD"},
      {"from after to", {{}, "2026-03-12", "2026-03-11"}, "lies after"},
      {"an empty well name", {"", {}, {}}, "is empty or cannot be written in GBK"},
      {"a NUL in a well name", {std::string("W1\0x", 4), {}, {}}, "cannot be written in GBK"},
      {"a well name GBK cannot hold", {"W\xF0\x9F\x98\x80", {}, {}}, "cannot be written in GBK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::vector<StoredFigure>> cards = read_->ReadCards(c.filter);
    // Fatal, because status() is looked at next and only means something for a refused read. The
    // first filter accepted by mistake therefore ends the test.
    ASSERT_FALSE(cards.ok());
    EXPECT_EQ(cards.status().code(), ErrorCode::kInvalidArgument);
    EXPECT_THAT(cards.status().message(), HasSubstr(c.message));
  }
}

// Walks the linked list of the older ReadDataBaseF beside the vector from ReadCards and compares
// card by card. Both must be in the same order, so the statement's ORDER BY ID, RQ has to match
// the default order of ReadCards.
TEST_P(DatabaseReads, CardsReadAsReadDataBaseFReadsThem) {
  Result<std::vector<StoredFigure>> cards = read_->ReadCards(CardFilter{});
  ASSERT_TRUE(cards.ok()) << cards.status().message();
  const OwnedFigureList legacy(ReadDataBaseF(CString("SELECT * FROM Figure ORDER BY ID, RQ")));
  const FigureS* l = legacy.get();
  for (const StoredFigure& c : *cards) {
    // Catches a legacy list that is shorter than the vector; the check for null after the loop
    // catches one that is longer.
    ASSERT_NE(l, nullptr);
    SCOPED_TRACE(c.well + " " + c.time);
    EXPECT_EQ(c.card.ID, l->ID);
    EXPECT_EQ(c.card.RQ, l->RQ);
    // The well field is UTF-8 while card.ID keeps the GBK bytes, so one is converted before they
    // are compared.
    EXPECT_EQ(ToGbk(c.well), c.card.ID.str());
    EXPECT_EQ(c.time, c.card.RQ.str());
    for (auto f : {&Figure::MaxF, &Figure::MinF, &Figure::MaxW, &Figure::MinW, &Figure::chongcheng,
                   &Figure::chongci, &Figure::llcl, &Figure::cl, &Figure::bx}) {
      // Comparing bits is stricter than comparing floats: it tells 0.0 from -0.0 and lets equal
      // NaN patterns match. The fixture never sets bx, so both readers must also agree on the
      // value they give it.
      EXPECT_EQ(std::bit_cast<uint32_t>(c.card.*f), std::bit_cast<uint32_t>(l->*f));
    }
    // Both counts are fatal checks because the memcmp below reads three points from each side.
    ASSERT_EQ(c.card.PointCount, 3);
    ASSERT_EQ(l->PointCount, 3);
    EXPECT_EQ(std::memcmp(c.card.Points, l->Points, 3 * sizeof(CardPoint)), 0);
    EXPECT_FALSE(c.pump_card.has_value());  // not asked for
    l = l->next;
  }
  EXPECT_EQ(l, nullptr);
}

// Without points the card reports PointCount 0 although its row stores 3, while figures such as
// llcl are still filled in.
TEST_P(DatabaseReads, OrderLimitFiguresOnlyAndTheAnalysedMark) {
  CardFilter newest;
  newest.newest_first = true;
  newest.limit = 2;
  newest.points = false;
  Result<std::vector<StoredFigure>> two = read_->ReadCards(newest);
  ASSERT_TRUE(two.ok()) << two.status().message();
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0].well + " " + (*two)[0].time, "back\\slash 2026-03-12 00:00:00");
  EXPECT_EQ((*two)[1].well + " " + (*two)[1].time, "W1 2026-03-11 23:59:59");
  EXPECT_EQ((*two)[1].card.PointCount, 0);
  EXPECT_EQ((*two)[1].card.llcl, 12.5f);

  CardFilter unanalysed;
  unanalysed.not_analysed_only = true;
  // (well order is the server's collation: compared as a set)
  EXPECT_THAT(Keys(unanalysed), UnorderedElementsAreArray(std::vector<std::string>{
                                    "W1 2026-03-10 08:05:00", "back\\slash 2026-03-12 00:00:00"}));
  Result<std::vector<StoredFigure>> all = read_->ReadCards(CardFilter{});
  ASSERT_TRUE(all.ok());
  // Ties the C++ rule IsAnalysed to the same llcl > 0 condition that the not_analysed_only filter
  // has to select by.
  for (const StoredFigure& c : *all) EXPECT_EQ(IsAnalysed(c.card), c.card.llcl > 0) << c.well;
}

// Just one of the eight cards gets a PumpCard row. The read must return all eight, with pump_card
// empty on the other seven, so the join has to keep cards that have no match.
TEST_P(DatabaseReads, PumpCardRowsComeWithTheirCardsOnly) {
  PumpCardRow row;
  row.well_name = "O'Brien";
  row.test_time = "2026-03-09 09:00:00";
  db_->Exec(
      "INSERT INTO PumpCard (ID, RQ, GrossStroke, NetStroke, Fillage, FluidLoad, Displacement, "
      "Condition, Confidence, PointCount, p) VALUES ('O''Brien', '2026-03-09 09:00:00', 2.5, 1.75, "
      "0.7, 31.5, 12.25, 'fluid_pound', 0.8, 1, '00010002')");
  CardFilter filter;
  filter.pump_cards = true;
  Result<std::vector<StoredFigure>> cards = read_->ReadCards(filter);
  ASSERT_TRUE(cards.ok()) << cards.status().message();
  size_t with = 0;
  for (const StoredFigure& c : *cards) {
    if (!c.pump_card) continue;
    ++with;
    EXPECT_EQ(c.well, "O'Brien");
    EXPECT_EQ(c.pump_card->well_name, "O'Brien");
    EXPECT_EQ(c.pump_card->test_time, "2026-03-09 09:00:00");
    EXPECT_EQ(c.pump_card->gross_stroke_m, 2.5);
    EXPECT_EQ(c.pump_card->net_stroke_m, 1.75);
    // The doubles are compared exactly, so a value that passed through a float on the way would
    // fail: 0.7 as a float is about 0.69999999.
    EXPECT_EQ(c.pump_card->fillage, 0.7);
    EXPECT_EQ(c.pump_card->fluid_load_kn, 31.5);
    EXPECT_EQ(c.pump_card->displacement_m3_per_day, 12.25);
    EXPECT_EQ(c.pump_card->condition, "fluid_pound");
    EXPECT_EQ(c.pump_card->confidence, 0.8);
    EXPECT_EQ(c.pump_card->point_count, 1);
    EXPECT_EQ(c.pump_card->points_hex, "00010002");
  }
  EXPECT_EQ(with, 1u);
  EXPECT_EQ(cards->size(), std::size(kCards));  // the join adds no card and loses none
}

// The count covers a well's cards later than the given time. For W1 and 2026-03-09 12:00:00, the
// card of 08:05 that day is left out and those of the 10th and 11th count, giving 2. A limit of 0
// returns every well.
TEST_P(DatabaseReads, NewestCardOfEveryWellWithItsLaterCount) {
  Result<std::vector<WellNewestCard>> wells =
      read_->ReadNewestCards("2026-03-09 12:00:00", 0, false);
  ASSERT_TRUE(wells.ok()) << wells.status().message();
  // Keyed by well because the order of the names depends on the server's collation.
  std::map<std::string, std::pair<std::string, long long>> got;
  for (const WellNewestCard& w : *wells) got[w.card.well] = {w.card.time, w.cards_after};
  const std::map<std::string, std::pair<std::string, long long>> want = {
      {"O'Brien", {"2026-03-09 09:00:00", 0}},      {"W%_?", {"2026-03-09 11:00:00", 0}},
      {"W1", {"2026-03-11 23:59:59", 2}},           {"back\\slash", {"2026-03-12 00:00:00", 1}},
      {"x' OR '1'='1", {"2026-03-09 10:00:00", 0}}, {"井一", {"2026-03-11 00:00:00", 1}},
  };
  EXPECT_EQ(got, want);
  Result<std::vector<WellNewestCard>> first = read_->ReadNewestCards("", 2, true);
  ASSERT_TRUE(first.ok()) << first.status().message();
  ASSERT_EQ(first->size(), 2u);
  // The limited read must start with the same well as the full one. The count of 1 below also
  // relies on that well not being W1, which alone has more than one card.
  EXPECT_EQ((*first)[0].card.well, (*wells)[0].card.well);
  EXPECT_EQ((*first)[0].cards_after, 1);  // every card is later than ""
}

// The packet is saved for 08:05:00, while O'Brien's only card is at 09:00:00, so a packet is found
// by its own well and time and needs no row in Figure.
TEST_P(DatabaseReads, PacketOfACard) {
  GTDATA packet{};
  auto* bytes = reinterpret_cast<uint8_t*>(&packet);
  // Fills every byte with a pattern that does not repeat within 256 bytes, so a lost, shifted or
  // zeroed byte shows in the memcmp. The time fields are set afterwards, since they decide the
  // moment the packet is stored under; Year 26 is read back as 2026.
  for (size_t i = 0; i < sizeof packet; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 1);
  packet.Year = 26, packet.Month = 3, packet.Day = 9, packet.Hour = 8, packet.Minute = 5;
  packet.Second = 0;
  ASSERT_EQ(table_.SavePacket(&packet, G("O'Brien")), 1);
  Result<std::optional<GTDATA>> got = read_->ReadPacket("O'Brien", "2026-03-09 08:05:00");
  ASSERT_TRUE(got.ok()) << got.status().message();
  ASSERT_TRUE(got->has_value());
  EXPECT_EQ(std::memcmp(&**got, &packet, sizeof packet), 0);
  Result<std::optional<GTDATA>> none = read_->ReadPacket("O'Brien", "2026-03-09 08:05:01");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  EXPECT_FALSE(read_->ReadPacket("O'Brien", "2026-03-09").ok());  // a day names no card
  // The time matches a stored packet but the name does not, so the read succeeds and finds
  // nothing.
  EXPECT_FALSE(read_->ReadPacket("O' OR '1'='1", "2026-03-09 08:05:00")->has_value());

  // Many at once, each as ReadPacket reads it: a card whose packet is kept
  // under both forms of its time too.
  GTDATA other = packet;
  other.Second = 7;
  ASSERT_EQ(table_.SavePacket(&other, G("O'Brien")), 1);
  // Copies the packet's row under the padded form of the same moment, with 00 in place of its
  // data. The moment 08:05:07 then has two rows, and the batch read must settle on the same one as
  // the single read.
  db_->Exec("INSERT INTO dly (ID, timedata, str) SELECT ID, '2026-03-09 08:05:07', '00' FROM dly "
            "WHERE timedata = '2026-3-9 8:5:7'");
  // In order: a stored packet, a second with none, a day that is refused, an unknown well, the
  // moment with two rows, an empty name, and the first key again. A repeated key must get its own
  // result in its own place.
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"O'Brien", "2026-03-09 08:05:00"}, {"O'Brien", "2026-03-09 08:05:01"},
      {"O'Brien", "2026-03-09"},          {"O' OR '1'='1", "2026-03-09 08:05:00"},
      {"O'Brien", "2026-03-09 08:05:07"}, {"", "2026-03-09 08:05:00"},
      {"O'Brien", "2026-03-09 08:05:00"}};
  // The outer Result covers the whole batch and each inner one covers a single key, so a refused
  // key must not fail the others.
  Result<std::vector<Result<std::optional<GTDATA>>>> many = read_->ReadPackets(keys);
  ASSERT_TRUE(many.ok()) << many.status().message();
  ASSERT_EQ(many->size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i].first + " " + keys[i].second);
    const Result<std::optional<GTDATA>> one = read_->ReadPacket(keys[i].first, keys[i].second);
    const Result<std::optional<GTDATA>>& got_too = (*many)[i];
    ASSERT_EQ(got_too.ok(), one.ok());
    if (!one.ok()) {
      EXPECT_EQ(got_too.status().message(), one.status().message());
      continue;
    }
    ASSERT_EQ(got_too->has_value(), one->has_value());
    if (one->has_value()) {
      EXPECT_EQ(std::memcmp(&**got_too, &**one, sizeof(GTDATA)), 0);
    }
  }
  // Without these two checks the loop would also pass if both reads found nothing for every key.
  EXPECT_TRUE((*many)[0]->has_value());
  EXPECT_TRUE((*many)[4]->has_value());
}

// Pages by (well, time) after the last card read give every card once, in
// the order of one read, whatever the names.
TEST_P(DatabaseReads, PagesAfterACardGoForward) {
  // The eight cards come as pages of 3, 3 and 2, and the short page ends the loop. With
  // not_analysed_only there are two cards, so the first page is already the last.
  for (const bool not_analysed : {false, true}) {
    SCOPED_TRACE(not_analysed ? "not analysed only" : "every card");
    CardFilter all;
    all.not_analysed_only = not_analysed;
    const std::vector<std::string> whole = Keys(all);
    std::vector<std::string> paged;
    CardFilter page = all;
    page.limit = 3;
    // The bound of ten pages keeps the test from running forever if the position after a page did
    // not move on.
    for (int pages = 0; pages < 10; ++pages) {
      Result<std::vector<StoredFigure>> cards = read_->ReadCards(page);
      ASSERT_TRUE(cards.ok()) << cards.status().message();
      for (const StoredFigure& c : *cards) paged.push_back(c.well + " " + c.time);
      if (cards->size() < page.limit) break;
      // The page is full here, so back() has a card. That card itself must not come again on the
      // next page.
      page.after = std::pair{cards->back().well, cards->back().time};
    }
    EXPECT_THAT(paged, ElementsAreArray(whole));
  }
  // Starting after W1's first card leaves its two later ones; the limit of 0 means no limit.
  EXPECT_EQ(Keys(CardFilter{"W1", {}, {}, false, true, false, false, 0,
                            std::pair<std::string, std::string>{"W1", "2026-03-09 08:05:00"}}),
            (std::vector<std::string>{"W1 2026-03-10 08:05:00", "W1 2026-03-11 23:59:59"}));
  // Paging after a card works in forward order only, so combining it with newest_first must be
  // refused as a bad argument, not answered with wrong pages.
  CardFilter newest;
  newest.newest_first = true;
  newest.after = std::pair<std::string, std::string>{"W1", "2026-03-09 08:05:00"};
  Result<std::vector<StoredFigure>> refused = read_->ReadCards(newest);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().code(), ErrorCode::kInvalidArgument);
}

TEST_P(DatabaseReads, ADamagedRowFailsTheReadAndNamesIt) {
  // Three hexadecimal digits make one and a half bytes, so the text cannot be decoded. The whole
  // read must fail instead of dropping the row silently, while a filter that does not select the
  // row still succeeds.
  db_->Exec("UPDATE Figure SET p = 'ABC' WHERE ID = 'O''Brien'");
  Result<std::vector<StoredFigure>> cards = read_->ReadCards(CardFilter{});
  ASSERT_FALSE(cards.ok());
  EXPECT_EQ(cards.status().code(), ErrorCode::kDatabase);
  EXPECT_THAT(cards.status().message(),
              HasSubstr(" of table Figure: its points text p is not whole hexadecimal bytes"));
  EXPECT_THAT(cards.status().message(), ::testing::StartsWith("row "));
  // The other wells read on.
  EXPECT_EQ(Keys(CardFilter{"W1", {}, {}}).size(), 3u);
}

// Dp, Dn and Gzj1 of one-decimal millimetre values, the way a wells file
// gives them: the analysis reads them as float / 1000 (ReadJingCS, what
// GTCL_DLL analyses with); ReadWellParameters must give the same bits,
// which scaling the double text by 1e-3 does not for many of them.
TEST_P(DatabaseReads, WellParametersHaveTheBitsTheAnalysisReads) {
  constexpr int kWells = 400;
  std::string insert;
  for (int k = 0; k < kWells; ++k) {
    // Builds the decimal as text, so the table gets exactly one decimal place: k = 3 gives 221.3,
    // and the values run from 200.0 to 2993.9. The same text goes into Dp, Dn and Gzj1.
    const std::string mm = std::to_string(200 + k * 7) + "." + std::to_string(k % 10);
    insert += std::string(insert.empty() ? "" : ", ") + "('w" + std::to_string(k) +
              "', '2026-1-1', '2', " + mm + ", " + mm +
              ", 1000, 0.5, 35, 1000, 0.8, 850, 1.1, 30, "
              "0.4, 20, 50, 0.02, 900, 1300, 0.9, 500, 400, 0, " +
              mm + ", 22, 0, 6, 3)";
  }
  db_->Exec(
      "INSERT INTO JingCS (JingM, RQ, gjs, Dp, Dn, Lp, Pwh, Tjkwd, Smd, Tyqmd, Yymd, Bo, Rp, Vw, "
      "Rs, U1, Ug, Hd, H, Z, Gcd1, Gcd2, Gcd3, Gzj1, Gzj2, Gzj3, n, sl) VALUES " +
      insert);
  Result<std::map<std::string, JingParam>> wells = read_->ReadWellParameters();
  ASSERT_TRUE(wells.ok()) << wells.status().message();
  ASSERT_EQ(wells->size(), static_cast<size_t>(kWells));
  int double_scaling_differs = 0;
  for (int k = 0; k < kWells; ++k) {
    const std::string name = "w" + std::to_string(k);
    SCOPED_TRACE(name);
    // The older single-well read is the reference, and ReadWellParameters must match it well by
    // well.
    const JingParam analysed = table_.ReadJingCS(CString(name));
    const JingParam& read = wells->at(name);
    EXPECT_EQ(read.gjs, analysed.gjs);
    for (auto f : {&JingParam::Dp, &JingParam::Dn, &JingParam::Gzj1, &JingParam::Gzj2,
                   &JingParam::Pwh, &JingParam::U1, &JingParam::Ug, &JingParam::Lp}) {
      EXPECT_EQ(std::bit_cast<uint32_t>(read.*f), std::bit_cast<uint32_t>(analysed.*f));
    }
    // Counts the wells where scaling in double would give a different Dp. If there were none, the
    // bit comparisons above could not tell the right scaling from the wrong one, so the test
    // requires at least one.
    const double mm =
        std::strtod((std::to_string(200 + k * 7) + "." + std::to_string(k % 10)).c_str(), nullptr);
    if (static_cast<float>(mm * 1e-3) != analysed.Dp) ++double_scaling_differs;
  }
  EXPECT_GT(double_scaling_differs, 0) << "the values do not tell the two scalings apart";
  EXPECT_TRUE(boxes_.texts().empty());
}

// The row sets only four columns. It must be missing from the map without failing the read of the
// other wells.
TEST_P(DatabaseReads, ARowTheAnalysisCannotReadIsLeftOut) {
  db_->Exec("INSERT INTO JingCS (JingM, RQ, gjs, Dp) VALUES ('half', '2026-1-1', '1', 56)");
  Result<std::map<std::string, JingParam>> wells = read_->ReadWellParameters();
  ASSERT_TRUE(wells.ok()) << wells.status().message();
  EXPECT_EQ(wells->count("half"), 0u);
}

}  // namespace
}  // namespace tervolin::testing

namespace tervolin::testing {
namespace {

// Compares position by position, so the same names in another order do not match. The size check
// comes first because the loop indexes both lists by the length of the first.
bool SameColumns(const std::vector<std::string>& table, const std::vector<std::string_view>& codec) {
  if (table.size() != codec.size()) return false;
  for (size_t c = 0; c < table.size(); ++c) {
    if (!EqualsIgnoringAsciiCase(table[c], codec[c])) return false;
  }
  return true;
}

// Each row codec names its table's columns, in the table's order, as the
// schema file makes the table (PostgreSQL folds the names to lower case).
TEST_P(DatabaseReads, RowCodecsNameTheirTablesColumns) {
  // Takes the names from the result's description, so LIMIT 1 is enough and a table without rows
  // must still report its columns. A failed query gives an empty list, which then fails
  // SameColumns as well.
  const auto columns = [&](const char* table) {
    Result<QueryResult> rows = read_->Query(std::string("SELECT * FROM ") + table + " LIMIT 1");
    EXPECT_TRUE(rows.ok()) << table << ": " << rows.status().message();
    return rows.ok() ? rows->columns : std::vector<std::string>();
  };
  // Held by reference so that begin() and end() below belong to the same container.
  const auto& pump = PumpCardColumns();
  const auto& loading = CardLoadingColumns();
  const auto& figure = FigureColumns();
  EXPECT_TRUE(SameColumns(columns("PumpCard"), {pump.begin(), pump.end()}));
  EXPECT_TRUE(SameColumns(columns("CardLoading"), {loading.begin(), loading.end()}));
  EXPECT_TRUE(SameColumns(columns("Figure"), {figure.begin(), figure.end()}));
}

// A row stored with a codec's insert reads back the same through every
// read built on the codec.
TEST_P(DatabaseReads, RowCodecsReadBackWhatTheirInsertsStore) {
  // Uses a card that SetUp has written, because a PumpCard row is returned only along with its
  // Figure card. The values probe the number handling: a negative load, and 1.25e-05, which would
  // lose digits if written with six decimals. Two points take 16 hexadecimal digits, eight each.
  PumpCardRow pump;
  pump.well_name = "井一";
  pump.test_time = "2026-03-11 00:00:00";
  pump.gross_stroke_m = 2.5;
  pump.net_stroke_m = 1.75;
  pump.fillage = 0.703125;
  pump.fluid_load_kn = -31.5;
  pump.displacement_m3_per_day = 1.25e-05;
  pump.condition = "gas_interference";
  pump.confidence = 0.875;
  pump.point_count = 2;
  pump.points_hex = "0001000200030004";
  ASSERT_TRUE(read_->Execute(PumpCardInsertSql(), PumpCardValues(pump)).ok());
  CardFilter one{pump.well_name, pump.test_time, pump.test_time};
  one.pump_cards = true;
  // With points false, the count must be 0 and the text empty whatever was stored, as
  // ReadCardSummaries gives them; all other fields must still match exactly.
  const auto same = [](const PumpCardRow& a, const PumpCardRow& b, bool points) {
    return a.well_name == b.well_name && a.test_time == b.test_time &&
           a.gross_stroke_m == b.gross_stroke_m && a.net_stroke_m == b.net_stroke_m &&
           a.fillage == b.fillage && a.fluid_load_kn == b.fluid_load_kn &&
           a.displacement_m3_per_day == b.displacement_m3_per_day && a.condition == b.condition &&
           a.confidence == b.confidence &&
           a.point_count == (points ? b.point_count : 0) &&
           a.points_hex == (points ? b.points_hex : "");
  };
  Result<std::vector<StoredFigure>> whole = read_->ReadCards(one);
  ASSERT_TRUE(whole.ok()) << whole.status().message();
  ASSERT_EQ(whole->size(), 1u);
  ASSERT_TRUE(whole->front().pump_card);
  EXPECT_TRUE(same(*whole->front().pump_card, pump, true));
  Result<std::vector<StoredFigure>> summary = read_->ReadCardSummaries(one);
  ASSERT_TRUE(summary.ok()) << summary.status().message();
  ASSERT_EQ(summary->size(), 1u);
  ASSERT_TRUE(summary->front().pump_card);
  EXPECT_TRUE(same(*summary->front().pump_card, pump, false));

  // Leaves bottom_min_load_kn and counterbalance_change unset, so the insert has to store them as
  // absent and the read has to keep them so.
  CardLoadingRow loading;
  loading.well_name = pump.well_name;
  loading.test_time = pump.test_time;
  loading.goodman_loading = 0.8125;
  loading.goodman_taper = 2;
  loading.fluid_level_m = 412.5;
  loading.gearbox_loading = 1.0625;
  loading.assumed = "grades, casing pressure";
  ASSERT_TRUE(read_->Execute(CardLoadingInsertSql(), CardLoadingValues(loading)).ok());
  // The time passed lies long after the stored row, which must come back all the same, so it is
  // not a lower bound on the rows returned.
  Result<std::vector<CardLoadingRow>> newest = read_->ReadNewestCardLoadings("2099-01-01 00:00:00");
  ASSERT_TRUE(newest.ok()) << newest.status().message();
  ASSERT_EQ(newest->size(), 1u);
  const CardLoadingRow& got = newest->front();
  EXPECT_EQ(got.well_name, loading.well_name);
  EXPECT_EQ(got.test_time, loading.test_time);
  EXPECT_EQ(got.goodman_loading, loading.goodman_loading);
  EXPECT_EQ(got.goodman_taper, loading.goodman_taper);
  EXPECT_EQ(got.fluid_level_m, loading.fluid_level_m);
  EXPECT_EQ(got.gearbox_loading, loading.gearbox_loading);
  EXPECT_EQ(got.bottom_min_load_kn, std::nullopt);  // absent stays absent, not 0
  EXPECT_EQ(got.counterbalance_change, std::nullopt);
  EXPECT_EQ(got.assumed, loading.assumed);
}

}  // namespace
}  // namespace tervolin::testing
