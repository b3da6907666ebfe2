// Database: a connection of its own to a Tervolin database: the cards and
// well parameters read back with bound values, and work the exports do not
// do (making tables, writing well parameters, updating rows). It is
// separate from the connection the exports share: no Setting.ini, no
// message box, no log. Any number may be open at once, each used from one
// thread at a time. Texts are UTF-8; errors come back as values.
#ifndef TERVOLIN_DATABASE_H_
#define TERVOLIN_DATABASE_H_

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tervolin/legacy/jing_param.h"
#include "tervolin/loading.h"
#include "tervolin/pump_card.h"
#include "tervolin/status.h"
#include "tervolin/visibility.h"

namespace tervolin {

// Which cards of table Figure to read. Every value reaches the database as
// a bound parameter, never as statement text.
struct CardFilter {
  std::optional<std::string> well;  // the well name, exactly
  // Test times, inclusive, as ParseCardTime reads them (tervolin/
  // card_rules.h): from with TimeForm::kFromStart, to with kToEnd.
  std::optional<std::string> from;
  std::optional<std::string> to;
  bool not_analysed_only = false;  // only cards whose llcl is at or below the analysed mark
  bool points = true;              // false: PointCount 0 and p not read
  bool pump_cards = false;         // also each card's row of table PumpCard
  bool newest_first = false;       // by time, newest first; else by well, then time
  size_t limit = 0;                // at most this many cards; 0 for all
  // Only the cards after this (well, time) in the order by well, then
  // time (the well and time of a StoredFigure), to read a long list in
  // pages that keep going forward; not with newest_first.
  std::optional<std::pair<std::string, std::string>> after = std::nullopt;
};

// A card as table Figure holds it. card.ID and card.RQ are GBK as in every
// Figure (bx is cl / llcl, 0 for llcl 0, as ReadDataBaseF gives it); well
// and time are the same texts in UTF-8.
struct StoredFigure {
  Figure card;
  std::string well;
  std::string time;
  // Its row of table PumpCard, when the filter asked for pump cards and
  // the table holds one (PumpCardFromRow makes the pump card of it).
  std::optional<PumpCardRow> pump_card;
};

// The newest card of a well, and how many of its cards are later than a
// given time.
struct WellNewestCard {
  StoredFigure card;
  long long cards_after = 0;
};

// What the wells page shows of each well (Database::ReadWellWindows).
struct WellWindowFilter {
  std::string until;     // a padded time: later cards are left out (a clock ahead)
  std::string day_from;  // cards_in_day counts the cards after this padded time
  int window_cards = 1;  // how many recent cards make a well's window
  size_t limit = 0;      // at most this many wells, in well order; 0 for all
};

struct WellWindow {
  // The well's newest card up to until, its figures only, read as a
  // summary reads them (no points; a NULL figure is 0).
  StoredFigure newest;
  long long cards_in_day = 0;  // its cards after day_from, up to until
  // Changes whenever the well's window of recent cards does: its first and
  // last card, how many cards it holds when short, and how many pump cards
  // with a sum over their calls.
  std::string mark;
};

// A card of a well's window of recent cards (Database::ReadRecentCards).
struct RecentCard {
  std::string time;
  bool pump_card = false;                // table PumpCard holds a row for the card
  std::optional<std::string> condition;  // that row's call; none: NULL
  double confidence = 0;                 // of the call, to thousandths
  // The newest card's only: its fillage (0..1) and displacement, m3/d.
  std::optional<double> fillage, displacement_m3_per_day;
};

// Rows of one query, fetched whole; NULL as nullopt, every value as text.
struct QueryResult {
  std::vector<std::string> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
};

class Database {
 public:
  // Opens the database a connection text names (the form of Setting.ini's
  // pDb; "Busy Timeout Ms=" and "Connect Timeout Ms=" set how long a
  // statement waits for a lock and a connect for a server that is not
  // ready, 5000 ms each by default). A SQLite file must exist. Fails with kInvalidArgument when the
  // text does not parse and kDatabase when the database cannot be opened;
  // no message ever repeats the text (it may hold a password).
  TERVOLIN_EXPORT static Result<std::unique_ptr<Database>> Open(std::string_view connection_text);

  TERVOLIN_EXPORT ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // True on the PostgreSQL backend, false on SQLite.
  TERVOLIN_EXPORT bool postgres() const;

