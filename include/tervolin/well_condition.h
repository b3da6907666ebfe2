// A well's pump condition over its recent cards, as a field is watched:
// not the newest card alone, but the condition most of the well's
// confident calls of a period show ("gas lock 26 of 48"), since when it
// has held, how old the newest card is, and "no data" for a well silent
// longer than its usual interval allows.
//
// Pure and reentrant: the caller passes the well's stored cards (time,
// condition, confidence, as table PumpCard holds them) and its own "now";
// nothing is read from a clock or kept between calls.
#ifndef TERVOLIN_WELL_CONDITION_H_
#define TERVOLIN_WELL_CONDITION_H_

#include <cstdint>
#include <span>

#include "tervolin/pump_card.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// One stored card of the well: when it was taken (seconds on any one
// clock, e.g. Unix time), its condition and confidence.
struct WellCardCondition {
  int64_t time_s = 0;
  PumpCondition condition = PumpCondition::kUnknown;
  double confidence = 0;
  double fillage = -1;  // the pump card's, 0..1; negative: not known
};

struct WellConditionOptions {
  int64_t now_s = 0;  // the time the ages are measured at, same clock as the cards
  // The period: the well's own cards of the last window_s before its
  // newest card (a silent well keeps its last day), > 0.
  int64_t window_s = 24 * 3600;
  // No data: the newest card is older than the well's usual interval
  // (the median gap between its cards in the period) plus this, >= 0.
  int64_t silence_s = 3 * 3600;
  // A call counts when its confidence is at least this, and it is not
  // unknown.
  double min_confidence = 0.5;
};

struct WellConditionSummary {
  bool no_data = true;  // no cards, or silent for longer than allowed
  // The most frequent condition among the period's confident calls, ties
  // to the more severe (PumpConditionSeverity); kUnknown when there is no
  // confident call.
  PumpCondition leading = PumpCondition::kUnknown;
  int leading_count = 0;   // confident calls of the leading condition in the period
  int window_cards = 0;    // cards in the period, confident or not
  int confident_cards = 0;
  // Since when the leading condition has held: the time of the first card
  // of the unbroken run of it that the newest confident call ends (other
  // confident conditions break the run; unsure cards do not). 0 when the
  // newest confident call is of another condition.
  int64_t since_s = 0;
  // The incomplete-fill family (fluid pound and gas interference) as one:
  // its confident calls in the period and each member's. When the family
  // outnumbers every other condition it leads: `leading` is its member
  // with more calls (ties to fluid pound), leading_count that member's,
  // and since_s the first card of the family's current run (its members
  // do not break it).
  bool incomplete_fill_leads = false;
  int incomplete_fill_count = 0, fluid_pound_count = 0, gas_interference_count = 0;
  // The fillage over the period: the median of its first and of its last
  // third of cards with a fillage; -1 when none has one.
  double fillage_start = -1, fillage_end = -1;
  // Changes between successive confident calls in the period (the
  // family's members counted as one); flip_flopping: at least 3 changes
  // and the leading condition holds less than 80 % of the confident calls.
  int changes = 0;
  bool flip_flopping = false;
  int64_t last_card_s = 0;         // the newest card's time
  int64_t last_card_age_s = 0;     // now - newest card (negative: a card from the future)
  int64_t usual_interval_s = 0;    // median gap between the period's cards (0: one card)
};

// How urgently a condition asks for a visit, 0 (full) .. 4 (rod part, gas
// lock: nothing produced); leaks 3; fluid pound and tagging 2; gas
// interference and unknown 1.
TERVOLIN_EXPORT int PumpConditionSeverity(PumpCondition condition);

// The summary of a well's cards (any order; empty: no data). Fails with
// kInvalidArgument for a window that is not above 0, a negative silence
// or a confidence threshold that is not a number.
TERVOLIN_EXPORT Result<WellConditionSummary> SummarizeWellCondition(
    std::span<const WellCardCondition> cards, const WellConditionOptions& options = {});

}  // namespace tervolin

#endif  // TERVOLIN_WELL_CONDITION_H_
