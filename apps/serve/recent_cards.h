// The newest cards of every well, for the statuses and events of the wells
// page: one statement that seeks each well's window in the (ID, RQ)
// indexes of Figure and PumpCard, so its cost follows the wells and the
// window, not every card stored.
#ifndef TERVOLIN_APPS_SERVE_RECENT_CARDS_H_
#define TERVOLIN_APPS_SERVE_RECENT_CARDS_H_

#include <map>
#include <string>
#include <vector>

#include "serve/field_reader.h"
#include "tervolin/database.h"
#include "tervolin/status.h"

namespace tervolin::serve {

// By well name: its last `window` cards, oldest first: their times and,
// where PumpCard has them, their pump figures (fillage, condition,
// confidence, displacement; analysed set). A card without a pump card
// carries its time alone.
Result<std::map<std::string, std::vector<CardFigures>>> ReadRecentCards(Database& db, int window);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_RECENT_CARDS_H_