  // Runs one statement; "?" placeholders take params in order, always as
  // bound values. Fails with kDatabase and the backend's message. For the
  // caller's own rows (JingCS, WellLoading): cards are stored with
  // CardWriter (tervolin/card_writer.h), which keeps the card tables'
  // rules (each card once, its rows whole or not at all).
  TERVOLIN_EXPORT Status Execute(std::string_view sql, const std::vector<std::string>& params = {});

  // Runs one statement and returns its rows.
  TERVOLIN_EXPORT Result<QueryResult> Query(std::string_view sql,
                                            const std::vector<std::string>& params = {});

  // The cards the filter selects, each row read as ReadDataBaseF reads it.
  // Fails with kInvalidArgument for a filter value that does not check out
  // (a well name that cannot be written in GBK, a time ParseCardTime
  // refuses, from after to), and with kDatabase when the database refuses
  // the query or holds a row that cannot be read (the message names the
  // row). No cards is an empty list, not an error.
  TERVOLIN_EXPORT Result<std::vector<StoredFigure>> ReadCards(const CardFilter& filter);

  // The newest card of every well that has cards (figures only, no
  // points; with its PumpCard row when pump_cards), in well order, at
  // most limit wells (0 for all), each with the count of its cards later
  // than after (a padded time; empty counts every card). One statement
  // that steps from well to well along the table's (ID, RQ) index.
  TERVOLIN_EXPORT Result<std::vector<WellNewestCard>> ReadNewestCards(const std::string& after,
                                                                      size_t limit,
                                                                      bool pump_cards);

  // The time of the newest card (a padded time) at or before until, of
  // one well or, for an empty well, of the field; empty when there is
  // none. kDatabase when table Figure cannot be read.
  TERVOLIN_EXPORT Result<std::string> NewestCardTime(const std::string& until,
                                                     const std::string& well = "");

  // The cards the filter selects (its points ignored) as a summary lists
  // them: figures only, a NULL figure as 0 rather than a refused read,
  // and with pump_cards each card's PumpCard figures without their points
  // (a database made before table PumpCard gives the cards alone). Fails
  // as ReadCards does for a filter value that does not check out.
  TERVOLIN_EXPORT Result<std::vector<StoredFigure>> ReadCardSummaries(const CardFilter& filter);

  // Each well with cards up to filter.until, in well order: its newest
  // card, its cards of the day and the mark of its window, from the
  // indexes alone (a step per well along (ID, RQ)). kDatabase when the
  // tables cannot be read.
  TERVOLIN_EXPORT Result<std::vector<WellWindow>> ReadWellWindows(const WellWindowFilter& filter);

  // By well: its last `window` cards up to until, oldest first, each with
  // its pump card's call where table PumpCard holds one (a database made
  // before the table gives the times alone). Read from the indexes alone.
  // With wells, only theirs (each a bound value: a few hundred at most).
  TERVOLIN_EXPORT Result<std::map<std::string, std::vector<RecentCard>>> ReadRecentCards(
      int window, const std::string& until, const std::vector<std::string>* wells = nullptr);

  // The CardLoading rows of each well's newest card up to until, in no
  // particular order. kDatabase when the tables cannot be read (also a
  // database made before table CardLoading).
  TERVOLIN_EXPORT Result<std::vector<CardLoadingRow>> ReadNewestCardLoadings(
      const std::string& until);

  // The packet table dly holds for a card (its well and padded test time,
  // "yyyy-mm-dd hh:mm:ss"), decoded as ReadDataBase decodes it; nullopt
  // when the table has none. kInvalidArgument for a well name or time that
  // does not check out, kDatabase when the table cannot be read.
  TERVOLIN_EXPORT Result<std::optional<GTDATA>> ReadPacket(const std::string& well,
                                                           const std::string& test_time);

  // The packets of many cards, (well, padded test time) each, as
  // ReadPacket reads each card's, a few hundred cards per statement: each
  // card's own result (kInvalidArgument for a key that does not check
  // out), in the cards' order. kDatabase when table dly cannot be read.
  TERVOLIN_EXPORT Result<std::vector<Result<std::optional<GTDATA>>>> ReadPackets(
      const std::vector<std::pair<std::string, std::string>>& cards);

  // Every well's parameters from table JingCS by well name, in SI units
  // with the scaling the analysis reads its well with (GTCL_DLL gets the
  // same float bits), n and sl as the table holds them. A row with a
  // column missing, NULL or not a number is left out. kDatabase when the
  // table cannot be read.
  TERVOLIN_EXPORT Result<std::map<std::string, JingParam>> ReadWellParameters();

 private:
  // The connection and what it is, known to the library alone.
  struct Impl;
  explicit Database(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace tervolin

#endif  // TERVOLIN_DATABASE_H_
