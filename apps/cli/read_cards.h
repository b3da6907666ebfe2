// Cards read back through ReadDataBaseF with a statement built from the
// user's filter.
#ifndef TERVOLIN_APPS_CLI_READ_CARDS_H_
#define TERVOLIN_APPS_CLI_READ_CARDS_H_

#include <memory>
#include <string>

#include "cli/console.h"
#include "field/card_filter.h"
#include "tervolin/records.h"
#include "tervolin/status.h"

namespace tervolin::app {

struct FigureListDeleter {
  void operator()(FigureS* list) const;
};
using FigureList = std::unique_ptr<FigureS, FigureListDeleter>;

// The cards of table Figure the filter selects, with extra conditions
// (safe SQL) added, ordered by well and time. An empty list (null) when no
// card matches. Fails when the filter does not check out, or when the
// library reports a database failure (its message in the status).
Result<FigureList> ReadCards(const CardFilter& filter, const std::string& extra = {});

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_READ_CARDS_H_
