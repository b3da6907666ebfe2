// FieldReader's statements. ReadDataBaseF reads the columns of table
// Figure by name, so summary statements name their values as those
// columns: '' AS p and 0 AS PointCount skip decoding points nobody shows,
// and the wells statement carries the 24-hour count in PointCount.
// The wells statement walks the (ID, RQ) index from well to well (a
// recursive step per well) instead of grouping every card: a few
// milliseconds per thousand wells rather than a scan of all cards.
#include "serve/field_reader.h"

#include <algorithm>
#include <set>

#include "field/card_filter.h"
#include "field/folder_settings.h"
#include "field/pump_rows.h"
#include "serve/card_image.h"
#include "serve/gbk_text.h"
#include "serve/request_values.h"
#include "tervolin/exports.h"
#include "tervolin/message_box.h"
#include "tervolin/pump_card_plot.h"

namespace tervolin::serve {
namespace {

// The box ReadDataBaseF shows when a statement finds no row.
constexpr char kNoRows[] = "数据库中没有数据";
// The analysed mark of llcl.
constexpr float kAnalysedMark = 1e-07f;

// Figure columns without the points.
constexpr char kFiguresOnly[] =
    "SELECT ID, RQ, MaxF, MinF, MaxW, MinW, 0 AS PointCount, chongcheng, chongci, llcl, cl, "
    "'' AS p FROM Figure";

void AddPumpFigures(const std::map<std::string, app::PumpFigures>& pump, const std::string& well,
                    CardFigures& card) {
  const auto found = pump.find(well + '\n' + card.time);
  if (found == pump.end()) return;
  card.fillage = found->second.fillage;
  card.pump_condition = found->second.condition;
}

}  // namespace

void FigureListFree::operator()(FigureS* list) const { FreeFigureList(list); }

CardFigures FiguresOf(const Figure& card) {
  CardFigures f;
  f.time = FromGbk(card.RQ.str());
  f.stroke_m = card.chongcheng;
  f.rate_spm = card.chongci;
  f.theoretical_m3d = card.llcl;
  f.production_m3d = card.cl;
  f.analysed = card.llcl > kAnalysedMark;
  f.efficiency = f.analysed ? card.cl / card.llcl : 0.0;
  f.max_load_kn = card.MaxF / 100.0;
  f.min_load_kn = card.MinF / 100.0;
  return f;
}

FieldReader::FieldReader() {
  std::lock_guard lock(mu_);
  SetMessageBoxHandler([this](const CString& text) { boxes_.push_back(FromGbk(text.str())); });
  ReadGTP();
  if (Postion > 0) {
    for (unsigned a = 0; a <= 0xFFFF; ++a) {
      const CString name = ReadJinghao(static_cast<unsigned short>(a));
      if (name.str() == " ") continue;
      addresses_.emplace(FromGbk(name.str()),
                         std::to_string(a >> 8) + ":" + std::to_string(a & 0xFF));
    }
  }
}

FieldReader::~FieldReader() {
  std::lock_guard lock(mu_);
  SetMessageBoxHandler(nullptr);
}

Result<FigureList> FieldReader::Run(const std::string& statement) {
  const std::optional<std::string> gbk = ToGbk(statement);
  if (!gbk) return Status::InvalidArgument("the statement does not convert to GBK");
  boxes_.clear();
  FigureList list(ReadDataBaseF(CString(*gbk)));
  std::string failure;
  for (const std::string& box : boxes_) {
    if (box == kNoRows) continue;
    failure += failure.empty() ? box : "; " + box;
  }
  boxes_.clear();
  if (!failure.empty()) return Status::Database("the database could not be read: " + failure);
  return list;
}

Result<FieldSummary> FieldReader::Wells() {
  std::lock_guard lock(mu_);
  FieldSummary field;
  Result<FigureList> newest =
      Run(std::string(kFiguresOnly) + " WHERE RQ = (SELECT MAX(RQ) FROM Figure) LIMIT 1");
  if (!newest.ok()) return newest.status();
  std::set<std::string> seen;
  if (*newest) {
    field.newest = FromGbk(newest->get()->RQ.str());
    const std::string since = SqlLiteral(AddDays(field.newest, -1));
    Result<FigureList> rows =
        Run("WITH RECURSIVE w(ID) AS (SELECT MIN(ID) FROM Figure UNION ALL "
            "SELECT (SELECT MIN(ID) FROM Figure WHERE ID > w.ID) FROM w WHERE w.ID IS NOT NULL) "
            "SELECT f.ID AS ID, f.RQ AS RQ, f.MaxF AS MaxF, f.MinF AS MinF, f.MaxW AS MaxW, "
            "f.MinW AS MinW, (SELECT COUNT(*) FROM Figure c WHERE c.ID = f.ID AND c.RQ > " +
            since +
            ") AS PointCount, f.chongcheng AS chongcheng, f.chongci AS chongci, f.llcl AS llcl, "
            "f.cl AS cl, '' AS p FROM w JOIN Figure f ON f.ID = w.ID AND "
            "f.RQ = (SELECT MAX(RQ) FROM Figure g WHERE g.ID = w.ID) ORDER BY f.ID LIMIT " +
            std::to_string(kMaxWells));
    if (!rows.ok()) return rows.status();
    std::string oldest_last = field.newest;
    for (const FigureS* card = rows->get(); card != nullptr; card = card->next) {
      oldest_last = std::min(oldest_last, FromGbk(card->RQ.str()));
    }
    // One read of PumpCard from the oldest of the newest cards on.
    const std::map<std::string, app::PumpFigures> pump =
        app::ReadPumpFigures(app::CardFilter{std::nullopt, oldest_last, std::nullopt});
    for (const FigureS* card = rows->get(); card != nullptr; card = card->next) {
      WellSummary well;
      well.name = FromGbk(card->ID.str());
      well.last = FiguresOf(*card);
      AddPumpFigures(pump, well.name, *well.last);
      well.cards_24h = card->PointCount;
      const auto address = addresses_.find(well.name);
      if (address != addresses_.end()) well.address = address->second;
      seen.insert(well.name);
      field.wells.push_back(std::move(well));
    }
  }
  for (const auto& [name, address] : addresses_) {
    if (field.wells.size() >= kMaxWells) break;
    if (seen.count(name) != 0) continue;
    field.wells.push_back(WellSummary{name, address, std::nullopt, 0});
  }
  return field;
}

Result<std::vector<CardFigures>> FieldReader::Cards(const std::string& well,
                                                    const std::string& from, const std::string& to,
                                                    bool* truncated) {
  std::lock_guard lock(mu_);
  Result<FigureList> rows = Run(std::string(kFiguresOnly) + " WHERE ID = " + SqlLiteral(well) +
                                " AND RQ >= " + SqlLiteral(from) + " AND RQ <= " + SqlLiteral(to) +
                                " ORDER BY RQ LIMIT " + std::to_string(kMaxCardsPerList + 1));
  if (!rows.ok()) return rows.status();
  std::vector<CardFigures> cards;
  *truncated = false;
  const std::map<std::string, app::PumpFigures> pump =
      app::ReadPumpFigures(app::CardFilter{well, from, to});
  for (const FigureS* card = rows->get(); card != nullptr; card = card->next) {
    if (cards.size() == kMaxCardsPerList) {
      *truncated = true;
      break;
    }
    cards.push_back(FiguresOf(*card));
    AddPumpFigures(pump, well, cards.back());
  }
  return cards;
}

Result<std::string> FieldReader::LatestTime(const std::string& well) {
  std::lock_guard lock(mu_);
  Result<FigureList> rows = Run(std::string(kFiguresOnly) + " WHERE ID = " + SqlLiteral(well) +
                                " ORDER BY RQ DESC LIMIT 1");
  if (!rows.ok()) return rows.status();
  if (!*rows) return Status::NotFound("no card of this well");
  return FromGbk(rows->get()->RQ.str());
}

Result<FigureList> FieldReader::Record(const std::string& well, const std::string& time) {
  Result<FigureList> rows = Run("SELECT * FROM Figure WHERE ID = " + SqlLiteral(well) +
                                " AND RQ = " + SqlLiteral(time) + " LIMIT 1");
  if (!rows.ok()) return rows.status();
  if (!*rows) return Status::NotFound("no card of this well at this time");
  return rows;
}

Result<std::string> FieldReader::CardImage(const std::string& well, const std::string& time,
                                           const std::string& ext, bool classic) {
  std::lock_guard lock(mu_);
  Result<FigureList> rows = Record(well, time);
  if (!rows.ok()) return rows.status();
  if (!classic) {
    Result<std::unique_ptr<Database>> db = app::OpenFolderDatabase();
    if (!db.ok()) return db.status();
    Result<app::CardPumpCard> card = app::PumpCardOfCard(**db, *rows->get(), well);
    if (card.ok()) {
      return DrawCardImage(
          [&](ImageDC& dc, CRect rect) { DrawPumpCardPlot(&dc, rect, card->input, card->pump); },
          ext);
    }
  }
  FigureS* list = rows->get();
  return DrawCardImage([list](ImageDC& dc, CRect rect) { GTVIEW_DLL(&dc, rect, list); }, ext);
}

Result<CardDetail> FieldReader::Card(const std::string& well, const std::string& time) {
  std::lock_guard lock(mu_);
  Result<FigureList> rows = Record(well, time);
  if (!rows.ok()) return rows.status();
  const Figure& card = *rows->get();
  CardDetail detail;
  detail.figures = FiguresOf(card);
  AddPumpFigures(app::ReadPumpFigures(app::CardFilter{well, time, time}), well, detail.figures);
  const int n = std::clamp(card.PointCount, 0, kMaxCardPoints);
  detail.surface.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    detail.surface.push_back(
        {card.Points[i].W * static_cast<double>(card.chongcheng), card.Points[i].F / 100.0});
  }
  return detail;
}

}  // namespace tervolin::serve
