// WellEvents and FieldEvents.
#include "serve/events.h"

#include <algorithm>

#include "serve/attention.h"

namespace tervolin::serve {
namespace {

// Newest first; the silence after a card began after whatever that card
// changed; then by well.
bool Before(const Event& a, const Event& b) {
  // Times compare as text, which follows the clock only because they are padded.
  if (a.time != b.time) return a.time > b.time;
  if ((a.kind == "silent") != (b.kind == "silent")) return a.kind == "silent";
  return a.well < b.well;
}

// Stable, because a gap and a change at the same card compare equal: the gap, pushed first, stays
// first.
void NewestFirst(std::vector<Event>& events) { std::stable_sort(events.begin(), events.end(), Before); }

}  // namespace

std::vector<Event> WellEvents(const std::string& well, const std::vector<CardFigures>& cards,
                              const std::string& until, const StatusSettings& settings) {
  std::vector<Event> out;
  if (cards.empty()) return out;
  std::vector<int64_t> gaps;
  std::vector<std::optional<int64_t>> at;
  std::vector<Condition> conditions;
  at.reserve(cards.size());
  conditions.reserve(cards.size());
  for (const CardFigures& c : cards) {
    at.push_back(SecondsOf(c.time));
    conditions.push_back(ConditionOf(c));
  }
  for (size_t i = 1; i < cards.size(); ++i) {
    // Unreadable times and steps of zero or less are left out, so repeated times don't pull the
    // median down.
    if (at[i] && at[i - 1] && *at[i] > *at[i - 1]) gaps.push_back(*at[i] - *at[i - 1]);
  }
  int64_t usual = settings.default_interval_s;
  if (!gaps.empty()) {
    // Puts just the middle element in place, the upper one for an even count: 600, 600, 1200 and
    // 7200 give 1200.
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2),
                     gaps.end());
    usual = gaps[gaps.size() / 2];
  }
  // With a usual 600 s and 3600 s of silence allowed, 4200 s is still no event but 4201 s is.
  const double allowed = static_cast<double>(usual + settings.silence_s);
  for (size_t i = 1; i < cards.size(); ++i) {
    if (at[i] && at[i - 1] && static_cast<double>(*at[i] - *at[i - 1]) > allowed) {
      Event e;
      e.well = well;
      e.time = cards[i].time;
      e.kind = "gap";
      e.gap_s = *at[i] - *at[i - 1];
      e.card = cards[i].time;
      e.severity = 3;
      out.push_back(std::move(e));
    }
    const Condition& before = conditions[i - 1];
    const Condition& now = conditions[i];
    // Tested apart from the gap, so one card can yield both events.
    if (before.name != now.name) {
      Event e;
      e.well = well;
      e.time = cards[i].time;
      e.kind = "change";
      e.from = before.name;
      e.to = now.name;
      e.card = cards[i].time;
      e.severity = now.severity;
      out.push_back(std::move(e));
    }
  }
  const std::optional<int64_t> end = SecondsOf(until);
  // An until before the last card gives a negative span and hence no silence.
  if (end && at.back() && static_cast<double>(*end - *at.back()) > allowed) {
    Event e;
    e.well = well;
    // Dated at the last card rather than at until, so the event sorts where the silence began.
    e.time = cards.back().time;
    e.kind = "silent";
    e.gap_s = *end - *at.back();
    e.card = cards.back().time;
    e.severity = 4;
    out.push_back(std::move(e));
  }
  NewestFirst(out);
  return out;
}

std::vector<Event> FieldEvents(const FieldSummary& field, size_t limit) {
  std::vector<Event> all;
  for (const WellSummary& w : field.wells) {
    // Silence is measured to the field's newest card, not to the clock, so a well is silent only
    // relative to the others.
    std::vector<Event> mine = WellEvents(w.name, w.recent, field.newest, field.settings);
    all.insert(all.end(), std::make_move_iterator(mine.begin()),
               std::make_move_iterator(mine.end()));
  }
  // Wells that flip make thousands: order only the newest, by index.
  std::vector<size_t> order(all.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Keeps the partial_sort bound inside the vector when there are fewer events than limit.
  const size_t keep = std::min(limit, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(),
                    [&](size_t a, size_t b) {
                      if (Before(all[a], all[b])) return true;
                      if (Before(all[b], all[a])) return false;
                      // partial_sort is not stable; the index breaks ties and keeps the order
                      // WellEvents gave.
                      return a < b;
                    });
  std::vector<Event> out;
  out.reserve(keep);
  // Each index occurs once in order, so no event is moved from twice.
  for (size_t i = 0; i < keep; ++i) out.push_back(std::move(all[order[i]]));
  return out;
}

std::string EventText(const Event& e) {
  if (e.kind == "change") {
    return ConditionNamed(e.from).label + " \xE2\x86\x92 " + ConditionNamed(e.to).label;
  }
  if (e.kind == "gap") return "no card for " + AgeText(e.gap_s);
  return "silent for " + AgeText(e.gap_s) + " since this card";
}

}  // namespace tervolin::serve
