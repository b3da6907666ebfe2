// Advice and events over a well's cards (tervolin/advice.h,
// tervolin/well_events.h): each calls the advice unit's entry point of the
// same name. No state; only the allocator's exception leaves them.
#include "advice/api.h"
#include "interface/guarded.h"
#include "tervolin/advice.h"
#include "tervolin/well_events.h"

namespace tervolin {

std::string_view AdviceKindName(AdviceKind kind) { return advice::AdviceKindName(kind); }
std::string_view AdviceUrgencyName(AdviceUrgency urgency) {
  return advice::AdviceUrgencyName(urgency);
}
std::string_view AdviceBasisName(AdviceBasis basis) { return advice::AdviceBasisName(basis); }
AdviceWell AdviceWellOf(const JingParam& well) { return advice::AdviceWellOf(well); }
const AdviceFigure* FindAdviceFigure(const Advice& a, std::string_view name) {
  return advice::FindAdviceFigure(a, name);
}

Result<WellAdvice> AdviseWell(std::span<const AdviceCard> cards, const AdviceWell& well,
                              const AdviceOptions& options) {
  return Guarded("well's advice", [&] { return advice::AdviseWell(cards, well, options); });
}

Result<std::vector<WellEvent>> WellEvents(std::string_view well,
                                          std::span<const WellCardCondition> cards,
                                          const WellEventOptions& options) {
  return Guarded("well's events", [&] { return advice::WellEvents(well, cards, options); });
}

std::string EventTimeText(int64_t time_s) { return advice::EventTimeText(time_s); }

}  // namespace tervolin
