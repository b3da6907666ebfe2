// The stable names of the pump conditions.
#include <array>
#include <string>
#include <utility>

#include "platform/guarded.h"
#include "tervolin/pump_card.h"

namespace tervolin {
namespace {

// One table maps pump conditions to text and back by linear search, so both directions agree; a
// new condition needs a row here and a larger array size.
constexpr std::array<std::pair<PumpCondition, std::string_view>, 10> kNames = {{
    {PumpCondition::kFull, "full"},
    {PumpCondition::kFluidPound, "fluid_pound"},
    {PumpCondition::kGasInterference, "gas_interference"},
    {PumpCondition::kGasLock, "gas_lock"},
    {PumpCondition::kTravellingValveLeak, "travelling_valve_leak"},
    {PumpCondition::kStandingValveLeak, "standing_valve_leak"},
    {PumpCondition::kHittingDown, "hitting_down"},
    {PumpCondition::kHittingUp, "hitting_up"},
    {PumpCondition::kRodPart, "rod_part"},
    {PumpCondition::kUnknown, "unknown"},
}};

}  // namespace

// The view points at a string literal, so it stays valid for the whole run.
std::string_view PumpConditionName(PumpCondition condition) {
  for (const auto& [c, name] : kNames) {
    if (c == condition) return name;
  }
  // A value without a row reads as "unknown", which converts back to kUnknown.
  return "unknown";
}

// Matching is exact and case-sensitive: "full" gives kFull, "Full" gives NotFound.
Result<PumpCondition> PumpConditionFromName(std::string_view name) try {
  for (const auto& [c, text] : kNames) {
    if (text == name) return c;
  }
  return Status::NotFound("no pump condition is named \"" + std::string(name) + "\"");
} catch (...) {
  // Building the message above can throw on allocation; the function-level try returns that as a
  // status.
  return CaughtStatus("pump card");
}

}  // namespace tervolin
