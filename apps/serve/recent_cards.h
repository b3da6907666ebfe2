// The newest cards of every well, for the statuses and events of the wells
// page: each well's window of recent cards as Database::ReadRecentCards
// reads it from the indexes of Figure and PumpCard (its cost follows the
// wells and the window, not every card stored), as the page's figures.
#ifndef TERVOLIN_APPS_SERVE_RECENT_CARDS_H_
#define TERVOLIN_APPS_SERVE_RECENT_CARDS_H_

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
// where PumpCard has them, their pump figures (condition, confidence;
// fillage and displacement for the newest; analysed set). A card without
// a pump card carries its time alone, as does every card of a database
// made before table PumpCard. Cards after horizon (a padded time) are
// left out. With wells, only theirs are read (a few hundred at most per
// call: each is a bound value).
using RecentCards = std::map<std::string, std::vector<CardFigures>>;
Result<RecentCards> ReadRecentCards(Database& db, int window, const std::string& horizon,
                                    const std::vector<std::string>* wells = nullptr);

// Copies the recent cards (ReadRecentCards' answer) into each well of the
// field that has a newest card (field.wells[i].last), with the pump
// figures of that newest card.
void ApplyRecentCards(const RecentCards& recent, FieldSummary& field);

// Each well's status from its recent cards, as of the field's newest card.
void SummarizeWells(FieldSummary& field);

// The area the surface card encloses, kN·m (the work of one stroke);
// nullopt without points.
std::optional<double> CardArea(const Figure& card);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_RECENT_CARDS_H_
