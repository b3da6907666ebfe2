// The summary reads. The wells are walked one index step at a time (a
// recursive step per well) instead of grouping every card: a few
// milliseconds per thousand wells rather than a scan of all cards. Each
// well's window of recent cards is found with a LIMIT/OFFSET seek, and its
// pump figures come from index PumpCard_Figures alone; at 1,000 wells x 48
// cards reading PumpCard's rows cost ten times the rest. The same texts
// run on SQLite and PostgreSQL (MATERIALIZED: SQLite 3.35, PostgreSQL 12).
// A failure keeps the backend's code and words, which the viewer shows.
#include "storage/summary_reads.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "storage/card_loading_codec.h"
#include "storage/card_reads.h"
#include "storage/fetched_columns.h"
#include "storage/figure_codec.h"
#include "storage/pump_card_codec.h"

namespace tervolin {
namespace {

// The recursive walk over the wells of table Figure, as "w(ID)".
constexpr char kEveryWell[] =
    "WITH RECURSIVE w(ID) AS (SELECT MIN(ID) FROM Figure UNION ALL "
    "SELECT (SELECT MIN(ID) FROM Figure WHERE ID > w.ID) FROM w WHERE w.ID IS NOT NULL) ";

constexpr char kPumpPrefix[] = "Pc";

Result<DbRows> Run(DbBackend& backend, const std::string& sql,
                   const std::vector<std::string>& params) {
  DbRows rows;
  try {
    backend.Run(sql, params, &rows);
  } catch (const DbError& e) {
    return StatusOfDbError(e);
  }
  return rows;
}

// Whether the database has no table PumpCard (one made before it), so
// that a statement that needs it is run without instead.
bool PumpCardAbsent(DbBackend& backend, bool postgres) {
  Result<DbRows> rows =
      postgres ? Run(backend, "SELECT to_regclass('pumpcard') IS NULL AS absent", {})
               : Run(backend,
                     "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name = "
                     "'PumpCard' COLLATE NOCASE",
                     {});
  if (!rows.ok()) return false;  // the first failure stands
  if (!postgres) return rows->rows.empty();
  const std::string* absent = rows->rows.empty() ? nullptr : TextAt(rows->rows[0], 0);
  return absent != nullptr && (*absent == "t" || *absent == "true" || *absent == "1");
}

// Runs the statement with table PumpCard, or without it on a database
// that has none.
Result<DbRows> RunWithPumpCards(DbBackend& backend, bool postgres, const std::string& with,
                                const std::string& without,
                                const std::vector<std::string>& params) {
  Result<DbRows> rows = Run(backend, with, params);
  if (!rows.ok() && PumpCardAbsent(backend, postgres)) rows = Run(backend, without, params);
  return rows;
}

std::string Text(const std::vector<DbValue>& row, std::optional<size_t> at) {
  const std::string* text = TextAt(row, at);
  return text != nullptr ? *text : std::string();
}

bool ByTime(const RecentCard& a, const RecentCard& b) { return a.time < b.time; }

}  // namespace

Result<std::string> ReadNewestCardTime(DbBackend& backend, const std::string& until,
                                       const std::string& well) {
  Result<DbRows> rows =
      well.empty() ? Run(backend, "SELECT MAX(RQ) AS RQ FROM Figure WHERE RQ <= ?", {until})
                   : Run(backend, "SELECT MAX(RQ) AS RQ FROM Figure WHERE ID = ? AND RQ <= ?",
                         {well, until});
  if (!rows.ok()) return rows.status();
  return rows->rows.empty() ? std::string() : Text(rows->rows[0], 0);
}

Result<std::vector<StoredFigure>> ReadCardSummaryRows(DbBackend& backend, bool postgres,
                                                      const CardFilter& filter) {
  Result<CardSelection> selection = CardSelectionOf(filter);
  if (!selection.ok()) return selection.status();
  const std::string figures = "SELECT " + FigureSelectList("f", false);
  const std::string tail = " FROM Figure f" + selection->where;
  Result<DbRows> rows =
      filter.pump_cards
          ? RunWithPumpCards(backend, postgres,
                             figures + ", " + PumpCardSelectList("pc", kPumpPrefix, false) +
                                 " FROM Figure f LEFT JOIN PumpCard pc ON pc.ID = f.ID AND "
                                 "pc.RQ = f.RQ" +
                                 selection->where,
                             figures + tail, selection->params)
          : Run(backend, figures + tail, selection->params);
  if (!rows.ok()) return rows.status();
  const FigureSummaryDecoder cards(rows->columns);
  const PumpCardDecoder pumps(rows->columns, kPumpPrefix);
  std::vector<StoredFigure> out;
  out.reserve(rows->rows.size());
  for (const std::vector<DbValue>& row : rows->rows) {
    StoredFigure& card = out.emplace_back(cards.Decode(row));
    if (filter.pump_cards) card.pump_card = pumps.Decode(row, card.well, card.time);
  }
  return out;
}

Result<std::vector<WellWindow>> ReadWellWindowRows(DbBackend& backend, bool postgres,
                                                   const WellWindowFilter& filter) {
  const std::string offset = std::to_string(std::max(filter.window_cards, 1) - 1);
  // Each well's newest card, its cards of the day, and the mark of its
  // window of recent cards (as ReadRecentCardRows bounds it), from the
  // indexes alone.
  const auto statement = [&](bool pumps) {
    const std::string in_window = " WHERE q.ID = s.ID AND q.RQ >= s.since AND q.RQ <= s.RQ)";
    return std::string(kEveryWell) +
           // A full window holds window_cards cards; only a shorter one is counted.
           "SELECT s.*, CASE WHEN s.since = '' THEN (SELECT COUNT(*) FROM Figure q" + in_window +
           " END AS ShortCount, " +
           (pumps ? "(SELECT COUNT(*) || ':' || COALESCE(SUM(CAST(ROUND(q.Confidence * 1000) "
                    "AS INTEGER)), 0) || ':' || COALESCE(SUM(LENGTH(q.Condition)), 0) FROM "
                    "PumpCard q" + in_window
                  : std::string("NULL")) +
           " AS PumpMark FROM (SELECT f.ID AS ID, f.RQ AS RQ, f.MaxF AS MaxF, f.MinF AS MinF, "
           "f.chongcheng AS chongcheng, f.chongci AS chongci, f.llcl AS llcl, f.cl AS cl, "
           "(SELECT COUNT(*) FROM Figure c WHERE c.ID = f.ID AND c.RQ > ? AND c.RQ <= ?) AS "
           "CardsInDay, "
           "COALESCE((SELECT g.RQ FROM Figure g WHERE g.ID = f.ID AND g.RQ <= f.RQ ORDER BY "
           "g.RQ DESC LIMIT 1 OFFSET " + offset + "), '') AS since "
           "FROM w JOIN Figure f ON f.ID = w.ID AND "
           "f.RQ = (SELECT MAX(RQ) FROM Figure g WHERE g.ID = w.ID AND g.RQ <= ?) "
           "ORDER BY f.ID" +
           (filter.limit > 0 ? " LIMIT " + std::to_string(filter.limit) : std::string()) +
           ") s ORDER BY s.ID";
  };
  Result<DbRows> rows = RunWithPumpCards(backend, postgres, statement(true), statement(false),
                                         {filter.day_from, filter.until, filter.until});
  if (!rows.ok()) return rows.status();
  const FigureSummaryDecoder cards(rows->columns);
  const auto& columns = rows->columns;
  const std::optional<size_t> rq = ColumnIndex(columns, "", "RQ"),
                              in_day = ColumnIndex(columns, "", "CardsInDay"),
                              since = ColumnIndex(columns, "", "since"),
                              short_count = ColumnIndex(columns, "", "ShortCount"),
                              pump_mark = ColumnIndex(columns, "", "PumpMark");
  std::vector<WellWindow> out;
  out.reserve(rows->rows.size());
  for (const std::vector<DbValue>& row : rows->rows) {
    WellWindow& well = out.emplace_back();
    well.newest = cards.Decode(row);
    well.cards_in_day = std::atoll(Text(row, in_day).c_str());
    well.mark = Text(row, rq) + "|" + Text(row, since) + "|" + Text(row, short_count) + "|" +
                Text(row, pump_mark);
  }
  return out;
}

namespace {

using RecentCards = std::map<std::string, std::vector<RecentCard>>;

// The statement of the recent cards of every well (or of `wells` only,
// each a bound value) up to two bound untils, with PumpCard or without.
// Every real the database turns into text costs: the fillage and
// displacement only for each well's newest card, the confidence in
// thousandths.
std::string RecentCardsStatement(int window, const std::vector<std::string>* wells, bool pumps) {
  std::string named;
  if (wells != nullptr) {
    for (size_t i = 0; i < wells->size(); ++i) named += i == 0 ? "VALUES (?)" : ", (?)";
  }
  const int offset = std::max(window, 1) - 1;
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
  // without a pump card, from the indexes alone. The two are merged after.
  // Columns: whether a pump card, ID, RQ, Condition, Confidence in
  // thousandths, and the newest card's Fillage and Displacement.
  const std::string times =
      "SELECT 0, f.ID, f.RQ, NULL, NULL, NULL, NULL FROM x JOIN Figure f ON f.ID = x.ID AND "
      "f.RQ >= x.since AND f.RQ <= x.last";
  if (!pumps) return walk + times;
  return walk + times +
         " AND NOT EXISTS (SELECT 1 FROM PumpCard q WHERE q.ID = f.ID AND q.RQ = f.RQ)"
         " UNION ALL SELECT 1, p.ID, p.RQ, p.Condition, CAST(ROUND(p.Confidence * 1000) AS "
         "INTEGER), CASE WHEN p.RQ = x.last THEN p.Fillage END, CASE WHEN p.RQ = x.last THEN "
         "p.Displacement END FROM x JOIN PumpCard p ON p.ID = x.ID AND p.RQ >= x.since AND "
         "p.RQ <= x.last";
}

// The statement's rows by well: the cards without a pump card, and those
// with, each list in time order.
std::pair<RecentCards, RecentCards> RecentCardsOfRows(const DbRows& rows) {
  RecentCards times, pumps;
  std::vector<RecentCard>* cards = nullptr;
  const std::string* well = nullptr;
  bool pump = false;
  for (const std::vector<DbValue>& row : rows.rows) {
    const std::string* is_pump_text = TextAt(row, 0);
    const std::string* id = TextAt(row, 1);
    const std::string* time = TextAt(row, 2);
    if (row.size() < 7 || is_pump_text == nullptr || id == nullptr || time == nullptr) continue;
    const bool is_pump = *is_pump_text == "1";
    if (well == nullptr || *well != *id || pump != is_pump) {
      cards = &(is_pump ? pumps : times)[*id];
      well = id;
      pump = is_pump;
    }
    RecentCard c;
    c.time = *time;
    c.pump_card = is_pump;
    if (is_pump) {
      if (const std::string* condition = TextAt(row, 3)) c.condition = *condition;
      c.confidence = NumberAt(row, 4) / 1000;
      if (TextAt(row, 5) != nullptr) c.fillage = NumberAt(row, 5);
      if (TextAt(row, 6) != nullptr) c.displacement_m3_per_day = NumberAt(row, 6);
    }
    cards->push_back(std::move(c));
  }
  // In index order as they come, but no statement without ORDER BY
  // promises it (and sorting in the database costs more).
  for (auto* lists : {&times, &pumps}) {
    for (auto& [name, list] : *lists) {
      if (!std::is_sorted(list.begin(), list.end(), ByTime)) {
        std::stable_sort(list.begin(), list.end(), ByTime);
      }
    }
  }
  return {std::move(times), std::move(pumps)};
}

// Merges each well's pump cards into its other cards, by time.
void MergeByTime(RecentCards& pumps, RecentCards& out) {
  for (auto& [name, list] : pumps) {
    std::vector<RecentCard>& all = out[name];
    if (all.empty()) {
      all = std::move(list);
      continue;
    }
    std::vector<RecentCard> merged;
    merged.reserve(all.size() + list.size());
    std::merge(std::make_move_iterator(all.begin()), std::make_move_iterator(all.end()),
               std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()),
               std::back_inserter(merged), ByTime);
    all = std::move(merged);
  }
}

}  // namespace

