// Recent-card histories of one simulated well for the advice and events
// tests: each card from the forward model (the well's surface card for a
// pump model) and the pump card computed back from it, as ingest stores it.
#ifndef TERVOLIN_TESTS_ADVICE_HISTORIES_H_
#define TERVOLIN_TESTS_ADVICE_HISTORIES_H_

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "pump_fixtures.h"
#include "tervolin/advice.h"
#include "tervolin/pump_card.h"

namespace tervolin::testing {

constexpr int64_t kStart = 1796083200;  // 2026-12-01 00:00:00
constexpr int64_t kHour = 3600;

// The card of the one-section well with this pump, noise from seed.
inline AdviceCard SimulatedAdviceCard(const PumpModel& pump, uint64_t seed) {
  SimulationInput w = OneSectionWell();
  w.pump = pump;
  w.load_noise_n = 150;
  w.seed = seed;
  const SimulatedCard card = SimulateSurfaceCard(w).value();
  const PumpCardResult r = ComputePumpCard(PumpCardInputFromSimulation(w, card)).value();
  AdviceCard c;
  c.condition = r.condition;
  c.confidence = r.confidence;
  c.analysed = true;
  c.fillage = r.fillage;
  c.displacement_m3_per_day = r.displacement_m3_per_day;
  c.gross_stroke_m = r.gross_stroke_m;
  c.fluid_load_n = r.fluid_load_n;
  c.strokes_per_minute = w.strokes_per_minute;
  c.pump = r.points;
  return c;
}

// Hourly cards from kStart, one pump model per card.
inline std::vector<AdviceCard> Hourly(const std::vector<PumpModel>& pumps) {
  std::vector<AdviceCard> out;
  for (size_t i = 0; i < pumps.size(); ++i) {
    out.push_back(SimulatedAdviceCard(pumps[i], 11 + i));
    out.back().time_s = kStart + static_cast<int64_t>(i) * kHour;
  }
  return out;
}

inline std::vector<PumpModel> Repeat(const PumpModel& m, int n) {
  return std::vector<PumpModel>(static_cast<size_t>(n), m);
}

inline std::vector<PumpModel> Then(std::vector<PumpModel> a, const std::vector<PumpModel>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline PumpModel Typical(PumpCondition c) {
  return TypicalPumpModel(c, RodLength(OneSectionWell())).value();
}

}  // namespace tervolin::testing

#endif  // TERVOLIN_TESTS_ADVICE_HISTORIES_H_
