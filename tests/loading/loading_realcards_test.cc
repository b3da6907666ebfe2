// Field cards: the top taper carries the load the dynamometer measured
// (to within the series' smoothing of the card), every figure is finite,
// and a card without its well's data gets no rod or intake figures. Skips
// when the real-card folder is absent; prints the figures of the cards
// that come with their wells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tervolin/loading.h"
#include "tervolin/pump_card.h"
#include "testing/realcards.h"

namespace tervolin::testing {
namespace {

TEST(LoadingRealCards, TopTaperCarriesTheMeasuredLoad) {
  const std::vector<RealCard> cards = LoadRealCards();
  if (cards.empty()) GTEST_SKIP() << "no real-card folder";
  // 15 harmonics round off a card's sharpest corners by a few per cent of
  // its load range.
  constexpr double kSmoothing = 0.08;
  int with_well = 0;
  for (const RealCard& c : cards) {
    const std::string name = c.folder + "/" + c.name;
    Result<PumpCardInput> in =
        PumpCardInputFromFigure(RecordedCard(c), WellFor(c), CardTiming::kEqualSteps);
    ASSERT_TRUE(in.ok()) << name;
    in->rods_assumed = in->pump_assumed = !c.well.has_value();
    const Result<PumpCardResult> pump = ComputePumpCard(*in);
    // A record of several strokes has no pump card, so no loading.
    if (!pump.ok() && pump.status().message().find("strokes; a card is one stroke") !=
                          std::string::npos) {
      continue;
    }
    ASSERT_TRUE(pump.ok()) << name << ": " << pump.status().message();
    LoadingWell well;
    well.times_measured = false;
    const Result<Loading> l = ComputeLoading(*in, *pump, well);
    ASSERT_TRUE(l.ok()) << name << ": " << l.status().message();
    if (!c.well) {
      EXPECT_TRUE(l->tapers.empty()) << name;
      EXPECT_FALSE(l->intake_known) << name;
      continue;
    }
    ++with_well;
    const auto [lo, hi] = std::minmax_element(in->load_n.begin(), in->load_n.end());
    const double range = *hi - *lo;
    ASSERT_FALSE(l->tapers.empty()) << name;
    EXPECT_NEAR(l->tapers[0].max_load_n, *hi, kSmoothing * range) << name;
    EXPECT_NEAR(l->tapers[0].min_load_n, *lo, kSmoothing * range) << name;
    // Lower tapers carry less: the rods above them hang on the top.
    for (size_t i = 1; i < l->tapers.size(); ++i) {
      EXPECT_LT(l->tapers[i].max_load_n, l->tapers[i - 1].max_load_n) << name << " taper " << i;
    }
    std::printf("%s: highest Goodman loading %.2f (taper %d), bottom min %.2f kN%s, polished rod "
                "%.2f kW, pump %.2f kW (%.0f %%), intake %s %.2f MPa, fluid %.0f m over the pump\n",
                name.c_str(), l->highest_goodman_loading, l->highest_goodman_taper + 1,
                l->bottom_min_load_n / 1000, l->bottom_in_compression ? " (compression)" : "",
                l->polished_rod_power_w / 1000, l->pump_power_w / 1000, l->lift_efficiency * 100,
                l->intake_known ? "" : "(none)", l->intake_pressure_pa / 1e6,
                l->fluid_level_above_pump_m);
  }
  EXPECT_EQ(with_well, 2);
}

}  // namespace
}  // namespace tervolin::testing
