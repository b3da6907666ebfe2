// An event as one JSON object, the same for `tervolin watch` and the
// viewer's event lines: id, well, kind, time and card (table times), from
// and to (condition names), urgency, text, and for no_data the silence
// allowed.
#ifndef TERVOLIN_APPS_FIELD_EVENT_JSON_H_
#define TERVOLIN_APPS_FIELD_EVENT_JSON_H_

#include <string>
#include <vector>

#include "field/field_advice.h"
#include "tervolin/well_events.h"

namespace tervolin::app {

std::string EventJson(const WellEvent& event);

// Every well's events in the order of the cards they come from (then by
// well, then kind), for feeds and lines. That order is the one an id
// holds (<well>/<card time>/<kind>), so the events after a given one can
// be found even when it is no longer listed (a silence a card has ended).
std::vector<const WellEvent*> FieldEvents(const FieldAdvice& field);

// Whether a comes before b in that order: (card time, well, kind's rank).
bool EventBefore(const WellEvent& a, const WellEvent& b);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_EVENT_JSON_H_
