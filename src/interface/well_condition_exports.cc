// A well's condition over its recent cards (tervolin/well_condition.h):
// each calls the pump unit's entry point of the same name. No state; only
// the allocator's exception leaves them.
#include "interface/guarded.h"
#include "pump/api.h"
#include "tervolin/well_condition.h"

namespace tervolin {

int PumpConditionSeverity(PumpCondition condition) {
  return pump::PumpConditionSeverity(condition);
}

Result<WellConditionSummary> SummarizeWellCondition(std::span<const WellCardCondition> cards,
                                                    const WellConditionOptions& options) {
  return Guarded("well's condition", [&] { return pump::SummarizeWellCondition(cards, options); });
}

}  // namespace tervolin
