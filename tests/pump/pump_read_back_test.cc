// A card stored by GTCL_DLL in a real SQLite file and read back from table
// Figure gives the same pump card (within 1 % normalised RMS) and the same
// condition as the card as it was stored: the tables hold positions to a
// millimetre, and the timing of the read-back card must not hang on that
// rounding near the turning points.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pump_fixtures.h"
#include "tervolin/card_import.h"
#include "tervolin/card_words.h"
#include "tervolin/exports.h"
#include "tervolin/pump_card.h"
#include "tervolin/stored_cards.h"
#include "testing/card_fixtures.h"
#include "testing/owned.h"
#include "testing/realcards.h"
#include "testing/test_support.h"

namespace tervolin::testing {
namespace {

constexpr double kSameCard = 0.01;  // normalised RMS

// The decoded card of a simulated well: the load sampled at the tick times
// of the gaps pattern (repeated), as a terminal would send it.
Figure DecodedSimulation(PumpCondition condition, const std::vector<int>& gaps, int points) {
  SimulationInput well = OneSectionWell();
  int ticks = 0;
  for (int k = 0; k < points; ++k) ticks += gaps[static_cast<size_t>(k) % gaps.size()];
  well.points = ticks;
  well.pump = TypicalPumpModel(condition, RodLength(well)).value();
  well.load_noise_n = 300;
  const SimulatedCard sim = SimulateSurfaceCard(well).value();
  std::vector<WordPoint> word_points;
  int at = 0;
  for (int k = 0; k < points; ++k) {
    const int gap = gaps[static_cast<size_t>(k) % gaps.size()];
    // The first word's gap closes the cycle: it is the last point's.
    const int first_gap = gaps[static_cast<size_t>(points - 1) % gaps.size()];
    word_points.push_back({static_cast<float>(sim.load_n[static_cast<size_t>(at)] / 10),
                           k == 0 ? first_gap : gaps[static_cast<size_t>(k - 1) % gaps.size()]});
    at += gap;
  }
  std::vector<uint16_t> words = EncodeWords(word_points).value();
  Figure* decoded = ZipdataCode(words.data(), static_cast<int>(words.size()));
  Figure card = *decoded;
  FreeFigure(decoded);
  return card;
}

JingParam WellOfSimulation() {
  JingParam w = ExampleWell(6.0f, 3.0f);
  w.Gcd1 = 1000, w.Gzj1 = 0.022f, w.Lp = 1000, w.H = 1000, w.Dp = 0.056f;
  return w;
}

class PumpReadBack : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes("GT.cfg", ToGbk("1\nW1;1;T;5;使能\n"));
    ReadGTP();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("test.db", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, SchemaText("sqlite.sql").c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    WriteFileBytes("Setting.ini",
                   "[DbConnection]\r\npDb=Provider=SQLite;Data Source=test.db\r\n"
                   "pDba=Provider=SQLite;Data Source=test.db\r\n");
  }