Result<std::map<std::string, std::vector<RecentCard>>> ReadRecentCardRows(
    DbBackend& backend, bool postgres, int window, const std::string& until,
    const std::vector<std::string>* wells) {
  if (wells != nullptr && wells->empty()) return RecentCards();
  std::vector<std::string> params;
  if (wells != nullptr) params = *wells;
  params.push_back(until);
  params.push_back(until);
  Result<DbRows> rows = RunWithPumpCards(backend, postgres,
                                         RecentCardsStatement(window, wells, true),
                                         RecentCardsStatement(window, wells, false), params);
  if (!rows.ok()) return rows.status();
  auto [out, pumps] = RecentCardsOfRows(*rows);
  MergeByTime(pumps, out);
  return std::move(out);
}

Result<std::vector<CardLoadingRow>> ReadNewestCardLoadingRows(DbBackend& backend,
                                                              const std::string& until) {
  constexpr char kPrefix[] = "Cl";
  Result<DbRows> rows = Run(backend,
                            "SELECT " + CardLoadingSelectList("l", kPrefix) +
                                " FROM CardLoading l JOIN (SELECT ID, MAX(RQ) AS RQ FROM Figure "
                                "WHERE RQ <= ? GROUP BY ID) n ON n.ID = l.ID AND n.RQ = l.RQ",
                            {until});
  if (!rows.ok()) return rows.status();
  const CardLoadingDecoder loadings(rows->columns, kPrefix);
  std::vector<CardLoadingRow> out;
  out.reserve(rows->rows.size());
  for (const std::vector<DbValue>& row : rows->rows) out.push_back(loadings.Decode(row));
  return out;
}

}  // namespace tervolin
