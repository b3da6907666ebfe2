// The JSON API: for scripts and for the well page itself. Texts are
// encoded by nlohmann-json, so any well name is a JSON string.
#ifndef TERVOLIN_APPS_SERVE_API_H_
#define TERVOLIN_APPS_SERVE_API_H_

#include <string>
#include <vector>

#include "serve/field_reader.h"
#include "serve/request_values.h"

namespace tervolin::serve {

// /api/wells: {"newest", "count", "wells": [{name, address, condition, ...}]}
std::string WellsJson(const FieldSummary& field);

// /api/wells/{well}/cards: {"well", "from", "to", "count", "truncated",
// "cards": [figures...]}
std::string CardsJson(const std::string& well, const Period& period,
                      const std::vector<CardFigures>& cards, bool truncated);

// /api/wells/{well}/cards/{time}: figures and "surface": [[m, kN], ...].
std::string CardJson(const std::string& well, const CardDetail& card);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_API_H_
