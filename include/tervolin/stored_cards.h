// Cards read back from table Figure on a database connection of the
// call's own: ReadStoredCards opens a Database (tervolin/database.h) for
// one ReadCards. Reentrant: each call connects and closes by itself.
// Texts are UTF-8.
#ifndef TERVOLIN_STORED_CARDS_H_
#define TERVOLIN_STORED_CARDS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tervolin/database.h"
#include "tervolin/legacy/records.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// The cards of table Figure the filter selects, as Database::ReadCards
// gives them. connection_text has the form of Setting.ini's pDb. Fails
// with kInvalidArgument for a connection text that does not parse or a
// filter value that does not check out, and with kDatabase when the
// database cannot be reached (the message starts "cannot connect to the
// database") or cannot be read; no message repeats the connection text
// (it may hold a password).
TERVOLIN_EXPORT Result<std::vector<StoredFigure>> ReadStoredCards(std::string_view connection_text,
                                                                  const CardFilter& filter);

// The pDb connection text of folder/Setting.ini, with a relative SQLite
// file taken against folder rather than the current directory. Fails with
// kNotFound when the file or its pDb is missing, kInvalidArgument when the
// text does not parse.
TERVOLIN_EXPORT Result<std::string> FolderConnectionText(const std::string& folder);

}  // namespace tervolin

#endif  // TERVOLIN_STORED_CARDS_H_
