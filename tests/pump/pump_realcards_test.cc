// Every field card of the real-card folder gives a finite pump card with
// a fillage in 0..1, and the two methods agree on it. Skips when the
// folder is absent. Prints the conditions and fillages it found.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "pump_fixtures.h"
#include "tervolin/pump_card.h"
#include "testing/realcards.h"

namespace tervolin::testing {
namespace {

TEST(PumpRealCards, FiniteCardsWithFillageInRange) {
  const std::vector<RealCard> cards = LoadRealCards();
  if (cards.empty()) GTEST_SKIP() << "no real-card folder";
  constexpr double kMethodTolerance = 0.01;  // normalised RMS
  std::map<std::string, int> conditions;
  int fills[11] = {};
  double worst = 0;
  for (const RealCard& c : cards) {
    const std::string name = c.folder + "/" + c.name;
    // Recorded positions, equal time steps: the controllers sample so.
    Result<PumpCardInput> in =
        PumpCardInputFromFigure(RecordedCard(c), WellFor(c), CardTiming::kEqualSteps);
    ASSERT_TRUE(in.ok()) << name << ": " << in.status().message();
    const Result<PumpCardResult> gibbs = ComputePumpCard(*in);
    ASSERT_TRUE(gibbs.ok()) << name << ": " << gibbs.status().message();
    for (const PumpCardPoint& p : gibbs->points) {
      ASSERT_TRUE(std::isfinite(p.position_m) && std::isfinite(p.load_n)) << name;
    }
    for (double v : {gibbs->gross_stroke_m, gibbs->net_stroke_m, gibbs->fluid_load_n,
                     gibbs->displacement_m3_per_day, gibbs->confidence}) {
      ASSERT_TRUE(std::isfinite(v)) << name;
    }
    EXPECT_GE(gibbs->fillage, 0) << name;
    EXPECT_LE(gibbs->fillage, 1) << name;
    in->method = PumpCardMethod::kFiniteDifference;
    const Result<PumpCardResult> fd = ComputePumpCard(*in);
    ASSERT_TRUE(fd.ok()) << name;
    const double nrms = NormalisedRms(gibbs->points, fd->points);
    EXPECT_LE(nrms, kMethodTolerance) << name;
    worst = std::max(worst, nrms);
    ++conditions[std::string(PumpConditionName(gibbs->condition))];
    ++fills[std::min(10, static_cast<int>(gibbs->fillage * 10))];
  }
  std::printf("%zu field cards; Gibbs against finite differences at most %.2g normalised RMS\n",
              cards.size(), worst);
  for (const auto& [name, count] : conditions) std::printf("  %-22s %3d\n", name.c_str(), count);
  for (int i = 0; i < 10; ++i) {
    std::printf("  fillage %.1f-%.1f%s %3d\n", i / 10.0, (i + 1) / 10.0, i == 9 ? "]" : ")",
                fills[i] + (i == 9 ? fills[10] : 0));
  }
}

}  // namespace
}  // namespace tervolin::testing
