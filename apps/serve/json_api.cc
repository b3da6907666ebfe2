// The JSON documents, written as text: every text goes through
// nlohmann-json's encoder, numbers through Number. Building a json object
// per card cost more than reading the cards.
#include "serve/json_api.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "field/loading_fields.h"
#include "field/vocabulary.h"
#include "serve/attention.h"

namespace tervolin::serve {
namespace {

namespace vocab = app::vocab;
using namespace vocab;  // NOLINT: the names and decimals of every figure

// A JSON string of text. Texts from the database may hold bytes that are
// not UTF-8 (a GBK text that did not convert): they are replaced rather
// than refused.
std::string Text(const std::string& text) {
  // Compact output that keeps UTF-8 as it is, quotes included. The replace handler matters: the
  // default one throws on a bad byte, so a single odd well name would cost the whole document.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A JSON number rounded as the command rounds it (the figures come from
// single-precision fields: 28.69 reads as 28.69, not as its double
// widening); null when not finite.
std::string Number(double value, int decimals) {
  const std::string text = vocab::RoundedText(value, decimals);
  // JSON has no NaN or infinity, and an empty text here would leave a key without a value and
  // break the document.
  return text.empty() ? std::string("null") : text;
}

// An absent value and one that is not finite both read as null, so the key is there either way and
// a script need not test for it.
std::string Optional(const std::optional<double>& value, int decimals) {
  return value ? Number(*value, decimals) : std::string("null");
}

// A card's figures under the command's names, rounded as it rounds them;
// beside them the viewer's own: the likelier production (the pump's
// displacement when the pump delivers nothing) and its efficiency.
void AppendFigures(std::string& out, const CardFigures& c) {
  // Writes the comma before the name, so it can only follow a first member. The name goes out
  // unescaped: it has to be plain text without quotes or backslashes.
  const auto key = [&out](const char* name) {
    out += ",\"";
    out += name;
    out += "\":";
  };
  // The object opened here is left open on purpose: callers append members of their own, each
  // starting with a comma, and write the closing brace themselves.
  out += "{\"analysed\":";
  out += c.analysed ? "true" : "false";
  const Condition condition = ConditionOf(c);
  const Production production = ProductionOf(c);
  out += ",\"card_area_kN_m\":" + Optional(c.card_area_kn_m, kLoadDecimals);
  key(kCondition);
  out += Text(condition.name);
  out += ",\"condition_label\":" + Text(condition.label);
  key(kConfidence);
  out += Optional(c.confidence, kShareDecimals);
  key(kDisplacement);
  out += Optional(c.displacement_m3d, kVolumeDecimals);
  key(kEfficiency);
  // The field holds 0 for a card that was not analysed; null keeps that apart from a pump that was
  // analysed and really delivers nothing.
  out += c.analysed ? Number(c.efficiency, kShareDecimals) : "null";
  key(kFillage);
  out += Optional(c.fillage, kShareDecimals);
  key(kFluidLoad);
  out += Optional(c.fluid_load_kn, kLoadDecimals);
  out += ",\"likely_efficiency\":" +
         (c.analysed ? Number(EfficiencyOf(c), kShareDecimals) : std::string("null"));
  // Written for cards not analysed too, unlike the efficiency above; production_source below tells
  // which of the two figures was taken.
  out += ",\"likely_production_m3_per_day\":" + Number(production.m3d, kVolumeDecimals);
  key(kGrossStroke);
  out += Optional(c.gross_stroke_m, kLengthDecimals);
  key(kMaxLoad);
  out += Number(c.max_load_kn, kLoadDecimals);
  key(kMinLoad);
  out += Number(c.min_load_kn, kLoadDecimals);
  key(kNetStroke);
  out += Optional(c.net_stroke_m, kLengthDecimals);
  key(kProduction);
  out += Number(c.production_m3d, kVolumeDecimals);
  out += ",\"production_source\":";
  out += production.from_pump ? "\"pump\"" : "\"surface card\"";
  key(kRate);
  out += Number(c.rate_spm, kRateDecimals);
  out += ",\"severity\":" + std::to_string(condition.severity);
  key(kStroke);
  out += Number(c.stroke_m, kLengthDecimals);
  key(kTheoretical);
  out += Number(c.theoretical_m3d, kVolumeDecimals);
  key(kTime);
  out += Text(c.time);
}

// Points as {position_m, load_kN}.
void AppendPoints(std::string& out, const std::vector<PlotPoint>& points) {
  // No points give [], not null, so a plot can loop over the result without a check.
  out += '[';
  for (size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out += ",";
    out += "{\"";
    out += kLoad;
    out += "\":" + Number(points[i].load_kn, kLoadDecimals) + ",\"";
    out += kPosition;
    out += "\":" + Number(points[i].position_m, kLengthDecimals) + "}";
  }
  out += ']';
}

std::string EventJson(const Event& e) {
  std::string out = "{\"card\":" + Text(e.card) + ",\"kind\":" + Text(e.kind);
  // A change carries from and to, every other kind carries gap_s; no event has both, so a reader
  // must look at kind before it takes either.
  if (e.kind == "change") out += ",\"from\":" + Text(e.from) + ",\"to\":" + Text(e.to);
  if (e.kind != "change") out += ",\"gap_s\":" + std::to_string(e.gap_s);
  out += ",\"severity\":" + std::to_string(e.severity) + ",\"text\":" + Text(EventText(e)) +
         ",\"time\":" + Text(e.time) + ",\"well\":" + Text(e.well) + "}";
  return out;
}

std::string EventsArray(const std::vector<Event>& events) {
  std::string out = "[";
  for (size_t i = 0; i < events.size(); ++i) {
    // The comma goes before each element but the first, which leaves no trailing comma, and an
    // empty list becomes [].
    if (i > 0) out += ",";
    out += EventJson(events[i]);
  }
  return out + "]";
}

}  // namespace

std::string WellsJson(const FieldView& view) {
  const FieldSummary& field = *view.field;
  std::map<std::string, int> counts;
  // Only statuses that some well has get an entry, and the counts add up to the number of wells:
  // three wells, two of them sharing a status, give two members, 2 and 1. The map keeps their
  // order the same from call to call.
  for (const WellSummary& w : field.wells) ++counts[w.status.status];
  const std::optional<int64_t> newest = SecondsOf(field.newest), clock = SecondsOf(view.clock);
  // Null unless both times can be read as seconds. With the clock at 12:00:00 and the newest card
  // at 11:00:00 of the same day the age is 3600; a card stamped later than the clock gives a
  // negative age.
  const std::optional<int64_t> newest_age =
      newest && clock ? std::optional<int64_t>(*clock - *newest) : std::nullopt;
  // The field is stale only when its age is known and strictly above stale_field_s: with a limit
  // of 3600, an age of 3600 is not stale and 3601 is. A field without cards has newest as an empty
  // text, a null age and stale false.
  std::string out = "{\"clock\":" + Text(view.clock) +
                    ",\"count\":" + std::to_string(field.wells.size()) +
                    ",\"events\":" + EventsArray(view.events) +
                    ",\"newest\":" + Text(field.newest) + ",\"newest_age_s\":" +
                    (newest_age ? std::to_string(*newest_age) : std::string("null")) +
                    ",\"settings\":{\"min_confidence\":" +
                    Number(field.settings.min_confidence, 3) +
                    ",\"silence_s\":" + std::to_string(field.settings.silence_s) +
                    ",\"stale_field_s\":" + std::to_string(field.settings.stale_field_s) +
                    ",\"window_cards\":" + std::to_string(field.settings.window_cards) +
                    ",\"window_s\":" + std::to_string(field.settings.window_s) +
                    "},\"stale\":" +
                    (newest_age && *newest_age > field.settings.stale_field_s ? "true" : "false") +
                    ",\"status_counts\":{";
  bool first = true;
  for (const auto& [name, n] : counts) {
    out += (first ? "" : ",") + Text(name) + ":" + std::to_string(n);
    first = false;
  }
  out += "},\"wells\":[";
  // Set again for the wells array, since the loop over the counts has cleared it.
  first = true;
  for (const WellSummary& w : field.wells) {
    // Two readings of one well stand side by side: condition and severity come from this call, the
    // status members from the status worked out over its recent cards. They can differ, so keep
    // the two severities apart when changing either.
    const Condition condition = ConditionOf(w);
    const WellStatus& s = w.status;
    const Condition status = ConditionNamed(s.status);
    out += first ? "" : ",";
    first = false;
    // This confidence belongs to the status; the newest card's own is inside last.
    out += "{\"address\":" + Text(w.address) + ",\"cards_24h\":" + std::to_string(w.cards_24h) +
           ",\"condition\":" + Text(condition.name) +
           ",\"confidence\":" + Optional(s.confidence, 2) + ",\"last\":";
    if (w.last) {
      AppendFigures(out, *w.last);
      // Closes the object AppendFigures left open; nothing is added to the figures here.
      out += "}";
    } else {
      out += "null";
    }
    // Times and intervals that are unknown become null, the empty texts among them, so a script
    // tests for one thing only.
    out += ",\"last_card_age_s\":" +
           (s.last_card_age_s ? std::to_string(*s.last_card_age_s) : std::string("null")) +
           ",\"last_card_time\":" +
           (s.last_card_time.empty() ? std::string("null") : Text(s.last_card_time)) +
           ",\"severity\":" + std::to_string(condition.severity) +
           ",\"status\":" + Text(s.status) + ",\"status_count\":" +
           std::to_string(s.status_count) + ",\"status_label\":" + Text(status.label) +
           ",\"status_severity\":" + std::to_string(status.severity) + ",\"status_since\":" +
           (s.status_since.empty() ? std::string("null") : Text(s.status_since)) +
           ",\"usual_interval_s\":" +
           (s.usual_interval_s ? std::to_string(*s.usual_interval_s) : std::string("null")) +
           ",\"well\":" + Text(w.name) + ",\"window_cards\":" + std::to_string(s.window_cards) +
           "}";
  }
  return out + "]}";
}

std::string AssumedArray(const std::vector<std::string>& columns) {
  std::string out = "[";
  for (size_t i = 0; i < columns.size(); ++i) out += (i ? "," : "") + Text(columns[i]);
  return out + "]";
}

std::string CardsJson(const std::string& well, const Period& period,
                      const std::vector<CardFigures>& cards, bool truncated,
                      const std::vector<Event>& events,
                      const std::vector<std::string>& well_assumed) {
  std::string out = "{\"cards\":[";
  // A starting size only, 2200 bytes for 10 cards; a longer text still grows the string.
  out.reserve(cards.size() * 200 + 200);
  // The same for every card of the well, so it is encoded once and copied into each card's object.
  const std::string assumed = ",\"well_assumed\":" + AssumedArray(well_assumed);
  for (size_t i = 0; i < cards.size(); ++i) {
    if (i > 0) out += ",";
    AppendFigures(out, cards[i]);
    out += assumed + "}";
  }
  // The count is of the cards listed here; when truncated is true the period holds more than that.
  out += "],\"count\":" + std::to_string(cards.size()) + ",\"events\":" + EventsArray(events) +
         ",\"from\":" + Text(period.from) +
         ",\"to\":" + Text(period.to) + ",\"truncated\":" + (truncated ? "true" : "false") +
         ",\"well\":" + Text(well) + "}";
  return out;
}

std::string CardJson(const std::string& well, const CardDetail& card,
                     const std::vector<std::string>& well_assumed) {
  std::string out;
  // The object opened here becomes the whole document: all that follows is added as further
  // members, up to the last brace of the function.
  AppendFigures(out, card.figures);
  out += ",\"well_assumed\":" + AssumedArray(well_assumed);
  // Taken from the figures, not from the diagnosis, so a card without a diagnosis has its note as
  // well.
  out += ",\"note\":" + Text(ConditionNote(ConditionOf(card.figures).name));
  out += ",\"diagnosis\":";
  if (card.diagnosis) {
    const CardDiagnosis& d = *card.diagnosis;
    out += "{\"also_present\":[";
    for (size_t i = 0; i < d.also_present.size(); ++i) {
      // Labels for people, not the stable names; a script that compares conditions has condition
      // and runner_up for that.
      out += (i ? "," : "") + Text(ConditionNamed(d.also_present[i]).label);
    }
    out += "],\"condition\":" + Text(d.condition) +
           ",\"condition_label\":" + Text(ConditionNamed(d.condition).label) +
           ",\"confidence\":" + Number(d.confidence, kShareDecimals) + ",\"evidence\":[";
    for (size_t i = 0; i < d.evidence.size(); ++i) {
      const CardDiagnosis::Evidence& e = d.evidence[i];
      // The std::string is needed: both operands would otherwise be character pointers, which
      // cannot be added. Where Text follows the comma directly, it supplies the string.
      out += std::string(i ? "," : "") + "{\"condition\":" + Text(e.condition) +
             ",\"condition_label\":" + Text(ConditionNamed(e.condition).label) +
             ",\"name\":" + Text(e.name) + ",\"supports\":" + (e.supports ? "true" : "false") +
             ",\"threshold\":" + Number(e.threshold, 4) + ",\"unit\":" + Text(e.unit) +
             ",\"value\":" + Number(e.value, 4) + "}";
    }
    out += "],\"doubts\":[";
    for (size_t i = 0; i < d.doubts.size(); ++i) {
      const CardDiagnosis::Doubt& x = d.doubts[i];
      out += std::string(i ? "," : "") + "{\"card_value\":" + Number(x.card_value, 3) +
             ",\"name\":" + Text(x.name) + ",\"record_value\":" + Number(x.record_value, 3) +
             ",\"unit\":" + Text(x.unit) + "}";
    }
    out += "],\"incomplete_fill\":{\"fluid_pound\":" + Number(d.fluid_pound, kShareDecimals) +
           ",\"gas_interference\":" + Number(d.gas_interference, kShareDecimals) +
           ",\"score\":" + Number(d.incomplete_fill, kShareDecimals) + "}";
    // The figures are written whether or not a string was fitted, so fitted has to be read with
    // them; fields never set show as 0, not null.
    out += ",\"rod_check\":{\"assumed_stiffness_kN_per_m\":" +
           Number(d.assumed_rod_stiffness_kn_m, 3) +
           ",\"assumed_weight_kN\":" + Number(d.assumed_rod_weight_kn, 3) +
           ",\"card_weight_kN\":" + Number(d.card_rod_weight_kn, 3) +
           ",\"fitted\":" + (d.rods_fitted ? "true" : "false") +
           ",\"parted_depth_m\":" + Number(d.parted_depth_m, 1) +
           ",\"stiffness_kN_per_m\":" + Number(d.rod_stiffness_kn_m, 3) +
           ",\"weight_kN\":" + Number(d.rod_weight_kn, 3) + "}";
    // Here stale speaks of the stored call, which the library would now read otherwise; in the
    // wells document the same name speaks of the age of the field's newest card.
    out += ",\"runner_up\":" + Text(d.runner_up) +
           ",\"runner_up_confidence\":" + Number(d.runner_up_confidence, kShareDecimals) +
           ",\"runner_up_label\":" + Text(ConditionNamed(d.runner_up).label) +
           ",\"stale\":" + (d.stale ? "true" : "false") + "}";
  } else {
    out += "null";
  }
  out += ",\"loading\":";
  // Built as a json object, as there is at most one per document, and dumped with the settings of
  // Text so that bad bytes are replaced here too.
  out += card.loading ? app::LoadingJson(*card.loading).dump(-1, ' ', false,
                                                           nlohmann::json::error_handler_t::replace)
                      : std::string("null");
  out += ",\"surface\":";
  AppendPoints(out, card.surface);
  // A well without parameters has no pump card: pump is then [], while diagnosis and loading are
  // null.
  out += ",\"pump\":";
  AppendPoints(out, card.pump);
  // The brace closes the object that AppendFigures opened.
  out += ",\"well\":" + Text(well) + "}";
  return out;
}

}  // namespace tervolin::serve