  // Stores the card (as GTCL_DLL completes it) and reads it back; both are
  // then timed by PumpCardInputFromFigure's default.
  // Returns whether the condition came back the same; strict expects it.
  bool ExpectSameAfterReadBack(const Figure& card, const JingParam& well, const std::string& what,
                               bool strict = true) {
    GTDLY packet{};
    packet.Addr = 0x0105;
    packet.Year = 26;
    packet.Month = 1;
    packet.Day = static_cast<uint8_t>(1 + stored_ / 24);
    packet.Hour = static_cast<uint8_t>(stored_ % 24);
    ++stored_;
    packet.Stroke100 = static_cast<uint16_t>(std::lround(card.chongcheng * 100));
    packet.Rate100 = static_cast<uint16_t>(std::lround(well.n * 100));
    Figure entry = card;
    const OwnedFigureList done(GTCL_DLL(&packet, &entry).Card);
    if (done == nullptr) {
      ADD_FAILURE() << what;
      return false;
    }
    char time[32];
    std::snprintf(time, sizeof time, "2026-01-%02u %02u:00:00", unsigned{packet.Day},
                  unsigned{packet.Hour});
    CardFilter filter;
    filter.well = "W1";
    filter.from = filter.to = time;
    const Result<std::vector<StoredFigure>> back =
        ReadStoredCards("Provider=SQLite;Data Source=test.db", filter);
    if (!back.ok() || back->size() != 1) {
      ADD_FAILURE() << what << ": " << back.status().message();
      return false;
    }

    const PumpCardInput in_before = PumpCardInputFromFigure(*done, well).value();
    const PumpCardInput in_after = PumpCardInputFromFigure((*back)[0].card, well).value();
    const Result<PumpCardResult> before = ComputePumpCard(in_before);
    const Result<PumpCardResult> after = ComputePumpCard(in_after);
    if (!before.ok() || !after.ok()) {
      ADD_FAILURE() << what;
      return false;
    }
    const bool same = after->condition == before->condition;
    if (strict) {
      EXPECT_EQ(PumpConditionName(after->condition), PumpConditionName(before->condition)) << what;
    } else if (!same) {
      std::printf("%s: %s after read-back, %s before\n", what.c_str(),
                  std::string(PumpConditionName(after->condition)).c_str(),
                  std::string(PumpConditionName(before->condition)).c_str());
    }
    EXPECT_LE(NormalisedRms(before->points, after->points), kSameCard) << what;
    EXPECT_NEAR(after->gross_stroke_m, before->gross_stroke_m, 0.01 * before->gross_stroke_m)
        << what;
    return same;
  }

