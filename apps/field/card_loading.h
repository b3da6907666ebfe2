// A card's loading as it is stored beside its pump card (table
// CardLoading): computed on the well's loading data the way `tervolin
// well` computes it for a stored card, and turned into the row.
#ifndef TERVOLIN_APPS_FIELD_CARD_LOADING_H_
#define TERVOLIN_APPS_FIELD_CARD_LOADING_H_

#include <map>
#include <optional>
#include <string>

#include "tervolin/database.h"
#include "tervolin/loading.h"
#include "tervolin/pump_card.h"

namespace tervolin::app {

// The loading data of the wells that have a row in WellLoading (a row
// that does not parse is left out: its wells are computed without it).
// Empty when there is no table WellLoading.
std::map<std::string, LoadingWell> ReadLoadingWells(Database& db);

// The row of a computed loading.
CardLoadingRow CardLoadingRowOf(const Loading& loading, std::string well, std::string time);

// The stored card's loading row: input as it gave pump, well the well's
// WellLoading data (null: none). The card's times are the decoder's and
// the tubing-head pressure the well record's; a unit or grades that do not
// fit the card are left out. nullopt when no loading can be computed.
std::optional<CardLoadingRow> StoredCardLoading(const PumpCardInput& input,
                                                const PumpCardResult& pump,
                                                const LoadingWell* well, std::string well_name,
                                                std::string time);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_CARD_LOADING_H_
