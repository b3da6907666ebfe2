// The figures of table PumpCard the viewer shows beside each card, read on
// a connection of its own (Setting.ini's pDb), with bound values only.
#ifndef TERVOLIN_APPS_SERVE_PUMP_FIGURES_H_
#define TERVOLIN_APPS_SERVE_PUMP_FIGURES_H_

#include <map>
#include <optional>
#include <string>

#include "serve/field_reader.h"
#include "tervolin/database.h"

namespace tervolin::serve {

struct PumpFigures {
  double fillage = 0;  // 0..1
  std::string condition;
  double confidence = 0;  // 0..1
  double displacement_m3d = 0;
  double fluid_load_kn = 0;
  double gross_stroke_m = 0;
  double net_stroke_m = 0;
};

// By well + '\n' + padded time, for the cards of one well (or every well
// when well is empty) with from <= time <= to. Empty when the database
// cannot be read: the cards are shown without.
std::map<std::string, PumpFigures> ReadPumpFigures(Database* db, const std::string& well,
                                                   const std::string& from, const std::string& to);

// Sets the card's pump figures from the map ReadPumpFigures gave, when
// it has the card.
void AddPumpFigures(const std::map<std::string, PumpFigures>& pump, const std::string& well,
                    CardFigures& card);

}  // namespace tervolin::serve

#endif  // TERVOLIN_APPS_SERVE_PUMP_FIGURES_H_
