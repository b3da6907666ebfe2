// EventJson and the field's events in order.
#include "field/event_json.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "field/well_condition_rows.h"

namespace tervolin::app {
namespace {

// Turns a well event into JSON text and puts a field's events into one order. FieldEvents gathers
// pointers from the wells and sorts them with EventBefore, which compares card time, then well,
// then the rank KindRank gives the kind.
int KindRank(const std::string& kind) {
  static const char* const kOrder[] = {"pumping_off", "rod_part", "gas_lock", "condition", "no_data"};
  for (int i = 0; i < 5; ++i) {
    if (kind == kOrder[i]) return i;
  }
  // An unlisted kind sorts after the five listed ones, and two unlisted kinds tie.
  return 5;
}

}  // namespace

std::string EventJson(const WellEvent& e) {
  nlohmann::json j = {
      {"id", e.id},
      {"well", e.well},
      {"kind", e.kind},
      {"time", TableTimeOf(e.time_s)},
      {"card", TableTimeOf(e.card_s)},
      {"from", std::string(PumpConditionName(e.from))},
      {"to", std::string(PumpConditionName(e.to))},
      {"urgency", std::string(AdviceUrgencyName(e.urgency))},
      {"text", e.text},
  };
  if (e.kind == "no_data") j["silence_allowed_s"] = e.silence_s;
  // Invalid UTF-8 becomes a replacement character here, where the default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool EventBefore(const WellEvent& a, const WellEvent& b) {
  if (a.card_s != b.card_s) return a.card_s < b.card_s;
  if (a.well != b.well) return a.well < b.well;
  return KindRank(a.kind) < KindRank(b.kind);
}

std::vector<const WellEvent*> FieldEvents(const FieldAdvice& field) {
  std::vector<const WellEvent*> out;
  for (const WellAdviceEntry& w : field.wells) {
    // The pointers refer into field.wells, so they hold only while field lives unchanged.
    for (const WellEvent& e : w.events) out.push_back(&e);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const WellEvent* a, const WellEvent* b) { return EventBefore(*a, *b); });
  return out;
}

}  // namespace tervolin::app
