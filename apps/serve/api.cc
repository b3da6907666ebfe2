// The JSON documents, written as text: every text goes through
// nlohmann-json's encoder, numbers through Number. Building a json object
// per card cost more than reading the cards.
#include "serve/api.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "serve/attention.h"

namespace tervolin::serve {
namespace {

// A JSON string of text. Texts from the database may hold bytes that are
// not UTF-8 (a GBK text that did not convert): they are replaced rather
// than refused.
std::string Text(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A JSON number with at most `decimals` places, trailing zeros dropped
// (the figures come from single-precision fields: 28.69 reads as 28.69,
// not as its double widening); null when not finite.
std::string Number(double value, int decimals) {
  if (!std::isfinite(value)) return "null";
  char text[64];
  int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  if (n <= 0 || n >= static_cast<int>(sizeof text)) return "null";
  while (n > 1 && text[n - 1] == '0') --n;
  if (text[n - 1] == '.') --n;
  std::string out(text, static_cast<size_t>(n));
  return out == "-0" ? "0" : out;
}

void AppendFigures(std::string& out, const CardFigures& c) {
  out += "{\"analysed\":";
  out += c.analysed ? "true" : "false";
  const Condition condition = ConditionOf(c);
  out += ",\"condition\":" + Text(condition.name);
  out += ",\"efficiency\":" + (c.analysed ? Number(c.efficiency, 4) : std::string("null"));
  out += ",\"fillage\":" + (c.fillage ? Number(*c.fillage, 4) : std::string("null"));
  out += ",\"max_load_kn\":" + Number(c.max_load_kn, 3);
  out += ",\"min_load_kn\":" + Number(c.min_load_kn, 3);
  out += ",\"production_m3d\":" + Number(c.production_m3d, 3);
  out += ",\"rate_spm\":" + Number(c.rate_spm, 3);
  out += ",\"severity\":" + std::to_string(condition.severity);
  out += ",\"stroke_m\":" + Number(c.stroke_m, 3);
  out += ",\"theoretical_m3d\":" + Number(c.theoretical_m3d, 3);
  out += ",\"time\":" + Text(c.time);
}

}  // namespace

std::string WellsJson(const FieldSummary& field) {
  std::string out = "{\"count\":" + std::to_string(field.wells.size()) +
                    ",\"newest\":" + Text(field.newest) + ",\"wells\":[";
  bool first = true;
  for (const WellSummary& w : field.wells) {
    const Condition condition = ConditionOf(w);
    out += first ? "" : ",";
    first = false;
    out += "{\"address\":" + Text(w.address) + ",\"cards_24h\":" + std::to_string(w.cards_24h) +
           ",\"condition\":" + Text(condition.name) + ",\"last\":";
    if (w.last) {
      AppendFigures(out, *w.last);
      out += "}";
    } else {
      out += "null";
    }
    out +=
        ",\"name\":" + Text(w.name) + ",\"severity\":" + std::to_string(condition.severity) + "}";
  }
  return out + "]}";
}

std::string CardsJson(const std::string& well, const Period& period,
                      const std::vector<CardFigures>& cards, bool truncated) {
  std::string out = "{\"cards\":[";
  out.reserve(cards.size() * 200 + 200);
  for (size_t i = 0; i < cards.size(); ++i) {
    if (i > 0) out += ",";
    AppendFigures(out, cards[i]);
    out += "}";
  }
  out += "],\"count\":" + std::to_string(cards.size()) + ",\"from\":" + Text(period.from) +
         ",\"to\":" + Text(period.to) + ",\"truncated\":" + (truncated ? "true" : "false") +
         ",\"well\":" + Text(well) + "}";
  return out;
}

std::string CardJson(const std::string& well, const CardDetail& card) {
  std::string out;
  AppendFigures(out, card.figures);
  out += ",\"surface\":[";
  for (size_t i = 0; i < card.surface.size(); ++i) {
    if (i > 0) out += ",";
    out += '[';
    out += Number(card.surface[i].position_m, 4);
    out += ',';
    out += Number(card.surface[i].load_kn, 3);
    out += ']';
  }
  out += "],\"well\":" + Text(well) + "}";
  return out;
}

}  // namespace tervolin::serve
