// Cards read back from table Figure on a database connection of the
// call's own: no Setting.ini of the current directory, no message box, no
// log, nothing shared with the exports. Reentrant: each call connects and
// closes by itself. Texts are UTF-8.
#ifndef TERVOLIN_STORED_CARDS_H_
#define TERVOLIN_STORED_CARDS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tervolin/records.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// Which cards to read. Every value reaches the database as a bound
// parameter, never as statement text.
struct StoredFigureFilter {
  std::optional<std::string> well;  // the well name, exactly
  // Test times, inclusive: "yyyy-mm-dd hh:mm:ss" or a day "yyyy-mm-dd"
  // (from its start for start, to its end for end).
  std::optional<std::string> start;
  std::optional<std::string> end;
};

// A card as the table holds it. card.ID and card.RQ are GBK as in every
// Figure; well and time are the same texts in UTF-8.
struct StoredFigure {
  Figure card;
  std::string well;
  std::string time;
};

// The cards of table Figure the filter selects, ordered by well and time,
// read row by row as ReadDataBaseF reads them. connection_text has the
// form of Setting.ini's pDb. Fails with kInvalidArgument for a connection
// text that does not parse or a filter value that does not check out, and
// with kDatabase when the database cannot be reached, refuses the query or
// holds a row that cannot be read (the message names the row); no message
// repeats the connection text (it may hold a password).
TERVOLIN_EXPORT Result<std::vector<StoredFigure>> ReadStoredCards(std::string_view connection_text,
                                                                  const StoredFigureFilter& filter);

// The pDb connection text of folder/Setting.ini, with a relative SQLite
// file taken against folder rather than the current directory. Fails with
// kNotFound when the file or its pDb is missing, kInvalidArgument when the
// text does not parse.
TERVOLIN_EXPORT Result<std::string> FolderConnectionText(const std::string& folder);

}  // namespace tervolin

#endif  // TERVOLIN_STORED_CARDS_H_
