// A well's events: its status at each card over the period before it, a
// change where that status differs from the one at the card before, and
// a silence where the next card (or now) comes later than allowed.
#include <algorithm>
#include <cstdio>

#include "advice/card_figures.h"
#include "platform/guarded.h"
#include "tervolin/well_events.h"

namespace tervolin {
namespace {

using advice::DurationText;
using advice::TimeText;

// Replays a well's cards in time order and tells of each confirmed change of status and each
// silence that ran too long. WellEvents summarises a sliding window ending at each card, compares
// the leading condition with the one last told of, and checks the gap to the card before. The
// small helpers give an event its kind, urgency and wording. After the last card the gap to the
// present is checked too, then the events are sorted by card time, with KindOrder settling ties.
int KindOrder(const std::string& kind) {
  static const char* const kOrder[] = {"pumping_off", "rod_part", "gas_lock", "condition", "no_data"};
  for (int i = 0; i < 5; ++i) {
    if (kind == kOrder[i]) return i;
  }
  return 5;
}

// A return to a full pump falls under "condition" as well. The strings must match those in
// KindOrder, or the event sorts after the listed kinds.
std::string KindOf(PumpCondition to) {
  switch (to) {
    case PumpCondition::kFluidPound: return "pumping_off";
    case PumpCondition::kRodPart: return "rod_part";
    case PumpCondition::kGasLock: return "gas_lock";
    default: return "condition";
  }
}

AdviceUrgency UrgencyOf(PumpCondition c) {
  switch (PumpConditionSeverity(c)) {
    case 4: return AdviceUrgency::kNow;
    case 3: return AdviceUrgency::kToday;
    case 2: return AdviceUrgency::kThisWeek;
    case 1: return AdviceUrgency::kWatch;
    default: return AdviceUrgency::kNone;
  }
}

std::string Words(PumpCondition c) {
  std::string s(PumpConditionName(c));
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

}  // namespace

std::string EventTimeText(int64_t time_s) {
  std::string t = TimeText(time_s);  // "YYYY-MM-DD HH:MM"
  // C++ keeps the sign in a remainder, so a time before the epoch needs the shift: -1 gives -1,
  // then 59.
  const int64_t sec = ((time_s % 60) + 60) % 60;
  char s[8];
  std::snprintf(s, sizeof s, ":%02d", static_cast<int>(sec));
  t += s;
  // Index 10 is the space between date and time, which holds only while TimeText keeps the layout
  // noted above.
  t[10] = 'T';
  return t;
}

Result<std::vector<WellEvent>> WellEvents(std::string_view well,
                                          std::span<const WellCardCondition> cards,
                                          const WellEventOptions& options) try {
  std::vector<WellCardCondition> sorted(cards.begin(), cards.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const WellCardCondition& a, const WellCardCondition& b) {
                     return a.time_s < b.time_s;
                   });
  // A copy, because now_s is moved to each card in turn; the check after the loop still needs the
  // caller's own now_s.
  WellConditionOptions at = options.condition;
  std::vector<WellEvent> out;
  auto add = [&](WellEvent e) {
    // Filters on when the event became known, not on its card. Earlier cards still go through the
    // loop, so the status at from_s is already built up.
    if (e.time_s < options.from_s) return;
    e.well = std::string(well);
    e.id = e.well + "/" + EventTimeText(e.card_s) + "/" + e.kind;
    out.push_back(std::move(e));
  };
  // The status at each card, from the cards of the window before it; the
  // status last told of, and the run of cards that lead with another.
  WellConditionSummary before;
  size_t first = 0;
  PumpCondition told = PumpCondition::kUnknown;
  PumpCondition candidate = PumpCondition::kUnknown;
  int run = 0;
  int64_t run_start = 0;
  const int confirm = std::max(1, options.confirm_cards);
  for (size_t i = 0; i < sorted.size(); ++i) {
    // The window excludes its far edge: with a window of 100 and t = 250, a card at 150 is dropped
    // and one at 151 stays.
    const int64_t t = sorted[i].time_s;
    while (first < i && sorted[first].time_s <= t - at.window_s) ++first;
    at.now_s = t;
    Result<WellConditionSummary> now =
        SummarizeWellCondition(std::span(sorted).subspan(first, i + 1 - first), at);
    if (!now.ok()) return now.status();
    if (i > 0) {
      // Uses the summary from the card before, so the gap being judged cannot lengthen its own
      // allowance.
      const int64_t allowed = before.usual_interval_s + at.silence_s;
      if (t - sorted[i - 1].time_s > allowed) {
        WellEvent e;
        e.kind = "no_data";
        e.card_s = sorted[i - 1].time_s;
        // Dated when the allowance ran out, not when the next card came: a card at 1000 with 4200
        // allowed gives 5200.
        e.time_s = e.card_s + allowed;
        e.from = e.to = told;
        e.silence_s = allowed;
        e.urgency = AdviceUrgency::kToday;
        e.text = "no card for " + DurationText(t - e.card_s) + " after " + TimeText(e.card_s);
        add(std::move(e));
      }
    }
    const PumpCondition lead = now->leading;
    if (i == 0) {
      told = lead;  // where the history starts: nothing changed yet
    } else if (lead == PumpCondition::kUnknown || lead == told) {
      run = 0;  // no confident call does not change the status; its return ends a change
    } else {
      // Another candidate restarts the count. With two cards to confirm and full last told, the
      // leads gas lock, rod part, rod part give one rod part event, with card_s at the first rod
      // part and time_s at the second.
      if (run == 0 || lead != candidate) candidate = lead, run = 0, run_start = t;
      if (++run >= confirm) {
        WellEvent e;
        e.kind = KindOf(lead);
        e.card_s = run_start;
        e.time_s = t;
        e.from = told;
        e.to = lead;
        e.urgency = UrgencyOf(lead);
        e.text = Words(lead) + " (was " + Words(told) + ")";
        add(std::move(e));
        told = lead;
        run = 0;
      }
    }
    before = *now;
  }
  if (!sorted.empty()) {
    const int64_t last = sorted.back().time_s;
    const int64_t allowed = before.usual_interval_s + at.silence_s;
    // The last card has no successor to reveal a gap, so the caller's now_s stands in for one.
    if (options.condition.now_s - last > allowed) {
      WellEvent e;
      e.kind = "no_data";
      e.card_s = last;
      e.time_s = last + allowed;
      e.from = e.to = told;
      e.silence_s = allowed;
      e.urgency = AdviceUrgency::kToday;
      e.text = "no card since " + TimeText(last);
      add(std::move(e));
    }
  }
  // Needed because a change is added only once confirmed but carries its run's first card: a
  // silence inside the run is added earlier yet may belong after it. On the same card the change
  // comes before the silence.
  std::stable_sort(out.begin(), out.end(), [](const WellEvent& a, const WellEvent& b) {
    if (a.card_s != b.card_s) return a.card_s < b.card_s;
    return KindOrder(a.kind) < KindOrder(b.kind);
  });
  return out;
} catch (...) {
  return CaughtStatus("well's events");
}

}  // namespace tervolin
