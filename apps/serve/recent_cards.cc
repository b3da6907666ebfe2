// ReadRecentCards, the statuses and the card area. The statement walks the wells of Figure one index step
// at a time (as the wells statement does) and, per well, finds the time of
// its window's oldest card with a LIMIT/OFFSET seek; the same text runs on
// SQLite and PostgreSQL. It reads Figure's (ID, RQ) index only, never its
// rows (their points make them large): at 1,000 wells x 48 cards the
// figures of each card cost four times the rest. x is materialised, so
// that each well's newest time and window start are sought once (SQLite
// 3.35 and PostgreSQL 12 know the word).
#include "serve/recent_cards.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "serve/attention.h"

namespace tervolin::serve {
namespace {

bool ByTime(const CardFigures& a, const CardFigures& b) { return a.time < b.time; }

// Whether a statement failed for want of table PumpCard (SQLite names it,
// PostgreSQL folds it to lower case).
bool MissingPumpCard(const Status& status) {
  std::string m = status.message();
  for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return m.find("pumpcard") != std::string::npos;
}

}  // namespace

Result<std::map<std::string, std::vector<CardFigures>>> ReadRecentCards(const QueryFunction& query,
                                                                        int window,
                                                                        const std::string& horizon) {
  const int offset = std::max(window, 1) - 1;
  // Every real the database turns into text costs: the fillage and
  // displacement only for each well's newest card, the confidence in
  // thousandths.
  const std::string walk =
      "WITH RECURSIVE w(ID) AS (SELECT MIN(ID) FROM Figure UNION ALL "
      "SELECT (SELECT MIN(ID) FROM Figure WHERE ID > w.ID) FROM w WHERE w.ID IS NOT NULL), "
      "x AS MATERIALIZED (SELECT ID, (SELECT MAX(g.RQ) FROM Figure g WHERE g.ID = w.ID AND "
      "g.RQ <= ?) AS last, COALESCE((SELECT g.RQ FROM Figure g WHERE g.ID = w.ID AND g.RQ <= ? "
      "ORDER BY g.RQ DESC LIMIT 1 OFFSET " +
      std::to_string(offset) + "), '') AS since FROM w WHERE ID IS NOT NULL) ";
  Result<QueryResult> rows = query(
      walk +
          "SELECT f.ID, f.RQ, p.Condition, CAST(ROUND(p.Confidence * 1000) AS INTEGER), "
          "CASE WHEN f.RQ = x.last THEN p.Fillage END, CASE WHEN f.RQ = x.last THEN "
          "p.Displacement END FROM x JOIN Figure f ON f.ID = x.ID AND f.RQ >= x.since AND "
          "f.RQ <= x.last LEFT JOIN PumpCard p ON p.ID = f.ID AND p.RQ = f.RQ",
      {horizon, horizon});
  if (!rows.ok() && MissingPumpCard(rows.status())) {
    rows = query(walk + "SELECT f.ID, f.RQ FROM x JOIN Figure f ON f.ID = x.ID AND "
                        "f.RQ >= x.since AND f.RQ <= x.last",
                 {horizon, horizon});
  }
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
    if (row.size() > 5 && row[2]) {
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

Status AddRecentCards(const QueryFunction& query, const std::string& horizon,
                      FieldSummary& field) {
  Result<std::map<std::string, std::vector<CardFigures>>> recent =
      ReadRecentCards(query, field.settings.window_cards, horizon);
  if (!recent.ok()) return recent.status();
  for (WellSummary& well : field.wells) {
    const auto found = recent->find(well.name);
    if (found == recent->end() || !well.last) continue;
    well.recent = std::move(found->second);
    // A card without a pump card is taken as analysed as the newest (the
    // well's parameters decide both).
    for (CardFigures& r : well.recent) {
      if (r.pump_condition.empty()) r.analysed = well.last->analysed;
    }
    if (!well.recent.empty() && well.recent.back().time == well.last->time) {
      const CardFigures& r = well.recent.back();
      well.last->fillage = r.fillage;
      well.last->pump_condition = r.pump_condition;
      well.last->confidence = r.confidence;
      well.last->displacement_m3d = r.displacement_m3d;
    }
  }
  return Status::Ok();
}

void SummarizeWells(FieldSummary& field) {
  for (WellSummary& well : field.wells) {
    std::vector<StatusCard> cards;
    cards.reserve(well.recent.size());
    for (const CardFigures& c : well.recent) {
      cards.push_back({c.time, ConditionOf(c).name, c.confidence});
    }
    well.status = SummarizeWell(cards, field.newest, field.settings);
  }
}

std::optional<double> CardArea(const Figure& card) {
  const int n = std::clamp(card.PointCount, 0, kMaxCardPoints);
  if (n < 3) return std::nullopt;
  double twice = 0;
  for (int i = 0; i < n; ++i) {
    const CardPoint& a = card.Points[i];
    const CardPoint& b = card.Points[(i + 1) % n];
    twice += static_cast<double>(a.W) * b.F - static_cast<double>(b.W) * a.F;
  }
  return std::fabs(twice) / 2 * card.chongcheng / 100.0;
}

}  // namespace tervolin::serve
