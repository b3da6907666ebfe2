// Conditions and the attention order.
#include "serve/attention.h"

#include <algorithm>
#include <string_view>
#include <tuple>

namespace tervolin::serve {

namespace {

// What each pump condition asks of the field: a broken string or a locked
// pump produces nothing; leaking valves lose production; fill and
// tapping problems wear the pump out over time.
struct PumpSeverity {
  std::string_view name;
  const char* label;
  int severity;
};
constexpr PumpSeverity kPumpSeverities[] = {
    {"rod_part", "rod part", 4},
    {"gas_lock", "gas lock", 4},
    {"travelling_valve_leak", "travelling valve leak", 3},
    {"standing_valve_leak", "standing valve leak", 3},
    {"fluid_pound", "fluid pound", 2},
    {"hitting_down", "hitting down", 2},
    {"hitting_up", "hitting up", 2},
    {"gas_interference", "gas interference", 1},
    {"unknown", "unknown", 1},
    {"full", "full", 0},
};

}  // namespace

Condition ConditionOf(const CardFigures& card) {
  for (const PumpSeverity& p : kPumpSeverities) {
    if (p.name == card.pump_condition) return {std::string(p.name), p.label, p.severity};
  }
  if (!card.analysed) return {"not_analysed", "not analysed", 2};
  return {"analysed", "analysed", 0};
}

Condition ConditionOf(const WellSummary& well) {
  if (!well.last) return {"no_cards", "no cards", 3};
  return ConditionOf(*well.last);
}

void SortByAttention(std::vector<WellSummary>& wells) {
  auto key = [](const WellSummary& w) {
    const double fillage = w.last && w.last->fillage ? *w.last->fillage : 2.0;
    return std::make_tuple(-ConditionOf(w).severity, fillage);
  };
  std::stable_sort(wells.begin(), wells.end(), [&](const WellSummary& a, const WellSummary& b) {
    const auto ka = key(a), kb = key(b);
    if (ka != kb) return ka < kb;
    return a.name < b.name;
  });
}

}  // namespace tervolin::serve
