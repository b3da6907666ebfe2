// Table Figure's columns, select list and summary decoder.
#include "storage/figure_codec.h"

#include <cstdlib>

#include "platform/gbk.h"
#include "storage/fetched_columns.h"

namespace tervolin {
namespace {

// Each value is an index into both FigureColumns() and the decoder's at_, so the order here must
// match that array entry for entry.
enum Column : size_t {
  kId,
  kRq,
  kMaxF,
  kMinF,
  kMaxW,
  kMinW,
  kPointCount,
  kChongcheng,
  kChongci,
  kLlcl,
  kCl,
  kPoints,
};

// The float the text reads as directly (not through a double), as the
// summaries always read it.
float FloatAt(const std::vector<DbValue>& row, std::optional<size_t> at) {
  // std::strtof gives 0 where no number starts the text and ignores what follows one. Going
  // through a double could round twice and change the last bit.
  const std::string* text = TextAt(row, at);
  return text != nullptr ? std::strtof(text->c_str(), nullptr) : 0.0f;
}

}  // namespace

const std::array<std::string_view, 12>& FigureColumns() {
  static const std::array<std::string_view, 12> columns = {
      "ID",         "RQ",         "MaxF",    "MinF", "MaxW", "MinW",
      "PointCount", "chongcheng", "chongci", "llcl", "cl",   "p"};
  return columns;
}

std::string FigureSelectList(std::string_view table, bool points) {
  std::string list;
  for (size_t c = 0; c < FigureColumns().size(); ++c) {
    const std::string_view name = FigureColumns()[c];
    if (!list.empty()) list += ", ";
    // A constant stands in for each column left out, under the same alias, so the result keeps
    // twelve columns. With table "f" the list starts "f.ID AS ID" and ends "'' AS p".
    if (!points && c == kPointCount) {
      list += "0";
    } else if (!points && c == kPoints) {
      list += "''";
    } else {
      list.append(table).append(".").append(name);
    }
    list.append(" AS ").append(name);
  }
  return list;
}

FigureSummaryDecoder::FigureSummaryDecoder(const std::vector<std::string>& columns) {
  // The lookup by name runs once per result, and Decode then reads by position. A column the
  // statement lacks stays nullopt, which reads as NULL.
  for (size_t c = 0; c < at_.size(); ++c) at_[c] = ColumnIndex(columns, "", FigureColumns()[c]);
}

StoredFigure FigureSummaryDecoder::Decode(const std::vector<DbValue>& row) const {
  StoredFigure s;
  // On NULL the member keeps its initial value, and the GBK copies below are made from whatever it
  // then holds.
  if (const std::string* id = TextAt(row, at_[kId])) s.well = *id;
  if (const std::string* rq = TextAt(row, at_[kRq])) s.time = *rq;
  s.card.ID = CString(Utf8ToGbk(s.well));
  s.card.RQ = CString(Utf8ToGbk(s.time));
  s.card.MaxF = FloatAt(row, at_[kMaxF]);
  s.card.MinF = FloatAt(row, at_[kMinF]);
  s.card.MaxW = FloatAt(row, at_[kMaxW]);
  s.card.MinW = FloatAt(row, at_[kMinW]);
  s.card.chongcheng = FloatAt(row, at_[kChongcheng]);
  s.card.chongci = FloatAt(row, at_[kChongci]);
  s.card.llcl = FloatAt(row, at_[kLlcl]);
  s.card.cl = FloatAt(row, at_[kCl]);
  // Computed, not read from the row: cl 30 and llcl 40 give 0.75. The test avoids dividing by zero
  // when llcl is missing or unreadable.
  s.card.bx = s.card.llcl > 0 ? s.card.cl / s.card.llcl : 0.0f;
  s.card.PointCount = 0;
  return s;
}

}  // namespace tervolin
