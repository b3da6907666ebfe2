// ReadPumpFigures.
#include "serve/pump_figures.h"

#include <cstdlib>
#include <vector>

namespace tervolin::serve {

// Fetches pump figures with one statement and hands them out card by card. ReadPumpFigures keys
// each row by ID, a line break and RQ; AddPumpFigures builds the same key from the well and
// card.time, so both must spell a time identically. A null database or a failed query gives an
// empty map, and the cards then keep the figures they had.
std::map<std::string, PumpFigures> ReadPumpFigures(Database* db, const std::string& well,
                                                   const std::string& from, const std::string& to) {
  std::map<std::string, PumpFigures> out;
  if (db == nullptr) return out;
  std::string sql =
      "SELECT ID, RQ, Fillage, Condition, Confidence, Displacement, FluidLoad, GrossStroke, "
      "NetStroke FROM PumpCard WHERE RQ >= ? AND RQ <= ?";
  std::vector<std::string> params{from, to};
  if (!well.empty()) {
    // This third placeholder matches the well pushed after from and to; the order of params must
    // follow the statement.
    sql += " AND ID = ?";
    params.push_back(well);
  }
  Result<QueryResult> rows = db->Query(sql, params);
  if (!rows.ok()) return out;
  for (const auto& row : rows->rows) {
    if (!row[0] || !row[1]) continue;
    // A NULL column reads as 0, so a missing figure looks like a stored zero.
    auto num = [&](size_t i) { return row[i] ? std::strtod(row[i]->c_str(), nullptr) : 0.0; };
    PumpFigures f;
    f.fillage = num(2);
    f.condition = row[3] ? *row[3] : "";
    f.confidence = num(4);
    f.displacement_m3d = num(5);
    f.fluid_load_kn = num(6);
    f.gross_stroke_m = num(7);
    f.net_stroke_m = num(8);
    out[*row[0] + '\n' + *row[1]] = std::move(f);
  }
  return out;
}

void AddPumpFigures(const std::map<std::string, PumpFigures>& pump, const std::string& well,
                    CardFigures& card) {
  const auto found = pump.find(well + '\n' + card.time);
  if (found == pump.end()) return;
  const PumpFigures& f = found->second;
  card.fillage = f.fillage;
  card.pump_condition = f.condition;
  card.confidence = f.confidence;
  card.displacement_m3d = f.displacement_m3d;
  card.fluid_load_kn = f.fluid_load_kn;
  card.net_stroke_m = f.net_stroke_m;
}

}  // namespace tervolin::serve
