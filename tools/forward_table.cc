// The diagnosis of forward-model cards whose well differs from what the
// analysis takes (tests/pump/off_assumption_cases.h): each case's true
// condition beside the call, its confidence, runner-up and fillage, and
// the tally. Run by hand: build/<dir>/tools/forward_table.
#include <cstdio>
#include <string>

#include "off_assumption_cases.h"
#include "tervolin/pump_card.h"

// Takes each case through simulation, analysis and scoring in turn. The exit status is 0 even when
// cases fail or are called wrongly, so a caller has to read the printed lines to judge a run.
int main(int argc, char** argv) {
  const bool verbose = argc > 1 && std::string(argv[1]) == "-v";
  using tervolin::PumpConditionName;
  int right = 0, family = 0, total = 0;
  // Groups two conditions into one family, so that naming one for the other still scores there.
  auto incomplete = [](tervolin::PumpCondition c) {
    return c == tervolin::PumpCondition::kFluidPound ||
           c == tervolin::PumpCondition::kGasInterference;
  };
  for (const tervolin::testing::OffAssumptionCase& c : tervolin::testing::OffAssumptionCases()) {
    const auto card = tervolin::SimulateSurfaceCard(c.well);
    // A failed case prints its reason and leaves the loop body before any counter changes.
    if (!card.ok()) {
      std::printf("%-48s simulation failed: %s\n", c.name.c_str(), card.status().message().c_str());
      continue;
    }
    const auto got = tervolin::ComputePumpCard(tervolin::testing::OffAssumptionInput(c, *card));
    if (!got.ok()) {
      std::printf("%-48s analysis failed: %s\n", c.name.c_str(), got.status().message().c_str());
      continue;
    }
    // Counted only once both steps succeed, so failed cases shrink the denominator instead of
    // counting as wrong calls.
    ++total;
    const bool ok = got->condition == c.truth;
    right += ok;
    // An exact match counts here too, so family is never below right. With truth kFluidPound and
    // call kGasInterference, right gains 0 and family gains 1.
    family += ok || (incomplete(got->condition) && incomplete(c.truth));
    // The temporary strings live until the whole printf call ends, which keeps their c_str()
    // pointers valid.
    std::printf("%-48s %-22s %s %-22s %.2f  runner-up %-22s %.2f  fillage %.2f\n", c.name.c_str(),
                std::string(PumpConditionName(c.truth)).c_str(), ok ? "==" : "!=",
                std::string(PumpConditionName(got->condition)).c_str(), got->confidence,
                std::string(PumpConditionName(got->runner_up)).c_str(), got->runner_up_confidence,
                got->fillage);
    // The names and units are printed by explicit length, which printf takes as an int, hence the
    // casts.
    for (const tervolin::PumpDataDoubt& d : got->doubts) {
      std::printf("    doubt %.*s: card %.4g against %.4g %.*s\n", static_cast<int>(d.name.size()),
                  d.name.data(), d.card_value, d.record_value, static_cast<int>(d.unit.size()),
                  d.unit.data());
    }
    if (verbose) {
      for (const tervolin::PumpEvidence& e : got->evidence) {
        std::printf("    %.*s %.3f (%.3f) %s\n", static_cast<int>(e.name.size()), e.name.data(),
                    e.value, e.threshold, e.supports ? "for" : "against");
      }
      const tervolin::PumpRodCheck& r = got->rod_check;
      std::printf("    rods: weight %.0f -> %.0f N (card %.0f, %.0f..%.0f), stiffness %.0f -> %.0f N/m (card %.0f)\n",
                  r.assumed_weight_n, r.weight_n, r.card_weight_n, r.min_weight_n, r.max_weight_n,
                  r.assumed_stiffness_n_per_m, r.stiffness_n_per_m, r.card_stiffness_n_per_m);
    }
  }
  std::printf("right %d of %d, family %d of %d\n", right, total, family, total);
  return 0;
}
