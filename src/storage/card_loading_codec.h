// Table CardLoading's row (tervolin::CardLoadingRow) in one place: its
// columns in the table's order, the select list a read names them by,
// the row read back from fetched rows, and the texts an insert binds.
// Every reader and writer of the table is built from these.
#ifndef TERVOLIN_STORAGE_CARD_LOADING_CODEC_H_
#define TERVOLIN_STORAGE_CARD_LOADING_CODEC_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/db_backend.h"
#include "tervolin/loading.h"

namespace tervolin {

// ID, RQ, GoodmanLoading, GoodmanTaper, BottomMinLoad, CompressionLength,
// PolishedRodPower, PumpPower, IntakePressure, FluidLevel, DepthToFluid,
// PeakTorque, GearboxLoading, CounterbalanceChange, Assumed: the table's
// order.
const std::array<std::string_view, 15>& CardLoadingColumns();

// The columns of table alias `table`, each named prefix + column.
std::string CardLoadingSelectList(std::string_view table, std::string_view prefix);

// Reads the loading rows of fetched rows whose statement named the columns
// with CardLoadingSelectList's prefix. Columns left out read as NULL.
class CardLoadingDecoder {
 public:
  CardLoadingDecoder(const std::vector<std::string>& columns, std::string_view prefix);

  // The row; a figure that is NULL, not a number or not finite is none
  // (not computed for the card), a NULL Assumed empty.
  CardLoadingRow Decode(const std::vector<DbValue>& row) const;

 private:
  std::array<std::optional<size_t>, 15> at_;
};

// The texts an insert binds, in CardLoadingColumns' order (UTF-8; figures
// as "%.6g", an absent one as "", which the insert stores as NULL).
std::vector<std::string> CardLoadingValues(const CardLoadingRow& row);

// "INSERT INTO CardLoading (<the columns>) VALUES (...)", each figure
// cast from its text on either backend ("" as NULL).
const std::string& CardLoadingInsertSql();

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_CARD_LOADING_CODEC_H_
