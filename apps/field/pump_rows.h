// The pump cards stored beside the cards (table PumpCard), for the
// commands and the viewer that read cards back.
#ifndef TERVOLIN_APPS_FIELD_PUMP_ROWS_H_
#define TERVOLIN_APPS_FIELD_PUMP_ROWS_H_

#include <map>
#include <optional>
#include <string>

#include "field/card_filter.h"
#include "tervolin/database.h"
#include "tervolin/pump_card.h"
#include "tervolin/records.h"

namespace tervolin::app {

struct PumpFigures {
  double fillage = 0;
  std::string condition;
  double confidence = 0;
  double gross_stroke_m = 0, net_stroke_m = 0;
  double fluid_load_kn = 0;
  double displacement_m3_per_day = 0;
};

// The figures of a pump card as a PumpCard row holds them.
PumpFigures FiguresOf(const PumpCardResult& pump);
// The figures of a PumpCard row as it was read.
PumpFigures FiguresOf(const PumpCardRow& row);

// By well + '\n' + padded time, for the cards the filter selects. Empty
// when the folder's database cannot be read (the cards are shown without).
std::map<std::string, PumpFigures> ReadPumpFigures(const CardFilter& filter);

// The PumpCard row of one card (a padded time); none when the table holds
// none or cannot be read.
std::optional<PumpCardRow> ReadStoredPumpCard(Database& db, const std::string& well,
                                              const std::string& time);

// A stored card's surface card and its pump card, for DrawPumpCardPlot.
struct CardPumpCard {
  PumpCardInput input;
  PumpCardResult pump;
};

// The pump card ingest stored in PumpCard for the card (stored, computed
// from the card as decoded, before its positions were rounded to
// millimetres for the table), else computed anew; the surface card from
// the well's parameters in JingCS. kNotFound when the well has none.
Result<CardPumpCard> PumpCardOfCard(Database& db, const Figure& card, const std::string& well,
                                    const std::optional<PumpCardRow>& stored);

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_FIELD_PUMP_ROWS_H_
