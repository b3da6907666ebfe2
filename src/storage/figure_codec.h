// Table Figure's row in one place for its readers: the columns in the
// table's order, the select list a read names them by, and the figures of
// a card read back for a summary. The whole row, points included, is read
// as ReadDataBaseF reads it by ReadFigureRow (storage/figure_row.h), over
// the same select list.
#ifndef TERVOLIN_STORAGE_FIGURE_CODEC_H_
#define TERVOLIN_STORAGE_FIGURE_CODEC_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/db_backend.h"
#include "tervolin/database.h"

namespace tervolin {

// ID, RQ, MaxF, MinF, MaxW, MinW, PointCount, chongcheng, chongci, llcl,
// cl, p: the table's order.
const std::array<std::string_view, 12>& FigureColumns();

// The twelve columns of table alias `table`, each under its own name.
// Without points, PointCount reads 0 and p '' (a summary never reads the
// points, which are most of a row).
std::string FigureSelectList(std::string_view table, bool points);

// Reads the figures of fetched rows whose statement named Figure's columns
// as FigureSelectList does, for a summary of cards: no points, and a
// figure that is NULL or not a number reads as 0 (one odd row costs its
// figure, not the page that lists it).
class FigureSummaryDecoder {
 public:
  explicit FigureSummaryDecoder(const std::vector<std::string>& columns);

  // The card's ID and RQ (GBK, as a Figure holds them; well and time in
  // UTF-8) and its figures (as float, as the record holds them).
  StoredFigure Decode(const std::vector<DbValue>& row) const;

 private:
  std::array<std::optional<size_t>, 12> at_;
};

}  // namespace tervolin

#endif  // TERVOLIN_STORAGE_FIGURE_CODEC_H_