  ScopedTempCwd cwd_;
  MessageCapture boxes_;
  int stored_ = 0;
};

TEST_F(PumpReadBack, DecodedCardsOfEveryTickPattern) {
  const struct {
    const char* name;
    std::vector<int> gaps;
    int points;
  } patterns[] = {
      {"1 tick, 200 points", {1}, 200},
      {"1 tick, 144 points", {1}, 144},
      {"1-2-1-3 ticks, 150 points", {1, 2, 1, 3}, 150},
      {"4 ticks, 100 points", {4}, 100},
  };
  for (const auto& p : patterns) {
    for (PumpCondition c : {PumpCondition::kFull, PumpCondition::kFluidPound,
                            PumpCondition::kGasInterference, PumpCondition::kHittingDown}) {
      Figure card = DecodedSimulation(c, p.gaps, p.points);
      card.chongcheng = 3.0f;
      ExpectSameAfterReadBack(card, WellOfSimulation(),
                              std::string(p.name) + ", " + std::string(PumpConditionName(c)));
    }
  }
}

TEST_F(PumpReadBack, DecodedFieldCards) {
  const std::vector<RealCard> cards = LoadRealCards();
  if (cards.empty()) GTEST_SKIP() << "no real-card folder";
  // The pump cards agree on every card; a condition may flip where the
  // diagnosis's rules sit on a threshold that a millimetre crosses (these
  // cards run against a stand-in well), so at most one in fifty may.
  int tried = 0, same = 0;
  for (const RealCard& c : cards) {
    if (c.stroke_m < 0.2 || c.F.size() > 1024) continue;
    ++tried;
    same += ExpectSameAfterReadBack(DecodedCard(c), WellFor(c), c.folder + "/" + c.name, false);
  }
  EXPECT_GE(same * 50, tried * 49) << same << " of " << tried << " kept their condition";
}

// Imported cards: what the import stores is what comes back, for a
// simulated export and for the field exports (skipped when absent).
TEST_F(PumpReadBack, ImportedCards) {
  SimulationInput sim_well = OneSectionWell();
  sim_well.load_noise_n = 300;
  std::string export_text = "well|time|spm|positions_in|loads_lbf\n";
  for (PumpCondition c : {PumpCondition::kFull, PumpCondition::kFluidPound,
                          PumpCondition::kGasInterference, PumpCondition::kHittingDown}) {
    sim_well.pump = TypicalPumpModel(c, RodLength(sim_well)).value();
    const SimulatedCard sim = SimulateSurfaceCard(sim_well).value();
    std::string p, l;
    char v[32];
    for (size_t k = 0; k < sim.position_m.size(); ++k) {
      std::snprintf(v, sizeof v, "%s%.2f", k ? "," : "", sim.position_m[k] / 0.0254);
      p += v;
      std::snprintf(v, sizeof v, "%s%.0f", k ? "," : "", sim.load_n[k] / 4.4482216152605);
      l += v;
    }
    export_text += "W1|2026-01-01 00:00|6|" + p + "|" + l + "\n";
  }
  const Result<CardImport> simulated = ReadCardExport(export_text, {});
  ASSERT_TRUE(simulated.ok()) << simulated.status().message();
  ASSERT_EQ(simulated->cards.size(), 4u);
  for (const ImportedCard& card : simulated->cards) {
    ExpectSameAfterReadBack(FigureOfImportedCard(card).value(), WellOfSimulation(),
                            "simulated export " + card.where);
  }

  const std::optional<std::filesystem::path> dir = RealCardsDir();
  if (!dir) GTEST_SKIP() << "no real-card folder";
  const struct {
    const char* file;
    std::optional<PositionUnit> position;
    std::optional<LoadUnit> load;
  } exports[] = {
      {"la0024/ExportedDynaCards_2020-9-28.csv", PositionUnit::kInch, LoadUnit::kPoundForce},
      {"la0024/ExportedDynaCards_2020-10-2.csv", PositionUnit::kInch, LoadUnit::kPoundForce},
      {"wells107/cards_long.csv", std::nullopt, std::nullopt},  // units in the header
  };
  int tried = 0, same = 0;
  for (const auto& e : exports) {
    CardImportOptions o;
    o.position_unit = e.position;
    o.load_unit = e.load;
    const Result<CardImport> r = ReadCardExport(ReadFileBytes(*dir / e.file), o);
    ASSERT_TRUE(r.ok()) << e.file << ": " << r.status().message();
    EXPECT_GT(r->cards.size(), 30u) << e.file;
    for (const ImportedCard& card : r->cards) {
      JingParam well = ExampleWell(card.strokes_per_minute > 0
                                       ? static_cast<float>(card.strokes_per_minute)
                                       : 6.0f,
                                   static_cast<float>(card.stroke_m));
      ++tried;
      same += ExpectSameAfterReadBack(FigureOfImportedCard(card).value(), well,
                                      std::string(e.file) + " " + card.where, false);
    }
  }
  EXPECT_GE(same * 50, tried * 49) << same << " of " << tried << " kept their condition";
}

// The decoder's tick times come back from positions rounded to the
// table's millimetre, on both sides of the turning points.
TEST(CardTiming, DecoderTicksFromRoundedPositions) {
  const std::vector<int> gaps = {1, 1, 2, 1, 3, 1};
  Figure card = DecodedSimulation(PumpCondition::kFull, gaps, 120);
  card.chongcheng = 2.5f;
  const JingParam well = ExampleWell(6.0f, 2.5f);
  std::vector<double> ticks;
  double t = 0;
  for (int k = 0; k < 120; ++k) {
    ticks.push_back(t);
    t += gaps[static_cast<size_t>(k) % gaps.size()];
  }
  Figure rounded = card;
  for (int k = 0; k < card.PointCount; ++k) {
    rounded.Points[k].W = static_cast<float>(std::trunc(card.Points[k].W * 2500.0) / 2500.0);
  }
  for (CardTiming timing : {CardTiming::kAuto, CardTiming::kHarmonic}) {
    const PumpCardInput in = PumpCardInputFromFigure(rounded, well, timing).value();
    for (size_t k = 0; k < ticks.size(); ++k) {
      ASSERT_NEAR(in.time_s[k], 10.0 * ticks[k] / t, 1e-9) << "point " << k;
    }
  }
  // Measured positions (not the decoder's rule): equal steps with kAuto.
  Figure measured = card;
  for (int k = 0; k < card.PointCount; ++k) {
    const double phase = static_cast<double>(k) / card.PointCount;
    measured.Points[k].W = static_cast<float>(
        std::pow(std::sin(3.14159265358979 * phase), 2) * (1 + 0.05 * std::sin(6.28 * phase)) /
        1.05);
  }
  const PumpCardInput in = PumpCardInputFromFigure(measured, well).value();
  for (int k = 0; k < card.PointCount; ++k) {
    ASSERT_NEAR(in.time_s[static_cast<size_t>(k)], 10.0 * k / card.PointCount, 1e-9);
  }
}

}  // namespace
}  // namespace tervolin::testing
