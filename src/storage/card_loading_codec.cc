// Table CardLoading's columns, select list, decoder and insert values.
#include "storage/card_loading_codec.h"

#include <cmath>
#include <cstdio>

#include "storage/fetched_columns.h"

namespace tervolin {
namespace {

// Carries a card's loading row to and from table CardLoading, with one column order holding both
// directions together. The enumerators index the name array, the decoder's positions and the
// insert's placeholders, and CardLoadingValues lists its texts in the same order, so a column
// added or moved must change in all of them. For a read, the select list gives each column a
// prefixed name, the decoder finds those names once, and Decode then picks values by position.
enum Column : size_t {
  kId,
  kRq,
  kGoodmanLoading,
  kGoodmanTaper,
  kBottomMinLoad,
  kCompressionLength,
  kPolishedRodPower,
  kPumpPower,
  kIntakePressure,
  kFluidLevel,
  kDepthToFluid,
  kPeakTorque,
  kGearboxLoading,
  kCounterbalanceChange,
  kAssumed,
};

// Keeps six significant digits, so 12345.678 is bound as "12345.7". An absent figure gives "",
// which stays distinct from a computed zero, "0".
std::string Number(const std::optional<double>& v) {
  if (!v) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%.6g", *v);
  return text;
}

}  // namespace

const std::array<std::string_view, 15>& CardLoadingColumns() {
  static const std::array<std::string_view, 15> columns = {
      "ID",         "RQ",           "GoodmanLoading",      "GoodmanTaper",
      "BottomMinLoad", "CompressionLength", "PolishedRodPower", "PumpPower",
      "IntakePressure", "FluidLevel",  "DepthToFluid",       "PeakTorque",
      "GearboxLoading", "CounterbalanceChange", "Assumed"};
  return columns;
}

std::string CardLoadingSelectList(std::string_view table, std::string_view prefix) {
  std::string list;
  for (const std::string_view name : CardLoadingColumns()) {
    if (!list.empty()) list += ", ";
    // With table "l" and prefix "Ld", ID becomes "l.ID AS LdID", which keeps it apart from another
    // joined table's ID. Both arguments enter the SQL as they stand.
    list.append(table).append(".").append(name).append(" AS ").append(prefix).append(name);
  }
  return list;
}

CardLoadingDecoder::CardLoadingDecoder(const std::vector<std::string>& columns,
                                       std::string_view prefix) {
  for (size_t c = 0; c < at_.size(); ++c) {
    // The positions fit only rows of the statement whose column names were passed in.
    at_[c] = ColumnIndex(columns, prefix, CardLoadingColumns()[c]);
  }
}

CardLoadingRow CardLoadingDecoder::Decode(const std::vector<DbValue>& row) const {
  CardLoadingRow r;
  if (const std::string* id = TextAt(row, at_[kId])) r.well_name = *id;
  if (const std::string* rq = TextAt(row, at_[kRq])) r.test_time = *rq;
  r.goodman_loading = FigureAt(row, at_[kGoodmanLoading]);
  // Read as a floating figure and rounded to the nearest whole number, since a plain cast would
  // turn 1.9999 into 1.
  if (const std::optional<double> taper = FigureAt(row, at_[kGoodmanTaper])) {
    r.goodman_taper = static_cast<int>(std::lround(*taper));
  }
  r.bottom_min_load_kn = FigureAt(row, at_[kBottomMinLoad]);
  r.compression_length_m = FigureAt(row, at_[kCompressionLength]);
  r.polished_rod_power_kw = FigureAt(row, at_[kPolishedRodPower]);
  r.pump_power_kw = FigureAt(row, at_[kPumpPower]);
  r.intake_pressure_mpa = FigureAt(row, at_[kIntakePressure]);
  r.fluid_level_m = FigureAt(row, at_[kFluidLevel]);
  r.depth_to_fluid_m = FigureAt(row, at_[kDepthToFluid]);
  r.peak_torque_knm = FigureAt(row, at_[kPeakTorque]);
  r.gearbox_loading = FigureAt(row, at_[kGearboxLoading]);
  r.counterbalance_change = FigureAt(row, at_[kCounterbalanceChange]);
  if (const std::string* assumed = TextAt(row, at_[kAssumed])) r.assumed = *assumed;
  return r;
}

// Values meet their placeholders by position alone, and as all are texts, two swapped figures
// would be stored without an error.
std::vector<std::string> CardLoadingValues(const CardLoadingRow& row) {
  return {row.well_name,
          row.test_time,
          Number(row.goodman_loading),
          row.goodman_taper ? std::to_string(*row.goodman_taper) : std::string(),
          Number(row.bottom_min_load_kn),
          Number(row.compression_length_m),
          Number(row.polished_rod_power_kw),
          Number(row.pump_power_kw),
          Number(row.intake_pressure_mpa),
          Number(row.fluid_level_m),
          Number(row.depth_to_fluid_m),
          Number(row.peak_torque_knm),
          Number(row.gearbox_loading),
          Number(row.counterbalance_change),
          row.assumed};
}

const std::string& CardLoadingInsertSql() {
  static const std::string sql = [] {
    std::string names, values;
    // One index drives both lists, so each name lines up with its placeholder. ID, RQ and Assumed
    // bind without NULLIF, so an empty Assumed is passed on as "", not turned into NULL.
    for (size_t c = 0; c < CardLoadingColumns().size(); ++c) {
      if (c > 0) names += ", ", values += ", ";
      names += CardLoadingColumns()[c];
      // Every figure is bound as text: NULLIF makes "" NULL, the cast a
      // number on both backends.
      values += c == kId || c == kRq || c == kAssumed ? "?"
                : c == kGoodmanTaper                  ? "CAST(NULLIF(?, '') AS integer)"
                                                      : "CAST(NULLIF(?, '') AS double precision)";
    }
    return "INSERT INTO CardLoading (" + names + ") VALUES (" + values + ")";
  }();
  return sql;
}

}  // namespace tervolin
