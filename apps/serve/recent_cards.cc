// ReadRecentCards, the statuses and the card area. The statement walks the
// wells of Figure one index step at a time (as the wells statement does)
// and, per well, finds the time of its window's oldest card with a
// LIMIT/OFFSET seek; the same text runs on SQLite and PostgreSQL. It reads
// indexes only, never rows (their points make them large): Figure's
// (ID, RQ) and PumpCard_Figures; at 1,000 wells x 48 cards reading
// PumpCard's rows cost ten times the rest. x is materialised, so
// that each well's newest time and window start are sought once (SQLite
// 3.35 and PostgreSQL 12 know the word).
#include "serve/recent_cards.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>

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

Result<RecentCards> ReadRecentCards(const QueryFunction& query, int window,
                                    const std::string& horizon,
                                    const std::vector<std::string>* wells) {
  const int offset = std::max(window, 1) - 1;
  std::string named;
  std::vector<std::string> params;
  if (wells != nullptr) {
    if (wells->empty()) return RecentCards();
    for (const std::string& well : *wells) {
      named += named.empty() ? "VALUES (?)" : ", (?)";
      params.push_back(well);
    }
  }
  params.push_back(horizon);
  params.push_back(horizon);
  // Every real the database turns into text costs: the fillage and
  // displacement only for each well's newest card, the confidence in
  // thousandths.
  const std::string walk =
      std::string("WITH RECURSIVE w(ID) AS (") +
      (wells != nullptr ? named
                        : "SELECT MIN(ID) FROM Figure UNION ALL SELECT (SELECT MIN(ID) FROM "
                          "Figure WHERE ID > w.ID) FROM w WHERE w.ID IS NOT NULL") +
      "), x AS MATERIALIZED (SELECT ID, (SELECT MAX(g.RQ) FROM Figure g WHERE g.ID = w.ID AND "
      "g.RQ <= ?) AS last, COALESCE((SELECT g.RQ FROM Figure g WHERE g.ID = w.ID AND g.RQ <= ? "
      "ORDER BY g.RQ DESC LIMIT 1 OFFSET " +
      std::to_string(offset) + "), '') AS since FROM w WHERE ID IS NOT NULL) ";
  // The window's pump figures by a range of PumpCard's own (not one
  // lookup per card), so that they come from index PumpCard_Figures alone,
  // never the rows with their points; and the times of the window's cards
  // without a pump card, from the indexes alone. The two are merged here.
  const std::string times =
      "SELECT 0, f.ID, f.RQ, NULL, NULL, NULL, NULL FROM x JOIN Figure f ON f.ID = x.ID AND "
      "f.RQ >= x.since AND f.RQ <= x.last";
  Result<QueryResult> rows = query(
      walk + times +
          " AND NOT EXISTS (SELECT 1 FROM PumpCard q WHERE q.ID = f.ID AND q.RQ = f.RQ)"
          " UNION ALL SELECT 1, p.ID, p.RQ, p.Condition, CAST(ROUND(p.Confidence * 1000) AS "
          "INTEGER), CASE WHEN p.RQ = x.last THEN p.Fillage END, CASE WHEN p.RQ = x.last THEN "
          "p.Displacement END FROM x JOIN PumpCard p ON p.ID = x.ID AND p.RQ >= x.since AND "
          "p.RQ <= x.last",
      params);
  if (!rows.ok() && MissingPumpCard(rows.status())) rows = query(walk + times, params);
  if (!rows.ok()) return rows.status();
  RecentCards out, pumps;
  std::vector<CardFigures>* cards = nullptr;
  const std::string* well = nullptr;
  bool pump = false;
  for (const auto& row : rows->rows) {
    if (row.size() < 7 || !row[0] || !row[1] || !row[2]) continue;
    auto num = [&](size_t i) { return row[i] ? std::strtod(row[i]->c_str(), nullptr) : 0.0; };
    const bool is_pump = *row[0] == "1";
    if (well == nullptr || *well != *row[1] || pump != is_pump) {
      cards = &(is_pump ? pumps : out)[*row[1]];
      well = &*row[1];
      pump = is_pump;
    }
    CardFigures c;
    c.time = *row[2];
    // A pump card without a condition leaves its card's time alone.
    if (is_pump && row[3]) {
      c.analysed = true;
      c.pump_condition = *row[3];
      c.confidence = num(4) / 1000;
      if (row[5]) c.fillage = num(5);
      if (row[6]) c.displacement_m3d = num(6);
    }
    cards->push_back(std::move(c));
  }
  // In index order as they come, but no statement without ORDER BY
  // promises it (and sorting in the database costs more).
  for (auto* lists : {&out, &pumps}) {
    for (auto& [name, list] : *lists) {
      if (!std::is_sorted(list.begin(), list.end(), ByTime)) {
        std::stable_sort(list.begin(), list.end(), ByTime);
      }
    }
  }
  for (auto& [name, list] : pumps) {
    std::vector<CardFigures>& all = out[name];
    if (all.empty()) {
      all = std::move(list);
      continue;
    }
    std::vector<CardFigures> merged;
    merged.reserve(all.size() + list.size());
    std::merge(std::make_move_iterator(all.begin()), std::make_move_iterator(all.end()),
               std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()),
               std::back_inserter(merged), ByTime);
    all = std::move(merged);
  }
  return out;
}

Status AddRecentCards(const QueryFunction& query, const std::string& horizon,
                      FieldSummary& field) {
  Result<RecentCards> recent = ReadRecentCards(query, field.settings.window_cards, horizon);
  if (!recent.ok()) return recent.status();
  ApplyRecentCards(*recent, field);
  return Status::Ok();
}

void ApplyRecentCards(const RecentCards& recent, FieldSummary& field) {
  for (WellSummary& well : field.wells) {
    const auto found = recent.find(well.name);
    if (found == recent.end() || !well.last) continue;
    well.recent = found->second;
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
