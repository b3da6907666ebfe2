// ReadStoredCards and ReadCards.
#include "cli/read_cards.h"

#include "field/folder_settings.h"

namespace tervolin::app {

// The database is opened for this one read and closed on return, so each call opens it anew.
Result<std::vector<StoredFigure>> ReadStoredCards(const CardFilter& filter) {
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return db.status();
  return (*db)->ReadCards(filter);
}

Result<CardList> ReadCards(const CardFilter& filter) {
  Result<std::vector<StoredFigure>> cards = ReadStoredCards(filter);
  if (!cards.ok()) return cards.status();
  // cards is given up to the list and not used afterwards.
  return CardList(std::move(*cards));
}

}  // namespace tervolin::app
