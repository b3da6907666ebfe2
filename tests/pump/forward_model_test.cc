// The forward model: every named condition makes a surface card whose
// pump card, computed back, shows that condition and the fill it was
// given; noise from a seed; errors for unusable input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "pump_fixtures.h"
#include "tervolin/pump_card.h"

namespace tervolin::testing {
namespace {

// Each test takes a well from the fixtures, changes some of its fields and runs
// SimulateSurfaceCard on it. Where the analysis is checked too, PumpCardInputFromSimulation joins
// that same well with its card to make the input of ComputePumpCard, so a change to the well after
// the simulation would make the two disagree. The simulated card also carries the plunger curve it
// was made from, which lets the computed pump card be compared with the motion itself. This
// tolerance is an absolute difference of fillage, on a scale of 0 to 1.
constexpr double kFillTolerance = 0.03;

// Nine typical models and four with other fills make 13 rows, each run on both wells, so 26 cards
// go through the model and the analysis.
TEST(ForwardModel, RoundTripNamesEveryConditionAndItsFill) {
  struct Row {
    PumpCondition condition;
    PumpModel model;
    double fillage;  // the card should show
  };
  std::vector<Row> rows;
  // This needs the enumerators to run without gaps from 0 to kRodPart. kUnknown comes after it and
  // has no typical model, so the loop must stop before it.
  for (int c = 0; c <= static_cast<int>(PumpCondition::kRodPart); ++c) {
    const PumpCondition condition = static_cast<PumpCondition>(c);
    const PumpModel m = TypicalPumpModel(condition).value();
    const bool nothing =
        condition == PumpCondition::kGasLock || condition == PumpCondition::kRodPart;
    // Only whether this figure is zero matters below. A row that is not zero is compared with
    // TrueFillage of its own card, because with gas the valve opens below the model's fill.
    rows.push_back({condition, m, nothing ? 0.0 : m.fill});
  }
  // Fills other than the typical ones.
  for (double fill : {0.3, 0.75}) {
    // The same fill is given twice, so only the second member tells the two rows apart: false must
    // be named a pound and true gas interference.
    rows.push_back({PumpCondition::kFluidPound, PumpModel{fill, false}, fill});
    rows.push_back({PumpCondition::kGasInterference, PumpModel{fill, true}, fill});
  }
  // The well is a copy because the rows overwrite its pump. Each row replaces the whole model, so
  // nothing of one row is left for the next.
  for (SimulationInput well : {OneSectionWell(), ThreeSectionWell()}) {
    for (const Row& row : rows) {
      const std::string name = std::string(PumpConditionName(row.condition)) + " fill " +
                               std::to_string(row.model.fill) + ", " +
                               std::to_string(well.rods.size()) + " sections";
      well.pump = row.model;
      // The typical depth of the break is not tied to this well, so it is replaced by 40 % of the
      // well's own rod length, which lies inside the string for both wells. Models without a break
      // keep their value.
      if (row.model.parted_depth_m > 0) well.pump.parted_depth_m = 0.4 * RodLength(well);
      const Result<SimulatedCard> card = SimulateSurfaceCard(well);
      ASSERT_TRUE(card.ok()) << name << ": " << card.status().message();
      const Result<PumpCardResult> r = ComputePumpCard(PumpCardInputFromSimulation(well, *card));
      ASSERT_TRUE(r.ok()) << name << ": " << r.status().message();
      EXPECT_EQ(r->condition, row.condition)
          << name << ": named " << PumpConditionName(r->condition);
      // The fillage where the simulated plunger's travelling valve opened
      // (below the model's fill, read at the half-load, for gas).
      EXPECT_NEAR(r->fillage, row.fillage == 0 ? 0.0 : TrueFillage(*card), kFillTolerance) << name;
      // The right name is not enough: a card made by the model itself must also be named with at
      // least half confidence.
      EXPECT_GE(r->confidence, 0.5) << name;
    }
  }
}

// The pump card computed back follows the plunger the model moved.
TEST(ForwardModel, PumpCardComputedBackFollowsTheSimulatedPlunger) {
  constexpr double kTolerance = 0.02;  // normalised RMS; 15 harmonics round the corners
  for (const SimulationInput& well : {OneSectionWell(), ThreeSectionWell()}) {
    const Result<SimulatedCard> card = SimulateSurfaceCard(well);
    ASSERT_TRUE(card.ok());
    const Result<PumpCardResult> r = ComputePumpCard(PumpCardInputFromSimulation(well, *card));
    ASSERT_TRUE(r.ok());
    EXPECT_LE(NormalisedRms(card->pump, r->points), kTolerance) << well.rods.size() << " sections";
    // The highest position is taken as the whole stroke, which holds as long as the simulated
    // plunger's positions are measured from its lowest point.
    double plunger_stroke = 0;
    for (const PumpCardPoint& p : card->pump)
      plunger_stroke = std::max(plunger_stroke, p.position_m);
    EXPECT_NEAR(r->gross_stroke_m, plunger_stroke, 0.01 * plunger_stroke);
  }
}

TEST(ForwardModel, NoiseComesFromTheSeed) {
  SimulationInput well = OneSectionWell();
  // Made before any noise is set, so that it can be subtracted from the noisy cards to leave the
  // noise alone.
  const SimulatedCard clean = SimulateSurfaceCard(well).value();
  well.load_noise_n = 300;
  well.position_noise_m = 0.004;
  well.seed = 42;
  const SimulatedCard a = SimulateSurfaceCard(well).value(), b = SimulateSurfaceCard(well).value();
  well.seed = 43;
  const SimulatedCard other = SimulateSurfaceCard(well).value();
  // Whole vectors are compared exactly: the same seed must repeat every sample, not just the same
  // spread.
  EXPECT_EQ(a.load_n, b.load_n);
  EXPECT_EQ(a.position_m, b.position_m);
  EXPECT_NE(a.load_n, other.load_n);
  // The deviations have the standard deviations asked for (200 samples:
  // within about 15 %).
  double load_sq = 0, position_sq = 0;
  for (size_t k = 0; k < a.load_n.size(); ++k) {
    load_sq += std::pow(a.load_n[k] - clean.load_n[k], 2);
    position_sq += std::pow(a.position_m[k] - clean.position_m[k], 2);
  }
  // For normal deviations the estimate from 200 samples scatters by about 1/sqrt(400), or 5 %, so
  // the 15 % bounds, 45 N and 0.0006 m, are some three times that.
  const double n = static_cast<double>(a.load_n.size());
  EXPECT_NEAR(std::sqrt(load_sq / n), 300, 45);
  EXPECT_NEAR(std::sqrt(position_sq / n), 0.004, 0.0006);
  // A noisy card is still read right.
  const Result<PumpCardResult> r = ComputePumpCard(PumpCardInputFromSimulation(well, other));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->condition, PumpCondition::kFull);
}

TEST(ForwardModel, GivenSurfaceMotion) {
  // The harmonic motion given as samples makes the harmonic card.
  SimulationInput well = OneSectionWell();
  // Run while surface_position_m is still empty, so this card uses the model's own motion. The
  // samples are added to the same well only afterwards.
  const SimulatedCard harmonic = SimulateSurfaceCard(well).value();
  const double pi = 3.14159265358979323846;
  // The samples cover one cycle without repeating its end: k = 0 gives 0, k = 50 the full stroke,
  // and k = 99 is the last one before the motion is back at 0.
  for (int k = 0; k < 100; ++k) {
    well.surface_position_m.push_back(well.stroke_m * (1 - std::cos(2 * pi * k / 100)) / 2);
  }
  const SimulatedCard given = SimulateSurfaceCard(well).value();
  double worst = 0;
  for (size_t k = 0; k < given.load_n.size(); ++k) {
    worst = std::max(worst, std::fabs(given.load_n[k] - harmonic.load_n[k]));
  }
  EXPECT_LE(worst, 0.01 * harmonic.expected_fluid_load_n) << "worst load difference " << worst;
}

// Every case spoils a fresh well in one way, and the error must say which input was at fault.
TEST(ForwardModel, BadInputIsAnError) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    std::function<void(SimulationInput&)> spoil;
    const char* field;
  } cases[] = {
      {"no rods", [](SimulationInput& w) { w.rods.clear(); }, "no rod section"},
      {"zero rod length", [](SimulationInput& w) { w.rods[0].length_m = 0; }, "rods[0].length_m"},
      {"rods short of the pump", [](SimulationInput& w) { w.pump_depth_m = 1500; },
       "does not reach"},
      {"NaN plunger", [nan](SimulationInput& w) { w.plunger_diameter_m = nan; },
       "plunger_diameter_m"},
      {"zero rate", [](SimulationInput& w) { w.strokes_per_minute = 0; }, "strokes_per_minute"},
      {"zero stroke", [](SimulationInput& w) { w.stroke_m = 0; }, "stroke_m"},
      {"fill above 1", [](SimulationInput& w) { w.pump.fill = 1.2; }, "pump.fill"},
      {"negative leak", [](SimulationInput& w) { w.pump.standing_valve_leak = -1; },
       "standing_valve_leak"},
      {"break below the rods", [](SimulationInput& w) { w.pump.parted_depth_m = 1000; },
       "parted_depth_m"},
      {"intake at discharge pressure", [](SimulationInput& w) { w.intake_pressure_pa = 1e8; },
       "intake_pressure_pa"},
      {"gas without intake pressure",
       [](SimulationInput& w) { w.pump.gas = true, w.intake_pressure_pa = 0; },
       "intake_pressure_pa"},
      {"too few points", [](SimulationInput& w) { w.points = 4; }, "points"},
      {"too many points", [](SimulationInput& w) { w.points = 2000; }, "points"},
      {"negative noise", [](SimulationInput& w) { w.load_noise_n = -1; }, "load_noise_n"},
      {"short given motion",
       [](SimulationInput& w) {
         // Three finite samples are refused for their number alone, so the message names the field
         // without an index.
         w.surface_position_m = {0, 1, 2};
       },
       "surface_position_m"},
      {"NaN in given motion",
       [nan](SimulationInput& w) {
         // Five samples, two more than in the short case, so that the message can point at the NaN
         // by its index, 2.
         w.surface_position_m = {0, 1, nan, 2, 1};
       },
       "surface_position_m[2]"},
  };
  for (const auto& c : cases) {
    SimulationInput well = OneSectionWell();
    c.spoil(well);
    const Result<SimulatedCard> r = SimulateSurfaceCard(well);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.status().code(), ErrorCode::kInvalidArgument) << c.name;
    // Only a part of the message is looked for, so its wording may change as long as the field is
    // still named.
    EXPECT_NE(r.status().message().find(c.field), std::string::npos)
        << c.name << ": " << r.status().message();
  }
  // No pump behaves as "unknown", so asking for its model is an error and not some default model.
  EXPECT_FALSE(TypicalPumpModel(PumpCondition::kUnknown).ok());
}

}  // namespace
}  // namespace tervolin::testing
