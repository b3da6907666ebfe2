// The loading of a well's newest stored card, with the well's parameters
// and its loading data, as `tervolin well` shows it.
#ifndef TERVOLIN_APPS_FIELD_NEWEST_LOADING_H_
#define TERVOLIN_APPS_FIELD_NEWEST_LOADING_H_

#include <string>

#include "tervolin/database.h"
#include "tervolin/loading.h"

namespace tervolin::app {

struct NewestLoading {
  std::string time;  // the card's, "yyyy-mm-dd hh:mm:ss"
  Loading loading;
};

// The well's newest card read with its points, its pump card computed anew
// on the well's JingCS row, its loading on the well's row of WellLoading
// (where it has one) and its record's wellhead pressure. kNotFound for a
// well without parameters or cards; a card that gives no pump card fails
// as ComputePumpCard does.
Result<NewestLoading> NewestCardLoading(Database& db, const std::string& well);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_NEWEST_LOADING_H_
