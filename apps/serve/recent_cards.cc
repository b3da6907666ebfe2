// ReadRecentCards. The statement walks the wells of Figure one index step
// at a time (as the wells statement does) and, per well, finds the time of
// its window's oldest card with a LIMIT/OFFSET seek; the same text runs on
// SQLite and PostgreSQL. It reads Figure's (ID, RQ) index only, never its
// rows (their points make them large): at 1,000 wells x 48 cards the
// figures of each card cost four times the rest. x is materialised, so
// that each well's newest time and window start are sought once (SQLite
// 3.35 and PostgreSQL 12 know the word).
#include "serve/recent_cards.h"

#include <algorithm>
#include <cstdlib>

namespace tervolin::serve {
namespace {

bool ByTime(const CardFigures& a, const CardFigures& b) { return a.time < b.time; }

}  // namespace

Result<std::map<std::string, std::vector<CardFigures>>> ReadRecentCards(Database& db, int window) {
  const int offset = std::max(window, 1) - 1;
  // Every real the database turns into text costs: the fillage and
  // displacement only for each well's newest card, the confidence in
  // thousandths.
  Result<QueryResult> rows = db.Query(
      "WITH RECURSIVE w(ID) AS (SELECT MIN(ID) FROM Figure UNION ALL "
      "SELECT (SELECT MIN(ID) FROM Figure WHERE ID > w.ID) FROM w WHERE w.ID IS NOT NULL), "
      "x AS MATERIALIZED (SELECT ID, (SELECT MAX(g.RQ) FROM Figure g WHERE g.ID = w.ID) AS last, "
      "COALESCE((SELECT g.RQ FROM Figure g WHERE g.ID = w.ID ORDER BY g.RQ DESC LIMIT 1 OFFSET " +
      std::to_string(offset) +
      "), '') AS since FROM w WHERE ID IS NOT NULL) "
      "SELECT f.ID, f.RQ, p.Condition, CAST(ROUND(p.Confidence * 1000) AS INTEGER), "
      "CASE WHEN f.RQ = x.last THEN p.Fillage END, CASE WHEN f.RQ = x.last THEN p.Displacement END "
      "FROM x JOIN Figure f ON f.ID = x.ID AND f.RQ >= x.since "
      "LEFT JOIN PumpCard p ON p.ID = f.ID AND p.RQ = f.RQ");
  if (!rows.ok()) return rows.status();
  std::map<std::string, std::vector<CardFigures>> out;
  std::vector<CardFigures>* cards = nullptr;
  const std::string* well = nullptr;
  for (const auto& row : rows->rows) {
    if (!row[0] || !row[1]) continue;
    auto num = [&](size_t i) { return row[i] ? std::strtod(row[i]->c_str(), nullptr) : 0.0; };
    if (well == nullptr || *well != *row[0]) {
      cards = &out[*row[0]];
      well = &*row[0];
    }
    CardFigures c;
    c.time = *row[1];
    if (row[2]) {
      c.analysed = true;
      c.pump_condition = *row[2];
      c.confidence = num(3) / 1000;
      if (row[4]) c.fillage = num(4);
      if (row[5]) c.displacement_m3d = num(5);
    }
    cards->push_back(std::move(c));
  }
  // In index order as they come, but no statement without ORDER BY
  // promises it (and sorting in the database costs more).
  for (auto& [name, list] : out) {
    if (!std::is_sorted(list.begin(), list.end(), ByTime)) {
      std::stable_sort(list.begin(), list.end(), ByTime);
    }
  }
  return out;
}

}  // namespace tervolin::serve
