// One row of table Figure read into a card, the way ReadDataBaseF reads
// it, for every reader of that table.
#ifndef TERVOLIN_STORAGE_FIGURE_ROW_H_
#define TERVOLIN_STORAGE_FIGURE_ROW_H_

#include <cstdint>
#include <vector>

#include "storage/row_source.h"
#include "tervolin/records.h"

namespace tervolin {

// Reads the row into card: the twelve columns in the table's
// order, bx computed, the points decoded from p (bytes is a work buffer).
// Raises DbError for a column missing, NULL or not convertible; false
// when p has an odd length. card's fields may be partly written either way.
bool ReadFigureRow(const RowSource& conn, Figure& card, std::vector<uint8_t>* bytes);

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_FIGURE_ROW_H_
