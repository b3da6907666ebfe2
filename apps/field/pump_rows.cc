// ReadPumpFigures and PumpCardOfCard.
#include "field/pump_rows.h"

#include "field/folder_settings.h"

namespace tervolin::app {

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
  Result<PumpCardResult> pump = Status::NotFound("no PumpCard row");
  if (stored) pump = PumpCardFromRow(*stored);
  if (!pump.ok()) pump = ComputePumpCard(*input);
  if (!pump.ok()) return Status::InvalidArgument("no pump card: " + pump.status().message());
  return CardPumpCard{std::move(*input), std::move(*pump)};
}

std::optional<PumpCardRow> ReadStoredPumpCard(Database& db, const std::string& well,
                                              const std::string& time) {
  CardFilter one{well, time, time};
  one.points = false;
  one.pump_cards = true;
  Result<std::vector<StoredFigure>> cards = db.ReadCards(one);
  if (!cards.ok() || cards->empty()) return std::nullopt;
  return std::move(cards->front().pump_card);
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
    out[card.well + '\n' + card.time] = {card.pump_card->fillage, card.pump_card->condition};
  }
  return out;
}

}  // namespace tervolin::app
