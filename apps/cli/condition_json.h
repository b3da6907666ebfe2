// A well's condition over its recent cards (field/well_condition_rows.h)
// as the commands' JSON gives it.
#ifndef TERVOLIN_APPS_CLI_CONDITION_JSON_H_
#define TERVOLIN_APPS_CLI_CONDITION_JSON_H_

#include <nlohmann/json.hpp>

#include "tervolin/well_condition.h"

namespace tervolin::app {

// {"status": "gas_lock" | "unknown" | "no_data", "count", "cards",
//  "since" (time or null), "last_card" (time or null), "last_card_age_s",
//  "text"}.
nlohmann::json ConditionJson(const WellConditionSummary& s);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_CONDITION_JSON_H_
