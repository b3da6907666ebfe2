// Table PumpCard's row (tervolin::PumpCardRow) in one place: its columns
// in the table's order, the select list a read names them by, the row
// read back from fetched rows, and the texts an insert binds. Every
// reader and writer of the table is built from these.
#ifndef TERVOLIN_STORAGE_PUMP_CARD_CODEC_H_
#define TERVOLIN_STORAGE_PUMP_CARD_CODEC_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/db_backend.h"
#include "tervolin/pump_card.h"

namespace tervolin {

// ID, RQ, GrossStroke, NetStroke, Fillage, FluidLoad, Displacement,
// Condition, Confidence, PointCount, p: the table's order.
const std::array<std::string_view, 11>& PumpCardColumns();

// The columns of table alias `table`, each named prefix + column
// ("pc.GrossStroke AS PcGrossStroke, ..."). Without points, PointCount
// and p are left out (the points are most of a row).
std::string PumpCardSelectList(std::string_view table, std::string_view prefix, bool points);

// Reads the pump cards of fetched rows whose statement named the columns
// with PumpCardSelectList's prefix. Columns the statement left out read
// as NULL.
class PumpCardDecoder {
 public:
  PumpCardDecoder(const std::vector<std::string>& columns, std::string_view prefix);

  // The row's pump card under the given well and time, or nullopt when
  // its ID is NULL (a left join found none). A NULL figure reads as 0, a
  // NULL condition or points text as empty.
  std::optional<PumpCardRow> Decode(const std::vector<DbValue>& row, std::string well,
                                    std::string time) const;

 private:
  std::array<std::optional<size_t>, 11> at_;
};

// The texts an insert binds, in PumpCardColumns' order (UTF-8; numbers as
// "%.6g", the point count as an integer).
std::vector<std::string> PumpCardValues(const PumpCardRow& row);

// "INSERT INTO PumpCard (<the columns>) VALUES (?, ...)".
const std::string& PumpCardInsertSql();

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_PUMP_CARD_CODEC_H_
