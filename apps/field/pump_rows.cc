// ReadPumpFigures and PumpCardOfCard.
#include "field/pump_rows.h"

#include "field/folder_settings.h"

namespace tervolin::app {

// Reads stored pump cards from the database and reduces them to plain figures. PumpCardOfCard
// builds the surface input from the card and the well's parameters, then pairs it with the stored
// row's result or a computed one. ReadStoredPumpCard fetches one such row, and ReadPumpFigures
// reads those of a whole filter through a database it opens itself. These two readers turn a
// failure into an empty answer, while PumpCardOfCard returns a status.
Result<CardPumpCard> PumpCardOfCard(Database& db, const Figure& card, const std::string& well,
                                    const std::optional<PumpCardRow>& stored) {
  Result<std::map<std::string, JingParam>> params = db.ReadWellParameters();
  if (!params.ok()) return params.status();
  auto found = params->find(well);
  if (found == params->end()) {
    return Status::NotFound("well " + well + " has no parameters in JingCS for its pump card");
  }
  Result<PumpCardInput> input = PumpCardInputFromFigure(card, found->second);
  if (!input.ok()) return Status::InvalidArgument("no pump card: " + input.status().message());
  // Starts as a failure so that a missing row and a row PumpCardFromRow refuses both lead to
  // ComputePumpCard below.
  Result<PumpCardResult> pump = Status::NotFound("no PumpCard row");
  if (stored) pump = PumpCardFromRow(*stored);
  if (!pump.ok()) pump = ComputePumpCard(*input);
  if (!pump.ok()) return Status::InvalidArgument("no pump card: " + pump.status().message());
  return CardPumpCard{std::move(*input), std::move(*pump)};
}

std::optional<PumpCardRow> ReadStoredPumpCard(Database& db, const std::string& well,
                                              const std::string& time) {
  // The same time at both ends narrows the range to one moment; the points are left out because
  // only the pump card is returned.
  CardFilter one{well, time, time};
  one.points = false;
  one.pump_cards = true;
  Result<std::vector<StoredFigure>> cards = db.ReadCards(one);
  if (!cards.ok() || cards->empty()) return std::nullopt;
  return std::move(cards->front().pump_card);
}

PumpFigures FiguresOf(const PumpCardResult& pump) {
  PumpFigures f;
  f.fillage = pump.fillage;
  f.condition = std::string(PumpConditionName(pump.condition));
  f.confidence = pump.confidence;
  f.gross_stroke_m = pump.gross_stroke_m;
  f.net_stroke_m = pump.net_stroke_m;
  // The result holds newtons and the figures kilonewtons: 12500 N becomes 12.5.
  f.fluid_load_kn = pump.fluid_load_n / 1000;
  f.displacement_m3_per_day = pump.displacement_m3_per_day;
  return f;
}

PumpFigures FiguresOf(const PumpCardRow& row) {
  PumpFigures f;
  f.fillage = row.fillage;
  f.condition = row.condition;
  f.confidence = row.confidence;
  f.gross_stroke_m = row.gross_stroke_m;
  f.net_stroke_m = row.net_stroke_m;
  f.fluid_load_kn = row.fluid_load_kn;
  f.displacement_m3_per_day = row.displacement_m3_per_day;
  return f;
}

std::map<std::string, PumpFigures> ReadPumpFigures(const CardFilter& filter) {
  std::map<std::string, PumpFigures> out;
  Result<std::unique_ptr<Database>> db = OpenFolderDatabase();
  if (!db.ok()) return out;
  CardFilter pumps = filter;
  pumps.points = false;
  pumps.pump_cards = true;
  Result<std::vector<StoredFigure>> cards = (*db)->ReadCards(pumps);
  if (!cards.ok()) return out;
  for (const StoredFigure& card : *cards) {
    if (!card.pump_card) continue;
    // The key must match what callers look up, well first; a second card with the same well and
    // time replaces the first.
    out[card.well + '\n' + card.time] = FiguresOf(*card.pump_card);
  }
  return out;
}

}  // namespace tervolin::app
