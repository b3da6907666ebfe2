// FieldReader's statements, on SQLite and PostgreSQL alike (the
// statement API speaks UTF-8, as the tables store it).
// The wells statement walks the (ID, RQ) index from well to well (a
// recursive step per well) instead of grouping every card: a few
// milliseconds per thousand wells rather than a scan of all cards; the
// recent cards of each well and their pump figures come by the same walk
// (recent_cards.h), so a well silent for days costs nothing.
#include "serve/field_reader.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>

#include "field/address_table.h"
#include "field/folder_settings.h"
#include "field/pump_rows.h"
#include "field/well_loading.h"
#include "field/well_marks.h"
#include "field/well_params.h"
#include "serve/card_image.h"
#include "serve/recent_cards.h"
#include "serve/request_values.h"
#include "tervolin/card_rules.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"
#include "tervolin/message_box.h"
#include "tervolin/pump_card_plot.h"
#include "tervolin/stored_cards.h"

namespace tervolin::serve {
namespace {

// The recursive walk over the wells of table Figure, as "w(ID)".
constexpr char kEveryWell[] =
    "WITH RECURSIVE w(ID) AS (SELECT MIN(ID) FROM Figure UNION ALL "
    "SELECT (SELECT MIN(ID) FROM Figure WHERE ID > w.ID) FROM w WHERE w.ID IS NOT NULL) ";

using Row = std::vector<std::optional<std::string>>;

std::string Text(const Row& row, size_t i) { return i < row.size() && row[i] ? *row[i] : ""; }

float Float(const Row& row, size_t i) {
  return i < row.size() && row[i] ? std::strtof(row[i]->c_str(), nullptr) : 0.0f;
}

// A summary row (ID, RQ, MaxF, MinF, chongcheng, chongci, llcl, cl) as the figures of a card, through the
// same float record the library reads.
CardFigures CardOfRow(const Row& row) {
  Figure card;
  card.MaxF = Float(row, 2);
  card.MinF = Float(row, 3);
  card.chongcheng = Float(row, 4);
  card.chongci = Float(row, 5);
  card.llcl = Float(row, 6);
  card.cl = Float(row, 7);
  CardFigures f = FiguresOf(card);
  f.time = Text(row, 1);
  return f;
}

// Whether a statement failed for want of table PumpCard (SQLite names it,
// PostgreSQL folds it to lower case).
bool MissingPumpCard(const Status& status) {
  std::string m = status.message();
  for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return m.find("pumpcard") != std::string::npos;
}

// Height of the title line over the pump card plot.
constexpr int kCardTitleHeight = 22;

// A day after this host's local clock: a card stored with a later time (a
// terminal whose clock ran wrong; ingest warns of it) is kept but is no
// well's newest card and not within anyone's last 24 hours.
std::string Horizon() {
  const std::time_t later = std::time(nullptr) + 86400;
  std::tm local{};
  char text[32] = "2099-12-31 23:59:59";
  if (localtime_r(&later, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  return text;
}

}  // namespace

CardFigures FiguresOf(const Figure& card) {
  CardFigures f;
  f.time = GbkToUtf8(card.RQ.str());
  f.stroke_m = card.chongcheng;
  f.rate_spm = card.chongci;
  f.theoretical_m3d = card.llcl;
  f.production_m3d = card.cl;
  f.analysed = IsAnalysed(card);
  f.efficiency = f.analysed ? card.cl / card.llcl : 0.0;
  f.max_load_kn = card.MaxF / 100.0;
  f.min_load_kn = card.MinF / 100.0;
  return f;
}

FieldReader::FieldReader() {
  std::lock_guard lock(legacy_mu_);
  // The legacy exports it still calls (GT.cfg, the classic chart) may
  // show a box; a server has no one to close it, so it is dropped.
  SetMessageBoxHandler([](const CString&) {});
}

FieldReader::~FieldReader() {
  std::lock_guard lock(legacy_mu_);
  SetMessageBoxHandler(nullptr);
}

std::map<std::string, std::string> FieldReader::Addresses() {
  std::lock_guard lock(gt_mu_);
  // Its time and size, or none when it is missing.
  std::optional<std::pair<std::filesystem::file_time_type, uintmax_t>> stamp;
  std::error_code time_error, size_error;
  const auto time = std::filesystem::last_write_time("GT.cfg", time_error);
  const uintmax_t size = std::filesystem::file_size("GT.cfg", size_error);
  if (!time_error && !size_error) stamp.emplace(time, size);
  if (gt_loaded_ && stamp == gt_stamp_) return addresses_;
  gt_loaded_ = true;
  gt_stamp_ = stamp;
  addresses_.clear();
  parameters_.reset();
  if (!stamp) return addresses_;
  std::lock_guard legacy(legacy_mu_);
  for (const app::WellAddress& well : app::ReadAddressTable()) {
    addresses_.emplace(well.name, std::to_string(well.address >> 8) + ":" +
                                      std::to_string(well.address & 0xFF));
  }
  return addresses_;
}

std::vector<std::string> FieldReader::WellAssumed(const std::string& well) {
  // A field made before the table has none: the query fails and nothing
  // was assumed.
  Result<QueryResult> rows = Query("SELECT Assumed FROM TervolinWell WHERE ID = ?", {well});
  std::vector<std::string> out;
  if (!rows.ok() || rows->rows.empty()) return out;
  const std::string list = Text(rows->rows[0], 0);
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    if (end > at) out.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::string FieldReader::WellAssumedText(const std::string& well) {
  app::WellMarks marks;
  marks.assumed = WellAssumed(well);
  if (marks.assumed.empty()) return {};
  Result<JingParam> params = WellParameters(well);
  return app::AssumedText(marks, params.ok() ? *params : JingParam{});
}

Result<JingParam> FieldReader::WellParameters(const std::string& well) {
  Addresses();  // a changed GT.cfg drops the parameters read before
  std::lock_guard lock(gt_mu_);
  if (!parameters_) {
    Result<std::unique_ptr<Database>> db = app::OpenFolderDatabase();
    if (!db.ok()) return Status::Database(db.status().message());
    Result<std::map<std::string, JingParam>> read = app::ReadWellParameters(**db);
    if (!read.ok()) return Status::Database(read.status().message());
    parameters_ = std::move(*read);
  }
  const auto found = parameters_->find(well);
  if (found == parameters_->end()) {
    return Status::NotFound("well " + well + " has no parameters in JingCS for its pump card");
  }
  return found->second;
}

Result<std::pair<PumpCardInput, PumpCardResult>> FieldReader::PumpCardOf(const std::string& well,
                                                                         const Figure& card) {
  Result<JingParam> params = WellParameters(well);
  if (!params.ok()) return params.status();
  Result<PumpCardInput> input = PumpCardInputFromFigure(card, *params);
  if (!input.ok()) return Status::InvalidArgument("no pump card: " + input.status().message());
  const std::string time = GbkToUtf8(card.RQ.str());
  Result<QueryResult> rows = Query(
      "SELECT GrossStroke, NetStroke, Fillage, FluidLoad, Displacement, Condition, Confidence, "
      "PointCount, p FROM PumpCard WHERE ID = ? AND RQ = ?",
      {well, time});
  Result<PumpCardResult> pump = Status::NotFound("no PumpCard row");
  if (rows.ok() && !rows->rows.empty()) {
    const Row& r = rows->rows[0];
    auto num = [&](size_t i) { return i < r.size() && r[i] ? std::strtod(r[i]->c_str(), nullptr) : 0.0; };
    PumpCardRow row;
    row.well_name = well;
    row.test_time = time;
    row.gross_stroke_m = num(0);
    row.net_stroke_m = num(1);
    row.fillage = num(2);
    row.fluid_load_kn = num(3);
    row.displacement_m3_per_day = num(4);
    row.condition = Text(r, 5);
    row.confidence = num(6);
    row.point_count = static_cast<int>(num(7));
    row.points_hex = Text(r, 8);
    pump = PumpCardFromRow(row);
  }
  // Not stored (a card ingested before PumpCard existed): computed anew.
  if (!pump.ok()) pump = ComputePumpCard(*input);
  if (!pump.ok()) return Status::InvalidArgument("no pump card: " + pump.status().message());
  return std::make_pair(std::move(*input), std::move(*pump));
}

Result<app::LoadingWellText> FieldReader::WellLoadingText(const std::string& well) {
  Result<QueryResult> rows = Query(app::WellLoadingSelectSql(), {well});
  if (!rows.ok()) return Status::NotFound("no loading data for " + well);
  return app::WellLoadingOfRows(*rows);
}

bool FieldReader::HasAddress(const std::string& well) { return Addresses().count(well) != 0; }

Result<QueryResult> FieldReader::Query(const std::string& sql,
                                       const std::vector<std::string>& params) {
  std::unique_ptr<Database> db;
  {
    std::lock_guard lock(pool_mu_);
    if (!idle_.empty()) {
      db = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!db) {
    Result<std::unique_ptr<Database>> opened = app::OpenFolderDatabase();
    if (!opened.ok()) return Status::Database(opened.status().message());
    db = std::move(*opened);
  }
  Result<QueryResult> rows = db->Query(sql, params);
  if (rows.ok()) {
    // A failed connection is dropped: the next read opens a fresh one.
    std::lock_guard lock(pool_mu_);
    idle_.push_back(std::move(db));
  }
  return rows;
}

Result<FieldSummary> FieldReader::Wells(const StatusSettings& settings) {
  FieldSummary field;
  field.settings = settings;
  const std::map<std::string, std::string> addresses = Addresses();
  const std::string horizon = Horizon();
  Result<QueryResult> newest = Query("SELECT MAX(RQ) FROM Figure WHERE RQ <= ?", {horizon});
  if (!newest.ok()) return newest.status();
  std::set<std::string> seen;
  const std::string newest_time = newest->rows.empty() ? "" : Text(newest->rows[0], 0);
  std::lock_guard known_lock(known_mu_);
  std::vector<std::string> marks;  // by field.wells' index, of the wells with cards
  if (!newest_time.empty()) {
    field.newest = newest_time;
    const std::string limit = std::to_string(kMaxWells);
    const std::string offset = std::to_string(std::max(settings.window_cards, 1) - 1);
    // Each well's newest card, its cards of the last day, and the mark of
    // its window of recent cards (as ReadRecentCards bounds it), from the
    // indexes alone.
    const auto statement = [&](bool pumps) {
      const std::string in_window = " WHERE q.ID = s.ID AND q.RQ >= s.since AND q.RQ <= s.RQ)";
      return std::string(kEveryWell) +
             // A full window holds window_cards cards; only a shorter one is counted.
             "SELECT s.*, CASE WHEN s.since = '' THEN (SELECT COUNT(*) FROM Figure q" +
             in_window + " END, " +
             (pumps ? "(SELECT COUNT(*) || ':' || COALESCE(SUM(CAST(ROUND(q.Confidence * 1000) "
                      "AS INTEGER)), 0) || ':' || COALESCE(SUM(LENGTH(q.Condition)), 0) FROM "
                      "PumpCard q" + in_window
                    : std::string("NULL")) +
             " FROM (SELECT f.ID AS ID, f.RQ AS RQ, f.MaxF, f.MinF, f.chongcheng, f.chongci, "
             "f.llcl, f.cl, "
             "(SELECT COUNT(*) FROM Figure c WHERE c.ID = f.ID AND c.RQ > ? AND c.RQ <= ?), "
             "COALESCE((SELECT g.RQ FROM Figure g WHERE g.ID = f.ID AND g.RQ <= f.RQ ORDER BY "
             "g.RQ DESC LIMIT 1 OFFSET " + offset + "), '') AS since "
             "FROM w JOIN Figure f ON f.ID = w.ID AND "
             "f.RQ = (SELECT MAX(RQ) FROM Figure g WHERE g.ID = w.ID AND g.RQ <= ?) "
             "ORDER BY f.ID LIMIT " + limit + ") s ORDER BY s.ID";
    };
    const std::vector<std::string> params = {AddDays(field.newest, -1), horizon, horizon};
    Result<QueryResult> rows = Query(statement(true), params);
    if (!rows.ok() && MissingPumpCard(rows.status())) rows = Query(statement(false), params);
    if (!rows.ok()) return rows.status();
    // The newest card's pump figures come with the recent cards below.
    for (const Row& row : rows->rows) {
      WellSummary well;
      well.name = Text(row, 0);
      well.last = CardOfRow(row);
      well.cards_24h = std::atoi(Text(row, 8).c_str());
      const auto address = addresses.find(well.name);
      if (address != addresses.end()) well.address = address->second;
      seen.insert(well.name);
      marks.push_back(Text(row, 1) + "|" + Text(row, 9) + "|" + Text(row, 10) + "|" +
                      Text(row, 11));
      field.wells.push_back(std::move(well));
    }
  }
  const size_t with_cards = field.wells.size();
  if (with_cards > 0) {
    // The loading rows of each well's newest card, in one statement; a
    // database made before table CardLoading has none.
    Result<QueryResult> loading = Query(
        "SELECT l.ID, l.RQ, l.GoodmanLoading, l.GearboxLoading, l.FluidLevel FROM CardLoading l "
        "JOIN (SELECT ID, MAX(RQ) AS RQ FROM Figure WHERE RQ <= ? GROUP BY ID) n ON n.ID = l.ID "
        "AND n.RQ = l.RQ",
        {horizon});
    if (loading.ok()) {
      std::map<std::string, const Row*> by_well;
      for (const Row& row : loading->rows) by_well[Text(row, 0)] = &row;
      const auto number = [](const Row& row, size_t i) -> std::optional<double> {
        if (i >= row.size() || !row[i]) return std::nullopt;
        char* end = nullptr;
        const double v = std::strtod(row[i]->c_str(), &end);
        if (end == row[i]->c_str() || !std::isfinite(v)) return std::nullopt;
        return v;
      };
      for (size_t i = 0; i < with_cards; ++i) {
        WellSummary& well = field.wells[i];
        const auto found = by_well.find(well.name);
        if (found == by_well.end() || !well.last || Text(*found->second, 1) != well.last->time) {
          continue;
        }
        well.rod_loading = number(*found->second, 2);
        well.gearbox_loading = number(*found->second, 3);
        well.fluid_level_m = number(*found->second, 4);
      }
    }
  }
  for (const auto& [name, address] : addresses) {
    if (field.wells.size() >= kMaxWells) break;
    if (seen.count(name) != 0) continue;
    WellSummary well;
    well.name = name;
    well.address = address;
    field.wells.push_back(std::move(well));
  }
  if (!field.newest.empty()) {
    // The few last windows asked are known; another one pushes out the
    // one used longest ago (a request may ask for any window).
    constexpr size_t kKnownWindows = 4;
    if (known_.count(settings.window_cards) == 0 && known_.size() >= kKnownWindows) {
      auto oldest = known_.begin();
      for (auto it = known_.begin(); it != known_.end(); ++it) {
        if (it->second.used < oldest->second.used) oldest = it;
      }
      known_.erase(oldest);
    }
    KnownWindow& known = known_[settings.window_cards];
    known.used = ++known_uses_;
    std::vector<std::string> changed;
    for (size_t i = 0; i < with_cards; ++i) {
      const auto found = known.marks.find(field.wells[i].name);
      if (found == known.marks.end() || found->second != marks[i]) {
        changed.push_back(field.wells[i].name);
      }
    }
    const QueryFunction query = [this](const std::string& sql,
                                       const std::vector<std::string>& params) {
      return Query(sql, params);
    };
    // Beyond half the field, one walk over every well costs less than
    // naming them.
    if (changed.size() * 2 > with_cards) {
      Result<RecentCards> all = ReadRecentCards(query, settings.window_cards, horizon);
      if (!all.ok()) {
        known_.erase(settings.window_cards);
        return all.status();
      }
      known.recent = std::move(*all);
    } else {
      constexpr size_t kWellsPerRead = 400;  // bound values per statement
      for (size_t from = 0; from < changed.size(); from += kWellsPerRead) {
        const std::vector<std::string> part(
            changed.begin() + static_cast<std::ptrdiff_t>(from),
            changed.begin() + static_cast<std::ptrdiff_t>(std::min(changed.size(), from + kWellsPerRead)));
        Result<RecentCards> some = ReadRecentCards(query, settings.window_cards, horizon, &part);
        if (!some.ok()) {
          known_.erase(settings.window_cards);
          return some.status();
        }
        for (const std::string& name : part) {
          auto it = some->find(name);
          if (it == some->end()) {
            known.recent.erase(name);
          } else {
            known.recent[name] = std::move(it->second);
          }
        }
      }
    }
    // Wells gone from the table (or past kMaxWells) are forgotten.
    known.marks.clear();
    for (size_t i = 0; i < with_cards; ++i) known.marks.emplace(field.wells[i].name, marks[i]);
    for (auto it = known.recent.begin(); it != known.recent.end();) {
      it = known.marks.count(it->first) == 0 ? known.recent.erase(it) : std::next(it);
    }
    ApplyRecentCards(known.recent, field);
  }
  SummarizeWells(field);
  return field;
}

std::vector<std::string> FieldReader::WellsLike(const std::string& well) {
  auto lower = [](std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  };
  const std::string wanted = lower(well);
  std::vector<std::string> out;
  for (const auto& [name, address] : Addresses()) {
    if (name != well && lower(name) == wanted) out.push_back(name);
  }
  return out;
}

Result<std::vector<CardFigures>> FieldReader::Cards(const std::string& well,
                                                    const std::string& from, const std::string& to,
                                                    bool* truncated, bool areas) {
  // With the pump figures joined in; a database made before table
  // PumpCard has the cards alone.
  const std::string tail = " WHERE f.ID = ? AND f.RQ >= ? AND f.RQ <= ? ORDER BY f.RQ LIMIT " +
                           std::to_string(kMaxCardsPerList + 1);
  Result<QueryResult> rows =
      Query("SELECT f.ID, f.RQ, f.MaxF, f.MinF, f.chongcheng, f.chongci, f.llcl, f.cl, p.Fillage, "
            "p.Condition, p.Confidence, p.Displacement, p.FluidLoad, p.NetStroke, p.GrossStroke "
            "FROM Figure f "
            "LEFT JOIN PumpCard p ON p.ID = f.ID AND p.RQ = f.RQ" +
                tail,
            {well, from, to});
  if (!rows.ok() && MissingPumpCard(rows.status())) {
    rows = Query("SELECT f.ID, f.RQ, f.MaxF, f.MinF, f.chongcheng, f.chongci, f.llcl, f.cl FROM "
                 "Figure f" + tail,
                 {well, from, to});
  }
  if (!rows.ok()) return rows.status();
  std::vector<CardFigures> cards;
  *truncated = false;
  for (const Row& row : rows->rows) {
    if (cards.size() == kMaxCardsPerList) {
      *truncated = true;
      break;
    }
    cards.push_back(CardOfRow(row));
    if (row.size() > 14 && row[8]) {
      CardFigures& c = cards.back();
      auto num = [&](size_t i) { return std::strtod(Text(row, i).c_str(), nullptr); };
      c.fillage = num(8);
      c.pump_condition = Text(row, 9);
      c.confidence = num(10);
      c.displacement_m3d = num(11);
      c.fluid_load_kn = num(12);
      c.net_stroke_m = num(13);
      c.gross_stroke_m = num(14);
    }
  }
  if (areas) AddCardAreas(well, from, to, cards);
  return cards;
}

void FieldReader::AddCardAreas(const std::string& well, const std::string& from,
                               const std::string& to, std::vector<CardFigures>& cards) {
  if (cards.empty()) return;
  // The points come decoded through the library's reader; the areas are
  // a trend, so a failure leaves them out rather than the cards.
  Result<std::string> connection = FolderConnectionText(".");
  if (!connection.ok()) return;
  Result<std::vector<StoredFigure>> stored =
      ReadStoredCards(*connection, CardFilter{well, from, to});
  if (!stored.ok()) return;
  std::map<std::string, double> areas;
  for (const StoredFigure& s : *stored) {
    if (std::optional<double> area = CardArea(s.card)) areas[s.time] = *area;
  }
  for (CardFigures& c : cards) {
    const auto found = areas.find(c.time);
    if (found != areas.end()) c.card_area_kn_m = found->second;
  }
}

Result<std::string> FieldReader::LatestTime(const std::string& well) {
  Result<QueryResult> rows =
      well.empty() ? Query("SELECT MAX(RQ) FROM Figure WHERE RQ <= ?", {Horizon()})
                   : Query("SELECT MAX(RQ) FROM Figure WHERE ID = ? AND RQ <= ?", {well, Horizon()});
  if (!rows.ok()) return rows.status();
  const std::string time = rows->rows.empty() ? "" : Text(rows->rows[0], 0);
  if (time.empty()) return Status::NotFound("no card of this well");
  return time;
}

Result<Figure> FieldReader::Record(const std::string& well, const std::string& time) {
  Result<std::string> connection = FolderConnectionText(".");
  if (!connection.ok()) return Status::Database(connection.status().message());
  Result<std::vector<StoredFigure>> cards =
      ReadStoredCards(*connection, CardFilter{well, time, time});
  if (!cards.ok()) {
    if (cards.status().code() == ErrorCode::kInvalidArgument) return cards.status();
    return Status::Database(cards.status().message());
  }
  if (cards->empty()) return Status::NotFound("no card of this well at this time");
  return std::move(cards->front().card);
}

Result<std::string> FieldReader::CardImage(const std::string& well, const std::string& time,
                                           const std::string& ext, bool classic) {
  Result<Figure> card = Record(well, time);
  if (!card.ok()) return card.status();
  if (!classic) {
    Result<std::pair<PumpCardInput, PumpCardResult>> pump = PumpCardOf(well, *card);
    if (pump.ok()) {
      // The well and the time on top, so that a saved picture says what it shows.
      const CString title(Utf8ToGbkExactly(well + "   " + time).value_or(time));
      return DrawCardImage(
          [&](ImageDC& dc, CRect rect) {
            CFont font;
            font.CreatePointFont(105, "Sans", &dc);
            CFont* previous = dc.SelectObject(&font);
            dc.TextOut(rect.left + 56, rect.top + 4, title);
            dc.SelectObject(previous);
            const CRect below(rect.left, rect.top + kCardTitleHeight, rect.right, rect.bottom);
            DrawPumpCardPlot(&dc, below, pump->first, pump->second);
          },
          ext);
    }
    // A database failure is one; a well without parameters gets the chart.
    if (pump.status().code() == ErrorCode::kDatabase) return pump.status();
  }
  FigureS node(*card);
  std::lock_guard lock(legacy_mu_);
  return DrawCardImage([&node](ImageDC& dc, CRect rect) { GTVIEW_DLL(&dc, rect, &node); }, ext);
}

Result<CardDetail> FieldReader::Card(const std::string& well, const std::string& time) {
  Result<Figure> record = Record(well, time);
  if (!record.ok()) return record.status();
  const Figure& card = *record;
  CardDetail detail;
  detail.figures = FiguresOf(card);
  detail.figures.card_area_kn_m = CardArea(card);
  // The stored pump figures, as the list of cards has them; the points of
  // the pump card the picture draws (computed anew when none is stored).
  Result<QueryResult> stored = Query(
      "SELECT Fillage, Condition, Confidence, Displacement, FluidLoad, NetStroke, GrossStroke "
      "FROM PumpCard "
      "WHERE ID = ? AND RQ = ?",
      {well, time});
  if (stored.ok() && !stored->rows.empty() && stored->rows[0].size() > 6 && stored->rows[0][1]) {
    const Row& row = stored->rows[0];
    auto num = [&](size_t i) { return std::strtod(Text(row, i).c_str(), nullptr); };
    CardFigures& f = detail.figures;
    f.fillage = num(0);
    f.pump_condition = Text(row, 1);
    f.confidence = num(2);
    f.displacement_m3d = num(3);
    f.fluid_load_kn = num(4);
    f.net_stroke_m = num(5);
    f.gross_stroke_m = num(6);
  }
  Result<std::pair<PumpCardInput, PumpCardResult>> pump = PumpCardOf(well, card);
  if (pump.ok()) {
    for (const PumpCardPoint& q : pump->second.points) {
      detail.pump.push_back({q.position_m, q.load_n / 1000});
    }
    // The stored row keeps the call, not what decided it: the card is read
    // again by the path that stored it for its runner-up and evidence. The
    // call shown is the stored one; where the reading now differs (a row
    // of an earlier analysis) what decided it is not shown as if it were.
    if (Result<PumpCardResult> now = ComputePumpCard(pump->first); now.ok()) {
      CardDiagnosis d;
      const bool stored_call = !detail.figures.pump_condition.empty();
      d.condition = stored_call ? detail.figures.pump_condition
                                : std::string(PumpConditionName(now->condition));
      d.confidence = stored_call ? detail.figures.confidence.value_or(0) : now->confidence;
      d.stale = stored_call && (d.condition != PumpConditionName(now->condition) ||
                                std::fabs(d.confidence - now->confidence) > 0.005);
      if (!d.stale) {
        d.runner_up = std::string(PumpConditionName(now->runner_up));
        d.runner_up_confidence = now->runner_up_confidence;
        for (PumpCondition c : now->also_present) d.also_present.emplace_back(PumpConditionName(c));
        for (const PumpEvidence& e : now->evidence) {
          d.evidence.push_back({std::string(e.name), std::string(e.unit),
                                std::string(PumpConditionName(e.condition)), e.value, e.threshold,
                                e.supports});
        }
        for (const PumpDataDoubt& x : now->doubts) {
          const bool newtons = x.unit == "N" || x.unit == "N/m";
          d.doubts.push_back({std::string(x.name),
                              x.unit == "N" ? "kN" : x.unit == "N/m" ? "kN/m" : std::string(x.unit),
                              newtons ? x.card_value / 1000 : x.card_value,
                              newtons ? x.record_value / 1000 : x.record_value});
        }
        const PumpRodCheck& c = now->rod_check;
        d.rods_fitted = c.fitted;
        d.rod_weight_kn = c.weight_n / 1000;
        d.assumed_rod_weight_kn = c.assumed_weight_n / 1000;
        d.card_rod_weight_kn = c.card_weight_n / 1000;
        d.rod_stiffness_kn_m = c.stiffness_n_per_m / 1000;
        d.assumed_rod_stiffness_kn_m = c.assumed_stiffness_n_per_m / 1000;
        d.parted_depth_m = c.parted_depth_m;
        d.incomplete_fill = now->incomplete_fill_score;
        d.fluid_pound = now->fluid_pound_score;
        d.gas_interference = now->gas_interference_score;
      } else {
        d.runner_up = "unknown";
      }
      detail.diagnosis = std::move(d);
      // The well's record is the well's own data: its wellhead pressure a
      // given one.
      LoadingWell well_data;
      if (Result<app::LoadingWellText> text = WellLoadingText(well); text.ok()) {
        if (Result<LoadingWell> w = app::LoadingWellFromText(*text); w.ok()) well_data = *w;
      }
      well_data.tubing_pressure_pa = pump->first.wellhead_pressure_pa;
      well_data.times_measured = false;  // the decoder's times, not the controller's
      Result<Loading> l = ComputeLoading(pump->first, *now, well_data);
      if (!l.ok() && well_data.unit) {
        // The unit's data does not serve: the rest stands, and says why.
        const std::string why = l.status().message();
        well_data.unit.reset();
        l = ComputeLoading(pump->first, *now, well_data);
        if (l.ok()) l->torque_note = "no gearbox torque: " + why;
      }
      if (l.ok()) detail.loading = std::move(*l);
    }
  } else if (pump.status().code() == ErrorCode::kDatabase) {
    return pump.status();
  }
  const int n = std::clamp(card.PointCount, 0, kMaxCardPoints);
  detail.surface.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    detail.surface.push_back(
        {card.Points[i].W * static_cast<double>(card.chongcheng), card.Points[i].F / 100.0});
  }
  return detail;
}

}  // namespace tervolin::serve
