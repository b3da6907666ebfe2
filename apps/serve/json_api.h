// The JSON API: for scripts and for the well page itself. Texts are
// encoded by nlohmann-json, so any well name is a JSON string.
#ifndef TERVOLIN_APPS_SERVE_JSON_API_H_
#define TERVOLIN_APPS_SERVE_JSON_API_H_

#include <string>
#include <vector>

#include "serve/events.h"
#include "serve/field_reader.h"
#include "serve/pages.h"
#include "serve/request_values.h"

namespace tervolin::serve {

// /api/wells: {"newest", "newest_age_s", "stale", "count", "status_counts",
// "events", "wells": [{well, address, condition, status, status_count,
// window_cards, status_since, last_card_time, last_card_age_s, confidence,
// last: figures, ...}]}
std::string WellsJson(const FieldView& view);

// /api/wells/{well}/cards: {"well", "from", "to", "count", "truncated",
// "cards": [figures...], "events": [...]}
// well_assumed: the well's assumed JingCS columns, given with each card
// as the command's export gives them.
std::string CardsJson(const std::string& well, const Period& period,
                      const std::vector<CardFigures>& cards, bool truncated,
                      const std::vector<Event>& events,
                      const std::vector<std::string>& well_assumed = {});

// /api/wells/{well}/cards/{time}: figures, "surface" and "pump": [[m, kN],
// ...], a "note" on what the condition means, and "diagnosis" (the call,
// runner-up, also present and evidence as the library reads the card now).
std::string CardJson(const std::string& well, const CardDetail& card,
                     const std::vector<std::string>& well_assumed = {});

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_JSON_API_H_
