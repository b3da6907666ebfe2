// ReadPumpFigures.
#include "field/pump_rows.h"

#include <cstdlib>

#include "field/card_filter.h"
#include "field/folder_settings.h"
#include "field/user_time.h"
#include "field/well_params.h"
#include "tervolin/gbk.h"

namespace tervolin::app {
namespace {

// The PumpCard row of a card, as a result.
Result<PumpCardResult> StoredPumpCard(Database& db, const std::string& well,
                                      const std::string& time) {
  // Brings cards together with their PumpCard rows. For one card, the stored row is turned back
  // into a result, or the pump card is computed when that fails; for a listing, the figures are
  // read in bulk into a map. Columns are taken by position in both, so a SELECT list and the
  // indexes below it must change together.
  Result<QueryResult> rows = db.Query(
      "SELECT GrossStroke, NetStroke, Fillage, FluidLoad, Displacement, Condition, Confidence, "
      "PointCount, p FROM PumpCard WHERE ID = ? AND RQ = ?",
      {well, time});
  if (!rows.ok()) return rows.status();
  if (rows->rows.empty()) return Status::NotFound("no PumpCard row");
  const auto& r = rows->rows[0];
  // A NULL column counts as 0.
  auto num = [&](size_t i) { return r[i] ? std::strtod(r[i]->c_str(), nullptr) : 0.0; };
  PumpCardRow row;
  row.well_name = well;
  row.test_time = time;
  row.gross_stroke_m = num(0);
  row.net_stroke_m = num(1);
  row.fillage = num(2);
  row.fluid_load_kn = num(3);
  row.displacement_m3_per_day = num(4);
  row.condition = r[5] ? *r[5] : "";
  row.confidence = num(6);
  row.point_count = static_cast<int>(num(7));
  row.points_hex = r[8] ? *r[8] : "";
  return PumpCardFromRow(row);
}

}  // namespace

// Looks up the well's parameters first, as the surface card cannot be built without them. That
// card is needed for the drawing even when the pump card itself comes from the table.
Result<CardPumpCard> PumpCardOfCard(Database& db, const Figure& card, const std::string& well) {
  Result<std::map<std::string, JingParam>> params = ReadWellParameters(db);
  if (!params.ok()) return params.status();
  auto found = params->find(well);
  if (found == params->end()) {
    return Status::NotFound("well " + well + " has no parameters in JingCS for its pump card");
  }
  Result<PumpCardInput> input = PumpCardInputFromFigure(card, found->second);
  if (!input.ok()) return Status::InvalidArgument("no pump card: " + input.status().message());
  // The time is converted to UTF-8 because the query binds it beside the UTF-8 well name.
  Result<PumpCardResult> pump = StoredPumpCard(db, well, GbkToUtf8(card.RQ.str()));
  // A missing row, a failed query and a row that does not convert all lead to computing, so none
  // of those errors reaches the caller.
  if (!pump.ok()) pump = ComputePumpCard(*input);
  if (!pump.ok()) return Status::InvalidArgument("no pump card: " + pump.status().message());
  return CardPumpCard{std::move(*input), std::move(*pump)};
}

PumpFigures FiguresOf(const PumpCardResult& pump) {
  PumpFigures f;
  f.fillage = pump.fillage;
  f.condition = std::string(PumpConditionName(pump.condition));
  f.confidence = pump.confidence;
  f.gross_stroke_m = pump.gross_stroke_m;
  f.net_stroke_m = pump.net_stroke_m;
  // The result is in newtons and the table in kilonewtons: 12500 N becomes 12.5, matching what
  // ReadPumpFigures delivers.
  f.fluid_load_kn = pump.fluid_load_n / 1000;
  f.displacement_m3_per_day = pump.displacement_m3_per_day;
  return f;
}

// Failure to open or query gives an empty map rather than an error, since these figures only
// supplement the cards.
std::map<std::string, PumpFigures> ReadPumpFigures(const CardFilter& filter) {
  std::map<std::string, PumpFigures> out;
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return out;
  // The condition that is true for every row lets each filter part below append its own AND,
  // whichever parts are present.
  std::string sql =
      "SELECT ID, RQ, Fillage, Condition, Confidence, GrossStroke, NetStroke, FluidLoad, "
      "Displacement FROM PumpCard WHERE 1 = 1";
  std::vector<std::string> params;
  if (filter.well) {
    sql += " AND ID = ?";
    params.push_back(*filter.well);
  }
  if (filter.from) {
    // A time that does not parse adds no condition. The false asks for the start of a bare date,
    // the true further down for its end.
    if (Result<std::string> t = ParseUserTime(*filter.from, false); t.ok()) {
      sql += " AND RQ >= ?";
      params.push_back(*t);
    }
  }
  if (filter.to) {
    if (Result<std::string> t = ParseUserTime(*filter.to, true); t.ok()) {
      sql += " AND RQ <= ?";
      params.push_back(*t);
    }
  }
  Result<QueryResult> rows = (*db)->Query(sql, params);
  if (!rows.ok()) return out;
  for (const auto& row : rows->rows) {
    // Both columns form the key, so a row lacking either cannot be matched to a card.
    if (!row[0] || !row[1]) continue;
    auto num = [&](size_t i) { return row[i] ? std::strtod(row[i]->c_str(), nullptr) : 0.0; };
    PumpFigures f;
    f.fillage = num(2);
    f.condition = row[3] ? *row[3] : "";
    f.confidence = num(4);
    f.gross_stroke_m = num(5);
    f.net_stroke_m = num(6);
    f.fluid_load_kn = num(7);
    f.displacement_m3_per_day = num(8);
    // Lookups must build the key the same way, with the time as the table stores it; a later row
    // with an equal key replaces the earlier one.
    out[*row[0] + '\n' + *row[1]] = f;
  }
  return out;
}

}  // namespace tervolin::app
