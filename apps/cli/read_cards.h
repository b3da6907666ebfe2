// Cards read back through the working folder's Database: as they are
// stored (UTF-8 texts beside each record), or as the list the drawing
// exports take.
#ifndef TERVOLIN_APPS_CLI_READ_CARDS_H_
#define TERVOLIN_APPS_CLI_READ_CARDS_H_

#include <vector>

#include "field/card_filter.h"
#include "field/card_list.h"
#include "tervolin/database.h"
#include "tervolin/status.h"

namespace tervolin::app {

// The cards of table Figure the filter selects (Database::ReadCards on
// Setting.ini's pDb), ordered by well and time; none when no card
// matches. Fails when the filter does not check out or the database
// cannot be read (the library's message in the status).
Result<std::vector<StoredFigure>> ReadStoredCards(const CardFilter& filter);

// The same as the linked list of the drawing exports.
Result<CardList> ReadCards(const CardFilter& filter);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_READ_CARDS_H_
