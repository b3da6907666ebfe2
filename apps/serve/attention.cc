// Conditions and the attention order.
#include "serve/attention.h"

#include "field/production.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tervolin::serve {

namespace {

// What each condition asks of the field: a broken string or a locked pump
// produces nothing, and a silent well may be either; leaking valves lose
// production; fill and tapping problems wear the pump out over time.
struct Named {
  std::string_view name;
  const char* label;
  // Compared across conditions and statuses alike, so both must be graded on one scale.
  int severity;
};
// Found by name, so the order of rows has no effect. A name missing here still works, but with
// severity 1.
constexpr Named kConditions[] = {
    {"rod_part", "rod part", 4},
    {"gas_lock", "gas lock", 4},
    {"no_data", "no data", 4},
    {"travelling_valve_leak", "travelling valve leak", 3},
    {"standing_valve_leak", "standing valve leak", 3},
    {"no_cards", "no cards", 3},
    {"fluid_pound", "fluid pound", 2},
    {"hitting_down", "hitting down", 2},
    {"hitting_up", "hitting up", 2},
    {"not_analysed", "not analysed", 2},
    {"gas_interference", "gas interference", 1},
    {"unknown", "unknown", 1},
    {"full", "full", 0},
    {"analysed", "analysed", 0},
};

}  // namespace

Condition ConditionNamed(std::string_view name) {
  for (const Named& c : kConditions) {
    if (c.name == name) return {std::string(c.name), c.label, c.severity};
  }
  // For example "worn_part" becomes "worn part" with severity 1, which ranks it above "full" and
  // level with "unknown".
  std::string label(name);
  std::replace(label.begin(), label.end(), '_', ' ');
  return {std::string(name), label, 1};
}

Condition ConditionOf(const CardFigures& card) {
  // A pump condition wins even when the card is not marked analysed; the flag decides only when
  // there is none.
  if (!card.pump_condition.empty()) return ConditionNamed(card.pump_condition);
  return ConditionNamed(card.analysed ? "analysed" : "not_analysed");
}

Condition ConditionOf(const WellSummary& well) {
  if (!well.last) return ConditionNamed("no_cards");
  return ConditionOf(*well.last);
}

bool DeliversNothing(std::string_view condition) { return app::DeliversNothing(condition); }

std::string ConditionNote(std::string_view condition) {
  if (DeliversNothing(condition)) {
    return "The pump delivers nothing: the production is the pump's displacement, the "
           "surface card's figure only an estimate.";
  }
  if (condition == "travelling_valve_leak" || condition == "standing_valve_leak") {
    return "A leaking valve: the fillage counts the plunger's stroke, not the liquid that leaks "
           "back, so the pump displacement overstates what reaches the surface.";
  }
  if (condition == "not_analysed") {
    return "Not analysed: the well has no parameters, so the card has no productions.";
  }
  return "";
}

Production ProductionOf(const CardFigures& card) {
  const app::LikelyProduction p =
      app::LikelyProductionOf(card.production_m3d, card.pump_condition, card.displacement_m3d);
  return {p.m3d, p.from_pump};
}

double EfficiencyOf(const CardFigures& card) {
  // With a production of 12 and a theoretical 40 this is 0.3. A card not analysed returns 0
  // without dividing.
  return card.analysed ? ProductionOf(card).m3d / card.theoretical_m3d : 0.0;
}

void SortByAttention(std::vector<WellSummary>& wells) {
  auto key = [](const WellSummary& w) {
    // The fillage as the page and the API show it (four decimals), so that
    // wells that show the same fillage go by name, as a reader expects.
    const double fillage =
        w.last && w.last->fillage ? std::round(*w.last->fillage * 1e4) / 1e4 : 2.0;
    const WellStatus& s = w.status;
    const double share = s.window_cards > 0 ? double(s.status_count) / s.window_cards : 0.0;
    return std::make_tuple(-ConditionNamed(s.status).severity, -share, fillage);
  };
  std::stable_sort(wells.begin(), wells.end(), [&](const WellSummary& a, const WellSummary& b) {
    const auto ka = key(a), kb = key(b);
    if (ka != kb) return ka < kb;
    return a.name < b.name;
  });
}

}  // namespace tervolin::serve
