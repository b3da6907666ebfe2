// Events a user subscribes to, derived from a well's stored cards alone:
// its status (tervolin/well_condition.h) taken at each card over the
// period before it, an event where that status changes, and "no_data"
// where the cards fall silent for longer than the well's usual interval
// allows. Since nothing but the cards (and the caller's now) decides them,
// the same cards give the same events with the same ids on every run: a
// subscriber that keeps the ids it has seen is told each event once, across
// restarts of either side.
//
// An event's id is "<well>/<time>/<kind>": the well, the time of the card
// it is named for ("YYYY-MM-DDTHH:MM:SS" of that card's seconds as UTC)
// and its kind. For "no_data" the card is the last one before the silence, so
// the silence a later card ends keeps the id it had while it lasted.
//
// Pure and reentrant, as the well's status.
#ifndef TERVOLIN_WELL_EVENTS_H_
#define TERVOLIN_WELL_EVENTS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tervolin/advice.h"
#include "tervolin/pump_card.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"
#include "tervolin/well_condition.h"

namespace tervolin {

struct WellEvent {
  std::string id;
  std::string well;
  // "pumping_off" (the status became fluid pound), "rod_part", "gas_lock",
  // "condition" (any other new status) or "no_data".
  std::string kind;
  // When it became known: the card that confirmed the change; for no_data
  // when the silence passed the allowance.
  int64_t time_s = 0;
  int64_t card_s = 0;  // the card it is named for: the first of the new status, or the last before a silence
  PumpCondition from = PumpCondition::kUnknown;  // the status before (for no_data: at the last card)
  PumpCondition to = PumpCondition::kUnknown;    // the status after (for no_data: as from)
  int64_t silence_s = 0;  // no_data: the allowance it passed (usual interval + silence)
  AdviceUrgency urgency = AdviceUrgency::kWatch;
  std::string text;  // for people: "fluid pound (was full)", "no card for 4 h after 03:00"
};

struct WellEventOptions {
  // now_s measures the trailing silence; window_s, silence_s and
  // min_confidence as the well's status takes them.
  WellConditionOptions condition;
  // Events before this time are left out. The status at a card reads the
  // window_s before it, so cards from from_s - window_s on give every
  // event from from_s on exactly as the whole history would.
  int64_t from_s = INT64_MIN;
  // A new status is told of once it has led at this many cards in a row
  // (>= 1): a status that flips for one card between two calls of nearly
  // equal counts is no event. The event names the first of those cards;
  // its time is the last, when it became known. A card with no confident
  // call neither changes the status nor confirms a change.
  int confirm_cards = 2;
};

// The well's events in the order of the cards they come from (ties: the
// order of kinds above), the order their ids hold. Fails
// with kInvalidArgument for options SummarizeWellCondition refuses.
TERVOLIN_EXPORT Result<std::vector<WellEvent>> WellEvents(std::string_view well,
                                                          std::span<const WellCardCondition> cards,
                                                          const WellEventOptions& options = {});

// "YYYY-MM-DDTHH:MM:SS" of seconds since 1970 as UTC, the time in an id.
TERVOLIN_EXPORT std::string EventTimeText(int64_t time_s);

}  // namespace tervolin

#endif  // TERVOLIN_WELL_EVENTS_H_
