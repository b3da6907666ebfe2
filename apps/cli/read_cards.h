// Cards read back through the working folder's Database, as the list the
// drawing exports take.
#ifndef TERVOLIN_APPS_CLI_READ_CARDS_H_
#define TERVOLIN_APPS_CLI_READ_CARDS_H_

#include "field/card_filter.h"
#include "field/card_list.h"
#include "tervolin/status.h"

namespace tervolin::app {

// The cards of table Figure the filter selects (Database::ReadCards on
// Setting.ini's pDb), ordered by well and time; an empty list when no card
// matches. Fails when the filter does not check out or the database
// cannot be read (the library's message in the status).
Result<CardList> ReadCards(const CardFilter& filter);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_READ_CARDS_H_
