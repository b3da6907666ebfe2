// The PumpCard table's row form of a result: the hex text of the points,
// the figures and the condition name, and back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pump_fixtures.h"
#include "tervolin/pump_card.h"

namespace tervolin::testing {
namespace {

// PumpCardToRow and PumpCardFromRow are tried on a small result with known digits, on values too
// large for the stored words, on a computed card there and back, and on spoiled rows. The hex text
// has four digits a word, first the loads of all points in signed steps of 10 N, then their
// positions in unsigned millimetres, so these two points take 16 digits. The other figures travel
// as plain columns and do not lose resolution that way.
PumpCardResult TwoPoints() {
  PumpCardResult r;
  r.points = {{0, 1234.5}, {1.5, -2500}};
  r.gross_stroke_m = 1.5;
  r.net_stroke_m = 1.2;
  r.fillage = 0.8;
  r.fluid_load_n = 21500;
  r.displacement_m3_per_day = 12.25;
  r.condition = PumpCondition::kGasInterference;
  r.confidence = 0.75;
  return r;
}

TEST(PumpCardRow, ColumnsOfAResult) {
  const PumpCardRow row = PumpCardToRow(TwoPoints(), "W-1", "2026-12-18 09:05:00");
  EXPECT_EQ(row.well_name, "W-1");
  EXPECT_EQ(row.test_time, "2026-12-18 09:05:00");
  EXPECT_EQ(row.condition, "gas_interference");
  EXPECT_DOUBLE_EQ(row.fluid_load_kn, 21.5);
  EXPECT_DOUBLE_EQ(row.fillage, 0.8);
  EXPECT_EQ(row.point_count, 2);
  // Loads 123 and -250 hundredths of a kN, then positions 0 and 1500 mm.
  EXPECT_EQ(row.points_hex, "007BFF06000005DC");
}

TEST(PumpCardRow, ValuesOutsideTheWordsAreClamped) {
  PumpCardResult r;
  // The loads are 40000 and -40000 steps of 10 N and stop at 32767 and -32768. The positions are
  // -0.4 mm, which becomes 0, and 70000 mm, which stops at 65535.
  r.points = {{-0.0004, 400000}, {70, -400000}};
  EXPECT_EQ(PumpCardToRow(r, "", "").points_hex, "7FFF80000000FFFF");
}

TEST(PumpCardRow, RoundTripToTheStoredResolution) {
  const PumpCardResult original =
      ComputePumpCard(SimulatedInput(ThreeSectionWell(), PumpCondition::kFluidPound)).value();
  const Result<PumpCardResult> back = PumpCardFromRow(PumpCardToRow(original, "W", "T"));
  ASSERT_TRUE(back.ok()) << back.status().message();
  EXPECT_EQ(back->condition, original.condition);
  EXPECT_DOUBLE_EQ(back->fillage, original.fillage);
  EXPECT_DOUBLE_EQ(back->net_stroke_m, original.net_stroke_m);
  EXPECT_NEAR(back->fluid_load_n, original.fluid_load_n, 1e-9);
  // The loop below indexes both vectors, so a different length has to end the test here.
  ASSERT_EQ(back->points.size(), original.points.size());
  for (size_t k = 0; k < original.points.size(); ++k) {
    // Half a step is the most that rounding to the nearest can lose; cutting off the fraction
    // could lose nearly a whole one.
    EXPECT_NEAR(back->points[k].load_n, original.points[k].load_n, 5.0) << k;  // 10 N steps
    EXPECT_NEAR(back->points[k].position_m, original.points[k].position_m, 5e-4)
        << k;  // 1 mm steps
  }
}

TEST(PumpCardRow, BadRowsAreErrors) {
  const PumpCardRow good = PumpCardToRow(TwoPoints(), "W", "T");
  ASSERT_TRUE(PumpCardFromRow(good).ok());
  // The indices in the cases refer to the digits of TwoPoints: digit 14 is the D of 05DC, so that
  // case changes nothing but its letter case, and a count of 3 stands against digits for two
  // points.
  const struct {
    const char* name;
    void (*spoil)(PumpCardRow&);
  } cases[] = {
      {"odd length", [](PumpCardRow& r) { r.points_hex.pop_back(); }},
      {"count disagrees", [](PumpCardRow& r) { r.point_count = 3; }},
      {"negative count", [](PumpCardRow& r) { r.point_count = -1; }},
      {"lower-case digit", [](PumpCardRow& r) { r.points_hex[14] = 'd'; }},
      {"not a digit", [](PumpCardRow& r) { r.points_hex[2] = 'G'; }},
      {"unknown condition", [](PumpCardRow& r) { r.condition = "broken"; }},
      {"NaN fillage", [](PumpCardRow& r) { r.fillage = std::numeric_limits<double>::quiet_NaN(); }},
      {"infinite load",
       [](PumpCardRow& r) { r.fluid_load_kn = std::numeric_limits<double>::infinity(); }},
  };
  for (const auto& c : cases) {
    PumpCardRow row = good;
    c.spoil(row);
    EXPECT_EQ(PumpCardFromRow(row).status().code(), ErrorCode::kInvalidArgument) << c.name;
  }
}

}  // namespace
}  // namespace tervolin::testing
