// The advice unit's entry points, one for each function of
// tervolin/advice.h and tervolin/well_events.h: src/interface wraps each
// as that public function. Contracts as there.
#ifndef TERVOLIN_ADVICE_API_H_
#define TERVOLIN_ADVICE_API_H_

#include "tervolin/advice.h"
#include "tervolin/well_events.h"

namespace tervolin::advice {

std::string_view AdviceKindName(AdviceKind kind);
std::string_view AdviceUrgencyName(AdviceUrgency urgency);
std::string_view AdviceBasisName(AdviceBasis basis);
AdviceWell AdviceWellOf(const JingParam& well);
const AdviceFigure* FindAdviceFigure(const Advice& advice, std::string_view name);
Result<WellAdvice> AdviseWell(std::span<const AdviceCard> cards, const AdviceWell& well,
                              const AdviceOptions& options);
Result<std::vector<WellEvent>> WellEvents(std::string_view well,
                                          std::span<const WellCardCondition> cards,
                                          const WellEventOptions& options);
std::string EventTimeText(int64_t time_s);

}  // namespace tervolin::advice

#endif  // TERVOLIN_ADVICE_API_H_
