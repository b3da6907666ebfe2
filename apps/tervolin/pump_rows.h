// The pump-card figures stored beside the cards (table PumpCard), for the
// commands that read cards back.
#ifndef TERVOLIN_APPS_TERVOLIN_PUMP_ROWS_H_
#define TERVOLIN_APPS_TERVOLIN_PUMP_ROWS_H_

#include <map>
#include <string>

#include "statements.h"

namespace tervolin::app {

struct PumpFigures {
  double fillage = 0;
  std::string condition;
};

// By well + '\n' + padded time, for the cards the filter selects. Empty
// when the folder's database cannot be read (the cards are shown without).
std::map<std::string, PumpFigures> ReadPumpFigures(const CardFilter& filter);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_TERVOLIN_PUMP_ROWS_H_
