// FieldReader's statements, on SQLite and PostgreSQL alike (the
// statement API speaks UTF-8, as the tables store it).
// The wells statement walks the (ID, RQ) index from well to well (a
// recursive step per well) instead of grouping every card: a few
// milliseconds per thousand wells rather than a scan of all cards; the
// pump figures of those newest cards come by the same walk through
// PumpCard's (ID, RQ) key, so a well silent for days costs nothing.
#include "serve/field_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <set>

#include "field/address_table.h"
#include "field/folder_settings.h"
#include "field/pump_rows.h"
#include "field/well_params.h"
#include "serve/card_image.h"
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

// The pump figures of rows (ID, RQ, Fillage, Condition) by well + '\n' +
// time; none when the statement fails (a database made before PumpCard:
// the cards are shown without).
std::map<std::string, app::PumpFigures> PumpRows(const Result<QueryResult>& rows) {
  std::map<std::string, app::PumpFigures> out;
  if (!rows.ok()) return out;
  for (const Row& row : rows->rows) {
    if (row.size() < 4 || !row[0] || !row[1]) continue;
    app::PumpFigures f;
    f.fillage = row[2] ? std::strtod(row[2]->c_str(), nullptr) : 0;
    f.condition = Text(row, 3);
    out[*row[0] + '\n' + *row[1]] = f;
  }
  return out;
}

// Whether a statement failed for want of table PumpCard (SQLite names it,
// PostgreSQL folds it to lower case).
bool MissingPumpCard(const Status& status) {
  std::string m = status.message();
  for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return m.find("pumpcard") != std::string::npos;
}

void AddPumpFigures(const std::map<std::string, app::PumpFigures>& pump, const std::string& well,
                    CardFigures& card) {
  const auto found = pump.find(well + '\n' + card.time);
  if (found == pump.end()) return;
  card.fillage = found->second.fillage;
  card.pump_condition = found->second.condition;
}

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

Result<FieldSummary> FieldReader::Wells() {
  FieldSummary field;
  const std::map<std::string, std::string> addresses = Addresses();
  const std::string horizon = Horizon();
  Result<QueryResult> newest = Query("SELECT MAX(RQ) FROM Figure WHERE RQ <= ?", {horizon});
  if (!newest.ok()) return newest.status();
  std::set<std::string> seen;
  const std::string newest_time = newest->rows.empty() ? "" : Text(newest->rows[0], 0);
  if (!newest_time.empty()) {
    field.newest = newest_time;
    const std::string limit = std::to_string(kMaxWells);
    Result<QueryResult> rows = Query(
        std::string(kEveryWell) +
            "SELECT f.ID, f.RQ, f.MaxF, f.MinF, f.chongcheng, f.chongci, f.llcl, f.cl, "
            "(SELECT COUNT(*) FROM Figure c WHERE c.ID = f.ID AND c.RQ > ? AND c.RQ <= ?) "
            "FROM w JOIN Figure f ON f.ID = w.ID AND "
            "f.RQ = (SELECT MAX(RQ) FROM Figure g WHERE g.ID = w.ID AND g.RQ <= ?) "
            "ORDER BY f.ID LIMIT " + limit,
        {AddDays(field.newest, -1), horizon, horizon});
    if (!rows.ok()) return rows.status();
    const std::map<std::string, app::PumpFigures> pump = PumpRows(Query(
        std::string(kEveryWell) +
            "SELECT p.ID, p.RQ, p.Fillage, p.Condition FROM w JOIN PumpCard p ON p.ID = w.ID AND "
            "p.RQ = (SELECT MAX(RQ) FROM Figure g WHERE g.ID = w.ID AND g.RQ <= ?)",
        {horizon}));
    for (const Row& row : rows->rows) {
      WellSummary well;
      well.name = Text(row, 0);
      well.last = CardOfRow(row);
      AddPumpFigures(pump, well.name, *well.last);
      well.cards_24h = std::atoi(Text(row, 8).c_str());
      const auto address = addresses.find(well.name);
      if (address != addresses.end()) well.address = address->second;
      seen.insert(well.name);
      field.wells.push_back(std::move(well));
    }
  }
  for (const auto& [name, address] : addresses) {
    if (field.wells.size() >= kMaxWells) break;
    if (seen.count(name) != 0) continue;
    field.wells.push_back(WellSummary{name, address, std::nullopt, 0});
  }
  return field;
}

Result<std::vector<CardFigures>> FieldReader::Cards(const std::string& well,
                                                    const std::string& from, const std::string& to,
                                                    bool* truncated) {
  // With the pump figures joined in; a database made before table
  // PumpCard has the cards alone.
  const std::string tail = " WHERE f.ID = ? AND f.RQ >= ? AND f.RQ <= ? ORDER BY f.RQ LIMIT " +
                           std::to_string(kMaxCardsPerList + 1);
  Result<QueryResult> rows =
      Query("SELECT f.ID, f.RQ, f.MaxF, f.MinF, f.chongcheng, f.chongci, f.llcl, f.cl, p.Fillage, "
            "p.Condition FROM Figure f LEFT JOIN PumpCard p ON p.ID = f.ID AND p.RQ = f.RQ" +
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
    if (row.size() > 9 && row[8]) {
      cards.back().fillage = std::strtod(row[8]->c_str(), nullptr);
      cards.back().pump_condition = Text(row, 9);
    }
  }
  return cards;
}

Result<std::string> FieldReader::LatestTime(const std::string& well) {
  Result<QueryResult> rows =
      Query("SELECT MAX(RQ) FROM Figure WHERE ID = ? AND RQ <= ?", {well, Horizon()});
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
      return DrawCardImage(
          [&](ImageDC& dc, CRect rect) {
            DrawPumpCardPlot(&dc, rect, pump->first, pump->second);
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
  AddPumpFigures(PumpRows(Query("SELECT ID, RQ, Fillage, Condition FROM PumpCard WHERE ID = ? "
                                "AND RQ = ?",
                                {well, time})),
                 well, detail.figures);
  const int n = std::clamp(card.PointCount, 0, kMaxCardPoints);
  detail.surface.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    detail.surface.push_back(
        {card.Points[i].W * static_cast<double>(card.chongcheng), card.Points[i].F / 100.0});
  }
  return detail;
}

}  // namespace tervolin::serve
