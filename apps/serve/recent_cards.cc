// ReadRecentCards as the page's figures, the statuses and the card area.
#include "serve/recent_cards.h"

#include <algorithm>
#include <cmath>

#include "serve/attention.h"

namespace tervolin::serve {
namespace {

// A recent card as the page shows it; a pump card without a condition
// leaves its card's time alone.
CardFigures FiguresOf(const RecentCard& card) {
  CardFigures c;
  c.time = card.time;
  if (card.pump_card && card.condition) {
    c.analysed = true;
    c.pump_condition = *card.condition;
    c.confidence = card.confidence;
    c.fillage = card.fillage;
    c.displacement_m3d = card.displacement_m3_per_day;
  }
  return c;
}

}  // namespace

Result<RecentCards> ReadRecentCards(Database& db, int window, const std::string& horizon,
                                    const std::vector<std::string>* wells) {
  Result<std::map<std::string, std::vector<RecentCard>>> read =
      db.ReadRecentCards(window, horizon, wells);
  if (!read.ok()) return read.status();
  RecentCards out;
  for (auto& [well, cards] : *read) {
    std::vector<CardFigures>& figures = out[well];
    figures.reserve(cards.size());
    for (const RecentCard& card : cards) figures.push_back(FiguresOf(card));
  }
  return out;
}

void ApplyRecentCards(const RecentCards& recent, FieldSummary& field) {
  for (WellSummary& well : field.wells) {
    const auto found = recent.find(well.name);
    if (found == recent.end() || !well.last) continue;
    well.recent = found->second;
    // A card without a pump card is taken as analysed as the newest (the
    // well's parameters decide both).
    for (CardFigures& r : well.recent) {
      if (r.pump_condition.empty()) r.analysed = well.last->analysed;
    }
    if (!well.recent.empty() && well.recent.back().time == well.last->time) {
      const CardFigures& r = well.recent.back();
      well.last->fillage = r.fillage;
      well.last->pump_condition = r.pump_condition;
      well.last->confidence = r.confidence;
      well.last->displacement_m3d = r.displacement_m3d;
    }
  }
}

void SummarizeWells(FieldSummary& field) {
  for (WellSummary& well : field.wells) {
    std::vector<StatusCard> cards;
    cards.reserve(well.recent.size());
    for (const CardFigures& c : well.recent) {
      cards.push_back({c.time, ConditionOf(c).name, c.confidence});
    }
    well.status = SummarizeWell(cards, field.newest, field.settings);
  }
}

std::optional<double> CardArea(const Figure& card) {
  const int n = std::clamp(card.PointCount, 0, kMaxCardPoints);
  if (n < 3) return std::nullopt;
  double twice = 0;
  for (int i = 0; i < n; ++i) {
    const CardPoint& a = card.Points[i];
    const CardPoint& b = card.Points[(i + 1) % n];
    twice += static_cast<double>(a.W) * b.F - static_cast<double>(b.W) * a.F;
  }
  return std::fabs(twice) / 2 * card.chongcheng / 100.0;
}

}  // namespace tervolin::serve
