// ReadRecentCards. The statement walks the wells of Figure one index step
// at a time (as the wells statement does) and, per well, finds the time of
// its window's oldest card with a LIMIT/OFFSET seek; the same text runs on
// SQLite and PostgreSQL.
#include "serve/recent_cards.h"

#include <algorithm>
#include <cstdlib>

namespace tervolin::serve {
namespace {

constexpr double kAnalysedMark = 1e-07;

}  // namespace

Result<std::map<std::string, std::vector<CardFigures>>> ReadRecentCards(Database& db, int window) {
  const int offset = std::max(window, 1) - 1;
  Result<QueryResult> rows = db.Query(
      "WITH RECURSIVE w(ID) AS (SELECT MIN(ID) FROM Figure UNION ALL "
      "SELECT (SELECT MIN(ID) FROM Figure WHERE ID > w.ID) FROM w WHERE w.ID IS NOT NULL) "
      "SELECT f.ID, f.RQ, f.llcl, f.cl, p.Fillage, p.Condition, p.Confidence, p.Displacement "
      "FROM w JOIN Figure f ON f.ID = w.ID AND f.RQ >= COALESCE((SELECT g.RQ FROM Figure g "
      "WHERE g.ID = w.ID ORDER BY g.RQ DESC LIMIT 1 OFFSET " +
      std::to_string(offset) +
      "), '') LEFT JOIN PumpCard p ON p.ID = f.ID AND p.RQ = f.RQ ORDER BY f.ID, f.RQ");
  if (!rows.ok()) return rows.status();
  std::map<std::string, std::vector<CardFigures>> out;
  for (const auto& row : rows->rows) {
    if (!row[0] || !row[1]) continue;
    auto num = [&](size_t i) { return row[i] ? std::strtod(row[i]->c_str(), nullptr) : 0.0; };
    CardFigures c;
    c.time = *row[1];
    c.theoretical_m3d = num(2);
    c.production_m3d = num(3);
    c.analysed = c.theoretical_m3d > kAnalysedMark;
    c.efficiency = c.analysed ? c.production_m3d / c.theoretical_m3d : 0.0;
    if (row[5]) {
      c.fillage = num(4);
      c.pump_condition = *row[5];
      c.confidence = num(6);
      c.displacement_m3d = num(7);
    }
    out[*row[0]].push_back(std::move(c));
  }
  return out;
}

}  // namespace tervolin::serve
