// A well's advice and its events over a day of cards (48, with pump
// cards of 200 points), as the digest and the today page compute them for
// every well, and a week's events (336 cards), as the feeds and watch do.
#include <benchmark/benchmark.h>

#include <vector>

#include "tervolin/advice.h"
#include "tervolin/pump_card.h"
#include "tervolin/well_events.h"

namespace {

using tervolin::AdviceCard;
using tervolin::PumpCondition;

std::vector<AdviceCard> Cards(int n) {
  std::vector<AdviceCard> cards(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    AdviceCard& c = cards[static_cast<size_t>(i)];
    c.time_s = 1796083200 + int64_t{i} * 1800;
    c.analysed = true;
    c.condition = i % 7 == 0 ? PumpCondition::kFull : PumpCondition::kFluidPound;
    c.confidence = 0.8;
    c.fillage = 0.5 + 0.01 * (i % 10);
    c.displacement_m3_per_day = 20;
    c.gross_stroke_m = 3;
    c.fluid_load_n = 20000;
    c.strokes_per_minute = 6;
    for (int k = 0; k < 200; ++k) {
      const double x = k < 100 ? 0.03 * k : 0.03 * (200 - k);
      c.pump.push_back({x, k < 100 ? 20000.0 : 0.0});
    }
  }
  return cards;
}

void BM_AdviseWellOverADay(benchmark::State& state) {
  const std::vector<AdviceCard> cards = Cards(48);
  tervolin::AdviceOptions o;
  o.now_s = cards.back().time_s;
  tervolin::AdviceWell well;
  well.rod_stretch_m_per_n = 1.3e-5;
  for (auto _ : state) benchmark::DoNotOptimize(tervolin::AdviseWell(cards, well, o));
}
BENCHMARK(BM_AdviseWellOverADay);

void BM_WellEventsOverAWeek(benchmark::State& state) {
  const std::vector<AdviceCard> cards = Cards(336);
  std::vector<tervolin::WellCardCondition> calls;
  for (const AdviceCard& c : cards) calls.push_back({c.time_s, c.condition, c.confidence});
  tervolin::WellEventOptions o;
  o.condition.now_s = calls.back().time_s;
  for (auto _ : state) benchmark::DoNotOptimize(tervolin::WellEvents("W", calls, o));
}
BENCHMARK(BM_WellEventsOverAWeek);

}  // namespace
