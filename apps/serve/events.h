// What changed: a well's condition changes from one card to the next, gaps
// in its cards longer than its usual interval (the median gap) plus the
// silence allowed, and the silence after its last card; newest first,
// each naming the card it links to.
#ifndef TERVOLIN_APPS_SERVE_EVENTS_H_
#define TERVOLIN_APPS_SERVE_EVENTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "serve/field_reader.h"
#include "serve/well_status.h"

namespace tervolin::serve {

struct Event {
  std::string well;
  std::string time;  // when it happened: the card after the change or gap, or the last card
  std::string kind;  // "change", "gap" or "silent"
  std::string from, to;  // condition names of a change
  int64_t gap_s = 0;     // length of a gap or of the silence so far
  std::string card;      // the card it links to (padded time)
  int severity = 0;      // of the condition changed to; 4 for silence
};

// A well's events over its cards (oldest first) up to `until` (a padded
// time: the silence is measured to it), newest first.
std::vector<Event> WellEvents(const std::string& well, const std::vector<CardFigures>& cards,
                              const std::string& until, const StatusSettings& settings);

// The events of every well over its recent cards, newest first, at most limit.
std::vector<Event> FieldEvents(const FieldSummary& field, size_t limit);

// The event in words: "gas lock → full", "no card for 6 h", "silent for 3 d 2 h".
std::string EventText(const Event& event);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_EVENTS_H_
