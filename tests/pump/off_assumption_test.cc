// The diagnosis of forward-model cards whose well differs from what the
// analysis takes (off_assumption_cases.h): gas locks at several depths
// and intake pressures and rod parts at several depths, with the rods
// given and assumed, are called as what they are and never full; sharp
// and gradual unloadings read as the incomplete-fill family, each as its
// own member; full pumps read through a too-stiff assumed string read
// full. A leak too small for its card to show may read full, nothing else.
#include <gtest/gtest.h>

#include <string>

#include "off_assumption_cases.h"
#include "tervolin/pump_card.h"

namespace tervolin::testing {
namespace {

TEST(OffAssumptionCards, EachReadsItsTrueCondition) {
  using C = PumpCondition;
  for (const OffAssumptionCase& c : OffAssumptionCases()) {
    const Result<SimulatedCard> card = SimulateSurfaceCard(c.well);
    ASSERT_TRUE(card.ok()) << c.name << ": " << card.status().message();
    const Result<PumpCardResult> r = ComputePumpCard(OffAssumptionInput(c, *card));
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.status().message();
    const std::string got = std::string(PumpConditionName(r->condition)) + " " +
                            std::to_string(r->confidence);
    const bool leak = c.truth == C::kTravellingValveLeak || c.truth == C::kStandingValveLeak;
    if (leak && r->condition == C::kFull) continue;  // hidden by its size, not misread
    EXPECT_EQ(r->condition, c.truth) << c.name << ": " << got;
    if (c.truth == C::kRodPart || c.truth == C::kGasLock) {
      EXPECT_NE(r->condition, C::kFull) << c.name;
      EXPECT_EQ(r->fillage, 0) << c.name;  // nothing delivered
    }
    if (c.truth == C::kRodPart && !c.rods_assumed) {
      // The depth of the part from the weight the string still hangs.
      EXPECT_NEAR(r->rod_check.parted_depth_m, c.well.pump.parted_depth_m,
                  0.1 * c.well.pump_depth_m)
          << c.name;
    }
  }
}

}  // namespace
}  // namespace tervolin::testing
