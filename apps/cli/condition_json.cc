// ConditionJson.
#include "cli/condition_json.h"

#include <string>

#include "field/well_condition_rows.h"

namespace tervolin::app {

// Turns a condition summary into one JSON object whose keys are always present, with null for
// times that are not known.
nlohmann::json ConditionJson(const WellConditionSummary& s) {
  // An old card outside the window still counts: its time is set though window_cards is 0.
  const bool cards = !(s.last_card_s == 0 && s.window_cards == 0);
  // The order matters: no_data wins, and the leading condition is named only when a confident card
  // supports it.
  const std::string status = s.no_data                ? "no_data"
                             : s.confident_cards == 0 ? "unknown"
                                                      : std::string(PumpConditionName(s.leading));
  nlohmann::json out = {{"status", status},
                        {"count", s.no_data ? 0 : s.leading_count},
                        {"cards", s.window_cards},
                        {"since", nullptr},
                        {"last_card", nullptr},
                        {"last_card_age_s", nullptr},
                        {"text", ConditionText(s)}};
  if (!s.no_data && s.since_s != 0) out["since"] = TableTimeOf(s.since_s);
  if (cards) {
    out["last_card"] = TableTimeOf(s.last_card_s);
    out["last_card_age_s"] = s.last_card_age_s;
  }
  return out;
}

}  // namespace tervolin::app
