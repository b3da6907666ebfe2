// Table PumpCard's columns, select list, decoder and insert values.
#include "storage/pump_card_codec.h"

#include <cstdio>

#include "storage/fetched_columns.h"

namespace tervolin {
namespace {

// The values index both PumpCardColumns and the decoder's at_, so their order must match the
// column array. A new column needs its place here, in that array and its size, and in
// PumpCardValues.
enum Column : size_t {
  kId,
  kRq,
  kGrossStroke,
  kNetStroke,
  kFillage,
  kFluidLoad,
  kDisplacement,
  kCondition,
  kConfidence,
  kPointCount,
  kPoints,
};

// Keeps six significant digits: 1234.5678 becomes 1234.57. The longest results, such as
// -1.23457e-308, fit the buffer easily.
std::string Number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

}  // namespace

const std::array<std::string_view, 11>& PumpCardColumns() {
  static const std::array<std::string_view, 11> columns = {
      "ID",           "RQ",        "GrossStroke", "NetStroke",  "Fillage", "FluidLoad",
      "Displacement", "Condition", "Confidence",  "PointCount", "p"};
  return columns;
}

std::string PumpCardSelectList(std::string_view table, std::string_view prefix, bool points) {
  std::string list;
  for (size_t c = 0; c < PumpCardColumns().size(); ++c) {
    // A decoder on such a list finds neither column, so point_count reads as 0 and points_hex
    // stays empty.
    if (!points && (c == kPointCount || c == kPoints)) continue;
    const std::string_view name = PumpCardColumns()[c];
    if (!list.empty()) list += ", ";
    // The prefix keeps these names apart from a joined table's own ID or RQ; the decoder must be
    // given the same one.
    list.append(table).append(".").append(name).append(" AS ").append(prefix).append(name);
  }
  return list;
}

// Finds each column's position once, so that Decode can index every row without searching names.
PumpCardDecoder::PumpCardDecoder(const std::vector<std::string>& columns,
                                 std::string_view prefix) {
  for (size_t c = 0; c < at_.size(); ++c) at_[c] = ColumnIndex(columns, prefix, PumpCardColumns()[c]);
}

// Well and time come from the caller; the row's own ID only shows whether a card exists, and its
// RQ is not read.
std::optional<PumpCardRow> PumpCardDecoder::Decode(const std::vector<DbValue>& row,
                                                   std::string well, std::string time) const {
  // This must come before the figures: in an unmatched left join they are all NULL and would read
  // as a card of zeros.
  if (TextAt(row, at_[kId]) == nullptr) return std::nullopt;
  PumpCardRow p;
  p.well_name = std::move(well);
  p.test_time = std::move(time);
  p.gross_stroke_m = NumberAt(row, at_[kGrossStroke]);
  p.net_stroke_m = NumberAt(row, at_[kNetStroke]);
  p.fillage = NumberAt(row, at_[kFillage]);
  p.fluid_load_kn = NumberAt(row, at_[kFluidLoad]);
  p.displacement_m3_per_day = NumberAt(row, at_[kDisplacement]);
  if (const std::string* condition = TextAt(row, at_[kCondition])) p.condition = *condition;
  p.confidence = NumberAt(row, at_[kConfidence]);
  p.point_count = static_cast<int>(NumberAt(row, at_[kPointCount]));
  if (const std::string* points = TextAt(row, at_[kPoints])) p.points_hex = *points;
  return p;
}

// The insert's marks bind by position, so a value out of order would land in another column.
std::vector<std::string> PumpCardValues(const PumpCardRow& row) {
  return {row.well_name,
          row.test_time,
          Number(row.gross_stroke_m),
          Number(row.net_stroke_m),
          Number(row.fillage),
          Number(row.fluid_load_kn),
          Number(row.displacement_m3_per_day),
          row.condition,
          Number(row.confidence),
          std::to_string(row.point_count),
          row.points_hex};
}

const std::string& PumpCardInsertSql() {
  static const std::string sql = [] {
    std::string names, marks;
    for (const std::string_view name : PumpCardColumns()) {
      // Both strings grow together, so testing names alone is enough to place the separators in
      // each.
      if (!names.empty()) names += ", ", marks += ", ";
      names += name;
      marks += "?";
    }
    return "INSERT INTO PumpCard (" + names + ") VALUES (" + marks + ")";
  }();
  return sql;
}

}  // namespace tervolin
