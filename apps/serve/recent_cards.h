// The newest cards of every well, for the statuses and events of the wells
// page: one statement that seeks each well's window in the (ID, RQ)
// indexes of Figure and PumpCard, so its cost follows the wells and the
// window, not every card stored.
#ifndef TERVOLIN_APPS_SERVE_RECENT_CARDS_H_
#define TERVOLIN_APPS_SERVE_RECENT_CARDS_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "serve/field_reader.h"
#include "tervolin/database.h"
#include "tervolin/records.h"
#include "tervolin/status.h"

namespace tervolin::serve {

// By well name: its last `window` cards, oldest first: their times and,
// where PumpCard has them, their pump figures (fillage, condition,
// confidence, displacement; analysed set). A card without a pump card
// carries its time alone.
// Runs a statement (values bound) on the field's database.
using QueryFunction =
    std::function<Result<QueryResult>(const std::string& sql, const std::vector<std::string>&)>;

// A database made before table PumpCard gives the times alone.
// Cards after horizon (a padded time) are left out. With wells, only
// theirs are read (a few hundred at most per call: each is a bound value).
using RecentCards = std::map<std::string, std::vector<CardFigures>>;
Result<RecentCards> ReadRecentCards(const QueryFunction& query, int window,
                                    const std::string& horizon,
                                    const std::vector<std::string>* wells = nullptr);

// Reads the recent cards of field.settings.window_cards into each well of
// the field that has a newest card (field.wells[i].last), with the pump
// figures of that newest card.
Status AddRecentCards(const QueryFunction& query, const std::string& horizon,
                      FieldSummary& field);
// The same from cards read before (ReadRecentCards' answer; copied).
void ApplyRecentCards(const RecentCards& recent, FieldSummary& field);

// Each well's status from its recent cards, as of the field's newest card.
void SummarizeWells(FieldSummary& field);

// The area the surface card encloses, kN·m (the work of one stroke);
// nullopt without points.
std::optional<double> CardArea(const Figure& card);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_RECENT_CARDS_H_
