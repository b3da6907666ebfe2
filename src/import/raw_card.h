// One card's numbers as a file holds them, made into an ImportedCard: in
// SI units, plausible, one stroke, in time order from its lowest point,
// at equal time steps.
#ifndef TERVOLIN_IMPORT_RAW_CARD_H_
#define TERVOLIN_IMPORT_RAW_CARD_H_

#include <optional>
#include <string>
#include <vector>

#include "tervolin/card_import.h"

namespace tervolin::import {

struct RawCard {
  std::string where, well, time;  // time as the file writes it
  std::vector<double> position;   // file units, file order
  std::vector<double> load;
  std::vector<double> time_s;     // empty, or one per point
  std::optional<double> stroke;   // the file's stroke, in stroke_unit
  double spm = 0;                 // 0: not known
};

struct CardUnits {
  PositionUnit position = PositionUnit::kMetre;
  PositionUnit stroke = PositionUnit::kMetre;
  LoadUnit load = LoadUnit::kKilonewton;
  std::string position_option, load_option;  // for the suggestions
};

// The card, or why it cannot be taken.
Result<ImportedCard> MakeCard(const RawCard& raw, const CardUnits& units);

}  // namespace tervolin::import

#endif  // TERVOLIN_IMPORT_RAW_CARD_H_
