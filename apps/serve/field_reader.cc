// FieldReader: the viewer's reads, each asked of tervolin::Database on a
// pooled connection, and the card's diagnosis and loading made from them.
// The wells come from the indexes alone (Database::ReadWellWindows and
// ReadRecentCards), so a well silent for days costs nothing.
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

// The figures a PumpCard row adds to a card's.
void AddPumpFigures(const PumpCardRow& row, CardFigures& f) {
  f.fillage = row.fillage;
  f.pump_condition = row.condition;
  f.confidence = row.confidence;
  f.displacement_m3d = row.displacement_m3_per_day;
  f.fluid_load_kn = row.fluid_load_kn;
  f.net_stroke_m = row.net_stroke_m;
  f.gross_stroke_m = row.gross_stroke_m;
}

// A summary's card as the page's figures.
CardFigures FiguresOfStored(const StoredFigure& stored) {
  CardFigures f = FiguresOf(stored.card);
  f.time = stored.time;
  return f;
}

// Whether a failed read says nothing of the connection (nothing found, a
// value refused), so that it stays in the pool.
bool ConnectionSound(const Status& status) {
  return status.ok() || status.code() == ErrorCode::kNotFound ||
         status.code() == ErrorCode::kInvalidArgument;
}

// The wells of GT.cfg without cards, after those with, up to kMaxWells.
void AddWellsWithoutCards(const std::map<std::string, std::string>& addresses,
                          FieldSummary& field) {
  std::set<std::string> seen;
  for (const WellSummary& well : field.wells) seen.insert(well.name);
  for (const auto& [name, address] : addresses) {
    if (field.wells.size() >= kMaxWells) break;
    if (seen.count(name) != 0) continue;
    WellSummary well;
    well.name = name;
    well.address = address;
    field.wells.push_back(std::move(well));
  }
}

// What decided the card's call (now: the card read again by the path that
// stored it). The call shown is the stored one; where the reading now
// differs (a row of an earlier analysis) what decided it is not shown as
// if it were.
CardDiagnosis DiagnosisOf(const CardFigures& figures, const PumpCardResult& now) {
  CardDiagnosis d;
  const bool stored_call = !figures.pump_condition.empty();
  d.condition =
      stored_call ? figures.pump_condition : std::string(PumpConditionName(now.condition));
  d.confidence = stored_call ? figures.confidence.value_or(0) : now.confidence;
  d.stale = stored_call && (d.condition != PumpConditionName(now.condition) ||
                            std::fabs(d.confidence - now.confidence) > 0.005);
  if (d.stale) {
    d.runner_up = "unknown";
    return d;
  }
  d.runner_up = std::string(PumpConditionName(now.runner_up));
  d.runner_up_confidence = now.runner_up_confidence;
  for (PumpCondition c : now.also_present) d.also_present.emplace_back(PumpConditionName(c));
  for (const PumpEvidence& e : now.evidence) {
    d.evidence.push_back({std::string(e.name), std::string(e.unit),
                          std::string(PumpConditionName(e.condition)), e.value, e.threshold,
                          e.supports});
  }
  for (const PumpDataDoubt& x : now.doubts) {
    const bool newtons = x.unit == "N" || x.unit == "N/m";
    d.doubts.push_back({std::string(x.name),
                        x.unit == "N" ? "kN" : x.unit == "N/m" ? "kN/m" : std::string(x.unit),
                        newtons ? x.card_value / 1000 : x.card_value,
                        newtons ? x.record_value / 1000 : x.record_value});
  }
  const PumpRodCheck& c = now.rod_check;
  d.rods_fitted = c.fitted;
  d.rod_weight_kn = c.weight_n / 1000;
  d.assumed_rod_weight_kn = c.assumed_weight_n / 1000;
  d.card_rod_weight_kn = c.card_weight_n / 1000;
  d.rod_stiffness_kn_m = c.stiffness_n_per_m / 1000;
  d.assumed_rod_stiffness_kn_m = c.assumed_stiffness_n_per_m / 1000;
  d.parted_depth_m = c.parted_depth_m;
  d.incomplete_fill = now.incomplete_fill_score;
  d.fluid_pound = now.fluid_pound_score;
  d.gas_interference = now.gas_interference_score;
  return d;
}

