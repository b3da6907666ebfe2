// ReadFieldAdvice: each well's recent cards through Database::ReadCards,
// advised and its events found by the library.
#include "field/field_advice.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "field/well_condition_rows.h"
#include "field/well_loading.h"
#include "tervolin/loading.h"
#include "tervolin/pump_card.h"
#include "tervolin/well_condition.h"

namespace tervolin::app {

AdviceCard AdviceCardOf(const StoredFigure& card, int64_t time_s) {
  AdviceCard c;
  c.time_s = time_s;
  if (std::isfinite(card.card.chongci) && card.card.chongci > 0) {
    c.strokes_per_minute = card.card.chongci;
  }
  if (!card.pump_card) return c;
  Result<PumpCardResult> pump = PumpCardFromRow(*card.pump_card);
  if (!pump.ok()) return c;  // a row that does not read counts as not analysed
  c.analysed = true;
  c.condition = pump->condition;
  c.confidence = pump->confidence;
  c.fillage = pump->fillage;
  c.displacement_m3_per_day = pump->displacement_m3_per_day;
  c.gross_stroke_m = pump->gross_stroke_m;
  c.fluid_load_n = pump->fluid_load_n;
  c.pump = std::move(pump->points);
  return c;
}

// The loading of the well's newest analysed card: its surface card with
// the well's parameters, the pump card computed anew (the loading reads its
// wave solution), the rods' grades as the loading assumes them. Unknown
// (nothing set) when any step fails: the advice then says nothing of it.
AdviceLoading NewestLoading(Database& db, const std::string& well, const JingParam& params,
                            const std::vector<StoredFigure>& stored) {
  AdviceLoading out;
  const StoredFigure* newest = nullptr;
  for (const StoredFigure& s : stored) {
    if (s.pump_card && (newest == nullptr || s.time > newest->time)) newest = &s;
  }
  if (newest == nullptr) return out;
  CardFilter one{well, newest->time, newest->time};
  Result<std::vector<StoredFigure>> card = db.ReadCards(one);
  if (!card.ok() || card->empty()) return out;
  Result<PumpCardInput> input = PumpCardInputFromFigure(card->front().card, params);
  if (!input.ok()) return out;
  Result<PumpCardResult> pump = ComputePumpCard(*input);
  if (!pump.ok()) return out;
  // The well's loading data from the wells file (grades, unit), where
  // given; its record's wellhead pressure is a given one.
  LoadingWell well_data;
  if (Result<LoadingWellText> text = ReadWellLoading(db, well); text.ok()) {
    if (Result<LoadingWell> w = LoadingWellFromText(*text); w.ok()) well_data = *w;
  }
  well_data.tubing_pressure_pa = input->wellhead_pressure_pa;
  well_data.times_measured = false;  // the decoder's times, not the controller's
  Result<Loading> loading = ComputeLoading(*input, *pump, well_data);
  if (!loading.ok()) return out;
  if (!loading->rods_assumed && loading->highest_goodman_taper >= 0) {
    out.rod_goodman_ratio = loading->highest_goodman_loading;
    out.rod_section = loading->highest_goodman_taper + 1;
    const TaperLoading& t = loading->tapers[static_cast<size_t>(loading->highest_goodman_taper)];
    out.assumed = t.grade_assumed;
  }
  if (loading->torque_known) {
    out.gearbox_peak_torque_nm = loading->peak_torque_nm;
    if (loading->gearbox_rating_nm > 0) out.gearbox_rating_nm = loading->gearbox_rating_nm;
    if (loading->peak_downstroke_torque_nm > 0) {
      out.torque_peak_ratio = loading->peak_upstroke_torque_nm / loading->peak_downstroke_torque_nm;
      out.counterbalance_change_nm = loading->counterbalance_change;
    }
  }
  return out;
}

bool NeedsAction(const WellAdviceEntry& w) {
  return w.advice.urgency >= AdviceUrgency::kThisWeek;
}

std::string ConditionWords(PumpCondition c) {
  std::string s(PumpConditionName(c));
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

std::string StatusText(const WellAdvice& a) {
  const WellConditionSummary& s = a.status;
  if (s.window_cards == 0) return "no data: no cards";
  std::string out;
  if (s.no_data) out = "no data: last card " + TableTimeOf(s.last_card_s) + "; ";
  if (s.leading == PumpCondition::kUnknown) return out + "no confident call";
  out += ConditionWords(s.leading) + " " + std::to_string(s.leading_count) + " of " +
         std::to_string(s.window_cards) + " cards";
  if (s.since_s != 0) {
    out += (s.since_s == a.period_start_s ? " since at least " : " since ") + TableTimeOf(s.since_s);
  }
  return out;
}

namespace {

// The well's newest card as ReadNewestCards gives it, or none; a name no
// card can be stored under has none.
Result<std::vector<WellNewestCard>> NewestCardOfWell(Database& db, const std::string& well) {
  CardFilter filter;
  filter.well = well;
  filter.points = false;
  filter.newest_first = true;
  filter.limit = 1;
  Result<std::vector<StoredFigure>> cards = db.ReadCards(filter);
  if (!cards.ok() && cards.status().code() == ErrorCode::kInvalidArgument) {
    return std::vector<WellNewestCard>();
  }
  if (!cards.ok()) return cards.status();
  std::vector<WellNewestCard> out;
  for (StoredFigure& card : *cards) out.push_back({std::move(card), 0});
  return out;
}

}  // namespace

Result<FieldAdvice> ReadFieldAdvice(Database& db, const FieldAdviceOptions& options) {
  if (options.since_s <= 0) return Status::InvalidArgument("the period since is not above 0");
  // One well reads its own newest card, not every well's (a well page of
  // a field of 10,000 wells would wait for all of them).
  Result<std::vector<WellNewestCard>> newest =
      options.well ? NewestCardOfWell(db, *options.well) : db.ReadNewestCards("", 0, false);
  if (!newest.ok()) return newest.status();
  Result<std::map<std::string, JingParam>> params = db.ReadWellParameters();
  if (!params.ok()) return params.status();

  FieldAdvice out;
  out.since_s = options.since_s;
  std::map<std::string, std::string> last;  // well -> newest card time
  for (const WellNewestCard& w : *newest) last[w.card.well] = w.card.time;
  for (const auto& [name, p] : *params) last.emplace(name, "");
  if (options.well) {
    const auto it = last.find(*options.well);
    if (it == last.end()) return Status::NotFound("no well " + *options.well + " has cards or parameters");
    const std::string time = it->second;
    last = {{*options.well, time}};
  }
  int64_t newest_card = 0;
  for (const auto& [name, time] : last) {
    if (const std::optional<int64_t> t = SecondsOfTableTime(time)) newest_card = std::max(newest_card, *t);
  }
  const int64_t now = options.now_s ? *options.now_s : newest_card;
  out.now_s = now;
  out.now_time = TableTimeOf(now);
  AdviceOptions advice = options.advice;
  advice.now_s = now;
  const int64_t window = advice.condition.window_s;
  // The events' period ends now and starts since_s before the field's
  // newest card, if that is earlier: a field gone silent keeps its last
  // day's events beside its silence. The start less a window reads what
  // the status at its first card needs.
  const int64_t from = std::min(now, newest_card > 0 ? newest_card : now) - options.since_s;
  const std::string read_from = TableTimeOf(from - window);

  for (const auto& [name, newest_time] : last) {
    WellAdviceEntry entry;
    entry.well = name;
    entry.newest_time = newest_time;
    const auto p = params->find(name);
    entry.has_parameters = p != params->end();
    AdviceWell well = entry.has_parameters ? AdviceWellOf(p->second) : AdviceWell{};
    CardFilter filter;
    filter.well = name;
    filter.to = out.now_time;
    filter.points = false;
    filter.pump_cards = true;
    // A well silent since before the read's start keeps its last cards.
    if (!newest_time.empty() && newest_time >= read_from) filter.from = read_from;
    else if (!newest_time.empty()) filter.newest_first = true, filter.limit = 48;
    std::vector<AdviceCard> cards;
    if (!newest_time.empty()) {
      Result<std::vector<StoredFigure>> stored = db.ReadCards(filter);
      if (!stored.ok()) return Status(stored.status().code(), "well " + name + ": " + stored.status().message());
      if (entry.has_parameters && options.loading) {
        well.loading = NewestLoading(db, name, p->second, *stored);
      }
      for (const StoredFigure& s : *stored) {
        if (const std::optional<int64_t> t = SecondsOfTableTime(s.time)) {
          cards.push_back(AdviceCardOf(s, *t));
        }
      }
    }
    Result<WellAdvice> a = AdviseWell(cards, well, advice);
    if (!a.ok()) return Status(a.status().code(), "well " + name + ": " + a.status().message());
    entry.advice = std::move(*a);
    std::vector<WellCardCondition> calls;
    for (const AdviceCard& c : cards) calls.push_back({c.time_s, c.condition, c.confidence});
    WellEventOptions eo;
    eo.condition = advice.condition;
    eo.condition.now_s = now;
    eo.from_s = from;
    Result<std::vector<WellEvent>> events = WellEvents(name, calls, eo);
    if (!events.ok()) return events.status();
    entry.events = std::move(*events);
    out.wells.push_back(std::move(entry));
  }
  std::stable_sort(out.wells.begin(), out.wells.end(),
                   [](const WellAdviceEntry& a, const WellAdviceEntry& b) {
                     if (a.advice.urgency != b.advice.urgency) return a.advice.urgency > b.advice.urgency;
                     const int sa = PumpConditionSeverity(a.advice.status.leading);
                     const int sb = PumpConditionSeverity(b.advice.status.leading);
                     if (sa != sb) return sa > sb;
                     const int64_t oa = a.advice.advice.front().since_s;
                     const int64_t ob = b.advice.advice.front().since_s;
                     if (oa != ob) return (oa == 0 ? INT64_MAX : oa) < (ob == 0 ? INT64_MAX : ob);
                     return a.well < b.well;
                   });
  return out;
}

}  // namespace tervolin::app
