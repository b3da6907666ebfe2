// The stable names of kinds, urgencies and bases, and the figure lookup.
#include "tervolin/advice.h"

namespace tervolin {

// Turns the advice enums into fixed lower-case strings and finds one figure of an advice by its
// name. The three name functions hold no state and return string literals, so the views they give
// stay valid for the whole run. No switch has a default label, so a compiler can warn when an
// enumerator is added without a name; a value outside the enumerators reaches the return after the
// switch.
std::string_view AdviceKindName(AdviceKind kind) {
  switch (kind) {
    case AdviceKind::kStopAndInspect: return "stop_and_inspect";
    case AdviceKind::kNoData: return "no_data";
    case AdviceKind::kPumpChange: return "pump_change";
    case AdviceKind::kPumpingOff: return "pumping_off";
    case AdviceKind::kGasInterference: return "gas_interference";
    case AdviceKind::kTagging: return "tagging";
    case AdviceKind::kRodLoading: return "rod_loading";
    case AdviceKind::kGearboxLoading: return "gearbox_loading";
    case AdviceKind::kCounterbalance: return "counterbalance";
    case AdviceKind::kLookAtCard: return "look_at_card";
    case AdviceKind::kNothingToDo: return "nothing_to_do";
  }
  return "nothing_to_do";
}

std::string_view AdviceUrgencyName(AdviceUrgency urgency) {
  switch (urgency) {
    case AdviceUrgency::kNone: return "none";
    case AdviceUrgency::kWatch: return "watch";
    case AdviceUrgency::kThisWeek: return "this_week";
    case AdviceUrgency::kToday: return "today";
    case AdviceUrgency::kNow: return "now";
  }
  return "none";
}

std::string_view AdviceBasisName(AdviceBasis basis) {
  switch (basis) {
    case AdviceBasis::kMeasured: return "measured";
    case AdviceBasis::kAssumed: return "assumed";
    case AdviceBasis::kSetting: return "setting";
  }
  return "measured";
}

// Scans in order, so the first of two figures with one name wins. The pointer refers into
// advice.figures and lasts only while that vector is neither changed nor destroyed.
const AdviceFigure* FindAdviceFigure(const Advice& advice, std::string_view name) {
  for (const AdviceFigure& f : advice.figures) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

}  // namespace tervolin