// The surface card's points for plotting: position m, load kN.
std::vector<PlotPoint> SurfaceOf(const Figure& card) {
  const int n = std::clamp(card.PointCount, 0, kMaxCardPoints);
  std::vector<PlotPoint> surface;
  surface.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    surface.push_back(
        {card.Points[i].W * static_cast<double>(card.chongcheng), card.Points[i].F / 100.0});
  }
  return surface;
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

template <typename Read>
auto FieldReader::WithDatabase(Read&& read) -> decltype(read(std::declval<Database&>())) {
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
  auto result = read(*db);
  if (ConnectionSound(result.status())) {
    std::lock_guard lock(pool_mu_);
    idle_.push_back(std::move(db));
  }
  return result;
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
  // A field made before the table has none: nothing was assumed.
  Result<std::vector<std::string>> assumed =
      WithDatabase([&](Database& db) -> Result<std::vector<std::string>> {
        std::optional<app::WellMarks> marks = app::ReadWellMark(db, well);
        return marks ? std::move(marks->assumed) : std::vector<std::string>();
      });
  return assumed.ok() ? std::move(*assumed) : std::vector<std::string>();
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

Result<std::pair<PumpCardInput, PumpCardResult>> FieldReader::PumpCardOf(
    const std::string& well, const Figure& card, const std::optional<PumpCardRow>& stored) {
  Result<JingParam> params = WellParameters(well);
  if (!params.ok()) return params.status();
  Result<PumpCardInput> input = PumpCardInputFromFigure(card, *params);
  if (!input.ok()) return Status::InvalidArgument("no pump card: " + input.status().message());
  Result<PumpCardResult> pump = Status::NotFound("no PumpCard row");
  if (stored) pump = PumpCardFromRow(*stored);
  // Not stored (a card ingested before PumpCard existed): computed anew.
  if (!pump.ok()) pump = ComputePumpCard(*input);
  if (!pump.ok()) return Status::InvalidArgument("no pump card: " + pump.status().message());
  return std::make_pair(std::move(*input), std::move(*pump));
}

std::optional<PumpCardRow> FieldReader::StoredPumpCard(const std::string& well,
                                                       const std::string& time) {
  Result<std::optional<PumpCardRow>> row =
      WithDatabase([&](Database& db) -> Result<std::optional<PumpCardRow>> {
        return app::ReadStoredPumpCard(db, well, time);
      });
  return row.ok() ? std::move(*row) : std::nullopt;
}

Result<LoadingWellText> FieldReader::WellLoadingText(const std::string& well) {
  return WithDatabase([&](Database& db) { return ReadWellLoading(db, well); });
}

bool FieldReader::HasAddress(const std::string& well) { return Addresses().count(well) != 0; }

Result<FieldSummary> FieldReader::Wells(const StatusSettings& settings) {
  FieldSummary field;
  field.settings = settings;
  const std::map<std::string, std::string> addresses = Addresses();
  const std::string horizon = Horizon();
  Result<std::string> newest =
      WithDatabase([&](Database& db) { return db.NewestCardTime(horizon); });
  if (!newest.ok()) return newest.status();
  field.newest = std::move(*newest);
  std::lock_guard known_lock(known_mu_);
  std::vector<std::string> marks;  // by field.wells' index, of the wells with cards
  if (!field.newest.empty()) {
    Result<std::vector<std::string>> with_cards = AddWellsWithCards(addresses, horizon, field);
    if (!with_cards.ok()) return with_cards.status();
    marks = std::move(*with_cards);
    AddNewestLoadings(horizon, field);
  }
  AddWellsWithoutCards(addresses, field);
  if (!field.newest.empty()) {
    if (Status s = AddRecentCardsOfWindow(marks, horizon, field); !s.ok()) return s;
  }
  SummarizeWells(field);
  return field;
}

Result<std::vector<std::string>> FieldReader::AddWellsWithCards(
    const std::map<std::string, std::string>& addresses, const std::string& horizon,
    FieldSummary& field) {
  WellWindowFilter filter;
  filter.until = horizon;
  filter.day_from = AddDays(field.newest, -1);
  filter.window_cards = field.settings.window_cards;
  filter.limit = kMaxWells;
  Result<std::vector<WellWindow>> windows =
      WithDatabase([&](Database& db) { return db.ReadWellWindows(filter); });
  if (!windows.ok()) return windows.status();
  // The newest card's pump figures come with the recent cards.
  std::vector<std::string> marks;
  marks.reserve(windows->size());
  for (WellWindow& window : *windows) {
    WellSummary well;
    well.name = window.newest.well;
    well.last = FiguresOfStored(window.newest);
    well.cards_24h = static_cast<int>(window.cards_in_day);
    const auto address = addresses.find(well.name);
    if (address != addresses.end()) well.address = address->second;
    marks.push_back(std::move(window.mark));
    field.wells.push_back(std::move(well));
  }
  return marks;
}

void FieldReader::AddNewestLoadings(const std::string& horizon, FieldSummary& field) {
  if (field.wells.empty()) return;
  // A database made before table CardLoading has none.
  Result<std::vector<CardLoadingRow>> loadings =
      WithDatabase([&](Database& db) { return db.ReadNewestCardLoadings(horizon); });
  if (!loadings.ok()) return;
  std::map<std::string, const CardLoadingRow*> by_well;
  for (const CardLoadingRow& row : *loadings) by_well[row.well_name] = &row;
  for (WellSummary& well : field.wells) {
    const auto found = by_well.find(well.name);
    if (found == by_well.end() || !well.last || found->second->test_time != well.last->time) {
      continue;
    }
    well.rod_loading = found->second->goodman_loading;
    well.gearbox_loading = found->second->gearbox_loading;
    well.fluid_level_m = found->second->fluid_level_m;
  }
}

Status FieldReader::AddRecentCardsOfWindow(const std::vector<std::string>& marks,
                                           const std::string& horizon, FieldSummary& field) {
  const int window = field.settings.window_cards;
  const size_t with_cards = marks.size();
  // The few last windows asked are known; another one pushes out the
  // one used longest ago (a request may ask for any window).
  constexpr size_t kKnownWindows = 4;
  if (known_.count(window) == 0 && known_.size() >= kKnownWindows) {
    auto oldest = known_.begin();
    for (auto it = known_.begin(); it != known_.end(); ++it) {
      if (it->second.used < oldest->second.used) oldest = it;
    }
    known_.erase(oldest);
  }
  KnownWindow& known = known_[window];
  known.used = ++known_uses_;
  std::vector<std::string> changed;
  for (size_t i = 0; i < with_cards; ++i) {
    const auto found = known.marks.find(field.wells[i].name);
    if (found == known.marks.end() || found->second != marks[i]) {
      changed.push_back(field.wells[i].name);
    }
  }
  // Beyond half the field, one walk over every well costs less than
  // naming them.
  if (changed.size() * 2 > with_cards) {
    Result<RecentCards> all =
        WithDatabase([&](Database& db) { return ReadRecentCards(db, window, horizon); });
    if (!all.ok()) {
      known_.erase(window);
      return all.status();
    }
    known.recent = std::move(*all);
  } else {
    constexpr size_t kWellsPerRead = 400;  // bound values per statement
    for (size_t from = 0; from < changed.size(); from += kWellsPerRead) {
      const std::vector<std::string> part(
          changed.begin() + static_cast<std::ptrdiff_t>(from),
          changed.begin() +
              static_cast<std::ptrdiff_t>(std::min(changed.size(), from + kWellsPerRead)));
      Result<RecentCards> some =
          WithDatabase([&](Database& db) { return ReadRecentCards(db, window, horizon, &part); });
      if (!some.ok()) {
        known_.erase(window);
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
  return Status::Ok();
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

Result<PeriodCards> FieldReader::Cards(const std::string& well, const std::string& from,
                                    const std::string& to, CardAreas areas) {
  PeriodCards list;
  std::vector<CardFigures>& cards = list.cards;
  // No card is stored under a name GBK cannot hold (every writer keys its
  // rows by GBK names): such a well has none.
  if (well.empty() || !Utf8ToGbkExactly(well)) return list;
  // With the pump figures; a database made before table PumpCard has the
  // cards alone.
  CardFilter filter{well, from, to};
  filter.points = false;
  filter.pump_cards = true;
  filter.limit = kMaxCardsPerList + 1;
  Result<std::vector<StoredFigure>> rows =
      WithDatabase([&](Database& db) { return db.ReadCardSummaries(filter); });
  if (!rows.ok()) return rows.status();
  for (const StoredFigure& row : *rows) {
    if (cards.size() == kMaxCardsPerList) {
      list.truncated = true;
      break;
    }
    CardFigures& c = cards.emplace_back(FiguresOfStored(row));
    if (row.pump_card) AddPumpFigures(*row.pump_card, c);
  }
  if (areas == CardAreas::kRead) AddCardAreas(well, from, to, cards);
  return list;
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
  Result<std::string> time =
      WithDatabase([&](Database& db) { return db.NewestCardTime(Horizon(), well); });
  if (!time.ok()) return time.status();
  if (time->empty()) return Status::NotFound("no card of this well");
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
    Result<std::pair<PumpCardInput, PumpCardResult>> pump =
        PumpCardOf(well, *card, StoredPumpCard(well, time));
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
  const std::optional<PumpCardRow> stored = StoredPumpCard(well, time);
  if (stored) AddPumpFigures(*stored, detail.figures);
  Result<std::pair<PumpCardInput, PumpCardResult>> pump = PumpCardOf(well, card, stored);
  if (pump.ok()) {
    for (const PumpCardPoint& q : pump->second.points) {
      detail.pump.push_back({q.position_m, q.load_n / 1000});
    }
    // The stored row keeps the call, not what decided it: the card is read
    // again by the path that stored it for its runner-up and evidence.
    if (Result<PumpCardResult> now = ComputePumpCard(pump->first); now.ok()) {
      detail.diagnosis = DiagnosisOf(detail.figures, *now);
      detail.loading = CardLoading(well, pump->first, *now);
    }
  } else if (pump.status().code() == ErrorCode::kDatabase) {
    return pump.status();
  }
  detail.surface = SurfaceOf(card);
  return detail;
}

std::optional<Loading> FieldReader::CardLoading(const std::string& well,
                                                const PumpCardInput& input,
                                                const PumpCardResult& now) {
  // The well's record is the well's own data: its wellhead pressure a
  // given one.
  LoadingWell well_data;
  if (Result<LoadingWellText> text = WellLoadingText(well); text.ok()) {
    if (Result<LoadingWell> w = LoadingWellFromText(*text); w.ok()) well_data = *w;
  }
  well_data.tubing_pressure_pa = input.wellhead_pressure_pa;
  well_data.times_measured = false;  // the decoder's times, not the controller's
  Result<Loading> l = ComputeLoading(input, now, well_data);
  if (!l.ok() && well_data.unit) {
    // The unit's data does not serve: the rest stands, and says why.
    const std::string why = l.status().message();
    well_data.unit.reset();
    l = ComputeLoading(input, now, well_data);
    if (l.ok()) l->torque_note = "no gearbox torque: " + why;
  }
  if (!l.ok()) return std::nullopt;
  return std::move(*l);
}

}  // namespace tervolin::serve
