// ReadCards.
#include "cli/read_cards.h"

#include "tervolin/exports.h"
#include "tervolin/gbk.h"

namespace tervolin::app {
namespace {

// The box ReadDataBaseF shows for a statement without rows.
constexpr char kNoRows[] = "数据库中没有数据";

}  // namespace

void FigureListDeleter::operator()(FigureS* list) const { FreeFigureList(list); }

Result<FigureList> ReadCards(const CardFilter& filter, const std::string& extra) {
  Result<std::string> where = FigureConditions(filter, extra);
  if (!where.ok()) return where.status();
  const std::string statement = "SELECT * FROM Figure" + *where + " ORDER BY ID, RQ";
  BoxCollector boxes;
  FigureList cards(ReadDataBaseF(CString(Utf8ToGbk(statement))));
  std::string failure;
  for (const std::string& box : boxes.Take()) {
    if (box == kNoRows) continue;
    failure += failure.empty() ? box : "; " + box;
  }
  if (!failure.empty()) return Status::Database("the library could not read the cards: " + failure);
  return cards;
}

}  // namespace tervolin::app
