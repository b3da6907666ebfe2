// A pump that delivers nothing (rod part, gas lock): stop and inspect,
// since when; a silent well: its controller link, with the last card.
#include <algorithm>

#include "advice/rules.h"

namespace tervolin::advice {

// Two rules that each turn the well's status into one advice or none. StopAndInspectAdvice answers
// when the leading condition is a rod part or a gas lock, and sizes the loss from the delivery
// before the onset. NoDataAdvice answers when the status is flagged as silent, whatever condition
// leads. Neither looks at the other's result, so a well that went silent with a parted rod gets
// both.
std::optional<Advice> StopAndInspectAdvice(const WellHistory& h) {
  const PumpCondition c = h.status.leading;
  if (c != PumpCondition::kRodPart && c != PumpCondition::kGasLock) return std::nullopt;
  Advice a;
  a.kind = AdviceKind::kStopAndInspect;
  a.urgency = AdviceUrgency::kNow;
  a.condition = c;
  a.since_s = h.status.since_s;
  const bool part = c == PumpCondition::kRodPart;
  a.action = part ? "stop the unit and inspect the rods: they have parted"
                  : "stop the unit and inspect the pump: it is gas-locked and delivers nothing";
  a.reason = std::string(part ? "rod part" : "gas lock") + " on " +
             std::to_string(h.status.leading_count) + " of " +
             std::to_string(h.status.window_cards) + " cards";
  // An onset of 0 means none is known; without this check the age would be counted from the epoch.
  // The age runs to the last card, not to now: an onset 7200 s before that card gives 2.0 h.
  if (a.since_s != 0) {
    a.reason += "," + SinceText(h) + " (" +
                DurationText(h.status.last_card_s - a.since_s) + " before the last card)";
    AddFigure(a, "hours_since_onset",
              static_cast<double>(h.status.last_card_s - a.since_s) / 3600.0, "h",
              AdviceBasis::kMeasured);
  }
  AddFigure(a, "leading_cards", h.status.leading_count, "", AdviceBasis::kMeasured);
  // Without an onset the bound is the largest time there is, so it sets no real limit on the cards
  // considered.
  if (std::optional<Delivery> before = DeliveryBefore(h, a.since_s != 0 ? a.since_s : INT64_MAX)) {
    a.reason += "; the well delivered " + Fixed(before->m3_per_day, 1) +
                " m3/d before (median of " + std::to_string(before->cards) +
                " full cards), all of it lost while it stands";
    AddFigure(a, "delivery_lost_m3_per_day", before->m3_per_day, "m3/d", AdviceBasis::kMeasured);
  }
  if (!part) {
    a.measures = {
        "restart after a stop lets the barrel flood with liquid: if the lock returns, "
        "the gas measures of gas interference apply (pump below the perforations, a gas anchor)"};
  }
  return a;
}

std::optional<Advice> NoDataAdvice(const WellHistory& h) {
  if (!h.status.no_data) return std::nullopt;
  Advice a;
  a.kind = AdviceKind::kNoData;
  a.urgency = AdviceUrgency::kToday;
  a.condition = h.status.leading;
  // With no cards there is no last card time to tell of, so this returns before any age or
  // interval is worked out and leaves since_s unset.
  if (h.cards.empty()) {
    a.action = "check the controller link: no card of this well is stored";
    a.reason = "no cards";
    return a;
  }
  // Here since_s is the start of the silence, not the onset of the leading condition as in the
  // rule above.
  a.since_s = h.status.last_card_s;
  a.action = "check the controller link: no card since " + TimeText(h.status.last_card_s);
  a.reason = "last card " + DurationText(h.status.last_card_age_s) + " ago, against " +
             (h.status.usual_interval_s > 0
                  ? "a usual " + DurationText(h.status.usual_interval_s) + " between cards"
                  : std::string("no usual interval (one card in the period)")) +
             " and " + DurationText(h.options->condition.silence_s) + " of silence allowed";
  // The condition is the one seen before the silence; an unknown one would add nothing to the
  // reason.
  if (h.status.leading != PumpCondition::kUnknown) {
    std::string words(PumpConditionName(h.status.leading));
    std::replace(words.begin(), words.end(), '_', ' ');
    a.reason += "; the last cards showed " + words;
  }
  AddFigure(a, "last_card_age_h", static_cast<double>(h.status.last_card_age_s) / 3600.0, "h",
            AdviceBasis::kMeasured);
  AddFigure(a, "usual_interval_h", static_cast<double>(h.status.usual_interval_s) / 3600.0, "h",
            AdviceBasis::kMeasured);
  AddFigure(a, "silence_allowed_h", static_cast<double>(h.options->condition.silence_s) / 3600.0,
            "h", AdviceBasis::kSetting);
  return a;
}

}  // namespace tervolin::advice
