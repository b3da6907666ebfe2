// The diagnosis of forward-model cards whose well differs from what the
// analysis takes (tests/pump/off_assumption_cases.h): each case's true
// condition beside the call, its confidence, runner-up and fillage, and
// the tally. Run by hand: build/<dir>/tools/forward_table.
#include <cstdio>
#include <string>

#include "off_assumption_cases.h"
#include "tervolin/pump_card.h"

int main() {
  using tervolin::PumpConditionName;
  int right = 0, family = 0, total = 0;
  auto incomplete = [](tervolin::PumpCondition c) {
    return c == tervolin::PumpCondition::kFluidPound ||
           c == tervolin::PumpCondition::kGasInterference;
  };
  for (const tervolin::testing::OffAssumptionCase& c : tervolin::testing::OffAssumptionCases()) {
    const auto card = tervolin::SimulateSurfaceCard(c.well);
    if (!card.ok()) {
      std::printf("%-48s simulation failed: %s\n", c.name.c_str(), card.status().message().c_str());
      continue;
    }
    const auto got = tervolin::ComputePumpCard(tervolin::testing::OffAssumptionInput(c, *card));
    if (!got.ok()) {
      std::printf("%-48s analysis failed: %s\n", c.name.c_str(), got.status().message().c_str());
      continue;
    }
    ++total;
    const bool ok = got->condition == c.truth;
    right += ok;
    family += ok || (incomplete(got->condition) && incomplete(c.truth));
    std::printf("%-48s %-22s %s %-22s %.2f  runner-up %-22s %.2f  fillage %.2f\n", c.name.c_str(),
                std::string(PumpConditionName(c.truth)).c_str(), ok ? "==" : "!=",
                std::string(PumpConditionName(got->condition)).c_str(), got->confidence,
                std::string(PumpConditionName(got->runner_up)).c_str(), got->runner_up_confidence,
                got->fillage);
  }
  std::printf("right %d of %d, family %d of %d\n", right, total, family, total);
  return 0;
}
