// The JSON documents.
#include "api.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "attention.h"

namespace tervolin::serve {
namespace {

using nlohmann::json;

// Figures come from single-precision fields: rounded, so 28.69 reads as
// 28.69 and not as its double widening.
double R(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

json FiguresJson(const CardFigures& c) {
  json j = {{"time", c.time},
            {"stroke_m", R(c.stroke_m, 3)},
            {"rate_spm", R(c.rate_spm, 3)},
            {"max_load_kn", R(c.max_load_kn, 3)},
            {"min_load_kn", R(c.min_load_kn, 3)},
            {"theoretical_m3d", R(c.theoretical_m3d, 3)},
            {"production_m3d", R(c.production_m3d, 3)},
            {"analysed", c.analysed}};
  j["efficiency"] = c.analysed ? json(R(c.efficiency, 4)) : json(nullptr);
  return j;
}

// Texts from the database may hold bytes that are not UTF-8 (a GBK text
// that did not convert): they are replaced rather than refused.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

std::string WellsJson(const FieldSummary& field) {
  json wells = json::array();
  for (const WellSummary& w : field.wells) {
    const Condition condition = ConditionOf(w);
    json j = {{"name", w.name},
              {"address", w.address},
              {"condition", condition.name},
              {"severity", condition.severity},
              {"cards_24h", w.cards_24h}};
    j["last"] = w.last ? FiguresJson(*w.last) : json(nullptr);
    wells.push_back(std::move(j));
  }
  return Dump({{"newest", field.newest}, {"count", field.wells.size()}, {"wells", wells}});
}

std::string CardsJson(const std::string& well, const Period& period,
                      const std::vector<CardFigures>& cards, bool truncated) {
  json list = json::array();
  for (const CardFigures& c : cards) list.push_back(FiguresJson(c));
  return Dump({{"well", well},
               {"from", period.from},
               {"to", period.to},
               {"count", cards.size()},
               {"truncated", truncated},
               {"cards", list}});
}

std::string CardJson(const std::string& well, const CardDetail& card) {
  json j = FiguresJson(card.figures);
  j["well"] = well;
  json surface = json::array();
  for (const CardPoint2& p : card.surface) surface.push_back({R(p.position_m, 4), R(p.load_kn, 3)});
  j["surface"] = std::move(surface);
  return Dump(j);
}

}  // namespace tervolin::serve
