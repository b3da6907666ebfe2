// One line per card in the forms the commands print: an aligned table, CSV
// or JSON; the same fields for ingest, export and reanalyze, under the
// names and in the units of field/vocabulary.h.
#ifndef TERVOLIN_APPS_CLI_CARD_OUTPUT_H_
#define TERVOLIN_APPS_CLI_CARD_OUTPUT_H_

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "field/production.h"
#include "field/pump_rows.h"
#include "tervolin/database.h"
#include "tervolin/reanalysis.h"
#include "tervolin/records.h"

namespace tervolin::app {

// What the command says of a card whose surface analysis gives no
// production: the library's words (tervolin/reanalysis.h).
using tervolin::kSurfaceRefused;

// A point of a card, in the units the command tells it in.
struct LinePoint {
  double position_m = 0;
  double load_kn = 0;
};

struct CardLine {
  std::string well;  // UTF-8
  std::string time;  // "2026-12-01 08:00:00"
  float stroke = 0, rate = 0, theoretical = 0, production = 0, efficiency = 0;
  double max_load_kn = 0, min_load_kn = 0;
  std::optional<PumpFigures> pump;  // from the pump card, when there is one
  std::string result;               // stored, already stored, refused, failed, ...
  std::vector<LinePoint> points;
  bool with_points = false;
  // The JingCS columns of its well that were assumed, not given (the
  // figures rest on them); empty: every value given.
  std::vector<std::string> assumed;
};

// The card's figures from a card the library completed (its record's
// GBK texts, hundredths of a kN and positions as shares of the stroke
// become UTF-8, kN and metres here).
CardLine LineOfCard(const Figure& card);
// The same of a stored card, its well and time as stored.
CardLine LineOfCard(const StoredFigure& card);

// The production the card stands for (field/production.h): the table
// shows it (marked "p" when it is the pump card's), machine output gives
// it beside the surface analysis's as likely_production_m3_per_day.
LikelyProduction LikelyProductionOf(const CardLine& line);

// The card's figures as the JSON object of machine output (without its
// points or result).
nlohmann::json CardJson(const CardLine& line);

class CardPrinter {
 public:
  // well_width: the widest well name of the table form. The result column
  // is there when the first line has a result (ingest, reanalyze), not for
  // export, where every card is stored. With points, CSV has one row per
  // point (well, time, point, position_m, load_kN) instead of the figures.
  CardPrinter(std::ostream& out, OutputFormat format, size_t well_width);
  void Print(const CardLine& line);
  // Ends the output; the JSON form puts summary (an object) beside the cards.
  void Finish(const nlohmann::json& summary);

 private:
  std::ostream& out_;
  OutputFormat format_;
  size_t well_width_;
  bool header_done_ = false;
  bool with_result_ = false;
  nlohmann::json cards_ = nlohmann::json::array();
};

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_CARD_OUTPUT_H_
