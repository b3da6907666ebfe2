// The damping calibrated on the card: on forward-model cards made with a
// damping the analysis is not told (0.05 to 0.3), the nu it finds is the
// model's, and the pump card it gives does the work the simulated plunger
// did (the energy balance), where the fixed 0.1 misses it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pump_fixtures.h"
#include "tervolin/pump_card.h"

namespace tervolin::testing {
namespace {

double ShoelaceArea(const std::vector<PumpCardPoint>& p) {
  double twice = 0;
  for (size_t k = 0; k < p.size(); ++k) {
    const PumpCardPoint& a = p[k];
    const PumpCardPoint& b = p[(k + 1) % p.size()];
    twice += a.position_m * b.load_n - b.position_m * a.load_n;
  }
  return std::fabs(twice) / 2;
}

struct Case {
  const char* well;
  double damping;  // the model's
  PumpCondition condition;
  double fill;  // pump.fill of the model (1: full)
};

TEST(DampingCalibration, RecoversTheModelsDampingAndBalancesTheWork) {
  const Case cases[] = {
      {"one section", 0.05, PumpCondition::kFull, 1},
      {"one section", 0.1, PumpCondition::kFull, 1},
      {"one section", 0.2, PumpCondition::kFull, 1},
      {"one section", 0.3, PumpCondition::kFull, 1},
      {"three sections", 0.05, PumpCondition::kFull, 1},
      {"three sections", 0.1, PumpCondition::kFull, 1},
      {"three sections", 0.2, PumpCondition::kFull, 1},
      {"three sections", 0.3, PumpCondition::kFull, 1},
      {"one section", 0.05, PumpCondition::kFluidPound, 0.6},
      {"one section", 0.3, PumpCondition::kFluidPound, 0.6},
      {"three sections", 0.05, PumpCondition::kFluidPound, 0.7},
      {"three sections", 0.3, PumpCondition::kFluidPound, 0.7},
  };
  for (const Case& c : cases) {
    SimulationInput well =
        std::string(c.well) == "one section" ? OneSectionWell() : ThreeSectionWell();
    well.damping = c.damping;
    well.pump.fill = c.fill;
    const SimulatedCard card = SimulateSurfaceCard(well).value();
    PumpCardInput in = PumpCardInputFromSimulation(well, card);
    in.damping = 0.1;  // what the analysis would assume
    const Result<PumpCardResult> r = ComputePumpCard(in);
    ASSERT_TRUE(r.ok()) << r.status().message();
    const std::string what = std::string(c.well) + ", model damping " + std::to_string(c.damping) +
                             ", fill " + std::to_string(c.fill);
    EXPECT_TRUE(r->damping_calibrated) << what;
    EXPECT_NEAR(r->damping, c.damping, 0.02 + 0.15 * c.damping) << what;
    // Energy: the pump card's work is the simulated plunger's.
    const double truth = ShoelaceArea(card.pump), got = ShoelaceArea(r->points);
    EXPECT_NEAR(got / truth, 1.0, 0.05) << what << ": pump card " << got << " J, plunger "
                                        << truth << " J";
  }
}

}  // namespace
}  // namespace tervolin::testing
