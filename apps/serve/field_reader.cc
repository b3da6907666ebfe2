// FieldReader's reads, through Database: the newest card of each well (one
// statement walking the (ID, RQ) index from well to well, a few
// milliseconds per thousand wells rather than a scan of all cards), a
// well's cards by time, one card with its points, and the PumpCard rows
// beside them. A database without table PumpCard shows its cards without.
#include "serve/field_reader.h"

#include <algorithm>
#include <set>

#include "field/address_table.h"
#include "field/folder_settings.h"
#include "field/pump_rows.h"
#include "serve/card_image.h"
#include "serve/request_values.h"
#include "tervolin/card_rules.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"
#include "tervolin/pump_card_plot.h"

namespace tervolin::serve {
namespace {

void AddPumpFigures(const std::optional<PumpCardRow>& pump, CardFigures& card) {
  if (!pump) return;
  card.fillage = pump->fillage;
  card.pump_condition = pump->condition;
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
  std::lock_guard lock(mu_);
  for (const app::WellAddress& well : app::ReadAddressTable()) {
    addresses_.emplace(
        well.name, std::to_string(well.address >> 8) + ":" + std::to_string(well.address & 0xFF));
  }
}

FieldReader::~FieldReader() = default;

Result<Database*> FieldReader::Db() {
  if (!db_) {
    Result<std::unique_ptr<Database>> db = app::OpenFolderDatabase();
    if (!db.ok())
      return Status::Database("the database could not be read: " + db.status().message());
    db_ = std::move(*db);
  }
  return db_.get();
}

template <typename T>
Result<T> FieldReader::Checked(Result<T> read) {
  if (!read.ok() && read.status().code() == ErrorCode::kDatabase) {
    db_.reset();
    return Status::Database("the database could not be read: " + read.status().message());
  }
  return read;
}

Result<std::vector<StoredFigure>> FieldReader::Read(CardFilter filter) {
  Result<Database*> db = Db();
  if (!db.ok()) return db.status();
  filter.pump_cards = true;
  Result<std::vector<StoredFigure>> cards = (*db)->ReadCards(filter);
  if (!cards.ok() && cards.status().code() == ErrorCode::kDatabase) {
    filter.pump_cards = false;  // perhaps a database made before table PumpCard
    cards = (*db)->ReadCards(filter);
  }
  return Checked(std::move(cards));
}

Result<FieldSummary> FieldReader::Wells() {
  std::lock_guard lock(mu_);
  FieldSummary field;
  CardFilter newest;
  newest.points = false;
  newest.newest_first = true;
  newest.limit = 1;
  Result<std::vector<StoredFigure>> last = Read(newest);
  if (!last.ok()) return last.status();
  std::set<std::string> seen;
  if (!last->empty()) {
    field.newest = last->front().time;
    Result<Database*> db = Db();
    if (!db.ok()) return db.status();
    const std::string since = AddDays(field.newest, -1);
    Result<std::vector<WellNewestCard>> wells = (*db)->ReadNewestCards(since, kMaxWells, true);
    if (!wells.ok() && wells.status().code() == ErrorCode::kDatabase) {
      wells = (*db)->ReadNewestCards(since, kMaxWells, false);
    }
    wells = Checked(std::move(wells));
    if (!wells.ok()) return wells.status();
    for (const WellNewestCard& newest_card : *wells) {
      WellSummary well;
      well.name = newest_card.card.well;
      well.last = FiguresOf(newest_card.card.card);
      AddPumpFigures(newest_card.card.pump_card, *well.last);
      well.cards_24h = static_cast<int>(newest_card.cards_after);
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
  CardFilter filter{well, from, to};
  filter.points = false;
  filter.limit = kMaxCardsPerList + 1;
  Result<std::vector<StoredFigure>> rows = Read(filter);
  if (!rows.ok()) return rows.status();
  std::vector<CardFigures> cards;
  *truncated = false;
  for (const StoredFigure& card : *rows) {
    if (cards.size() == kMaxCardsPerList) {
      *truncated = true;
      break;
    }
    cards.push_back(FiguresOf(card.card));
    AddPumpFigures(card.pump_card, cards.back());
  }
  return cards;
}

Result<std::string> FieldReader::LatestTime(const std::string& well) {
  std::lock_guard lock(mu_);
  CardFilter filter{well, std::nullopt, std::nullopt};
  filter.points = false;
  filter.newest_first = true;
  filter.limit = 1;
  Result<Database*> db = Db();
  if (!db.ok()) return db.status();
  Result<std::vector<StoredFigure>> rows = Checked((*db)->ReadCards(filter));
  if (!rows.ok()) return rows.status();
  if (rows->empty()) return Status::NotFound("no card of this well");
  return rows->front().time;
}

Result<StoredFigure> FieldReader::Record(const std::string& well, const std::string& time) {
  Result<std::vector<StoredFigure>> rows = Read(CardFilter{well, time, time});
  if (!rows.ok()) return rows.status();
  if (rows->empty()) return Status::NotFound("no card of this well at this time");
  return std::move(rows->front());
}

Result<std::string> FieldReader::CardImage(const std::string& well, const std::string& time,
                                           const std::string& ext, bool classic) {
  std::lock_guard lock(mu_);
  Result<StoredFigure> card = Record(well, time);
  if (!card.ok()) return card.status();
  if (!classic) {
    Result<Database*> db = Db();
    if (!db.ok()) return db.status();
    Result<app::CardPumpCard> pump = app::PumpCardOfCard(**db, card->card, well, card->pump_card);
    if (pump.ok()) {
      return DrawCardImage(
          [&](ImageDC& dc, CRect rect) { DrawPumpCardPlot(&dc, rect, pump->input, pump->pump); },
          ext);
    }
  }
  FigureS list(card->card);  // one card, next null
  return DrawCardImage([&list](ImageDC& dc, CRect rect) { GTVIEW_DLL(&dc, rect, &list); }, ext);
}

Result<CardDetail> FieldReader::Card(const std::string& well, const std::string& time) {
  std::lock_guard lock(mu_);
  Result<StoredFigure> stored = Record(well, time);
  if (!stored.ok()) return stored.status();
  const Figure& card = stored->card;
  CardDetail detail;
  detail.figures = FiguresOf(card);
  AddPumpFigures(stored->pump_card, detail.figures);
  const int n = std::clamp(card.PointCount, 0, kMaxCardPoints);
  detail.surface.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    detail.surface.push_back(
        {card.Points[i].W * static_cast<double>(card.chongcheng), card.Points[i].F / 100.0});
  }
  return detail;
}

}  // namespace tervolin::serve
