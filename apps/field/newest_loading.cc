// NewestCardLoading: one card read, its pump card and its loading.
#include "field/newest_loading.h"

#include "field/loading_fields.h"
#include "field/well_loading.h"
#include "tervolin/pump_card.h"

namespace tervolin::app {

// Reads the well's JingCS parameters and its one newest card, computes the pump card from them,
// then the loading from the card, the pump card and the well's loading data. Each stage needs the
// result of the one before, and a failing stage ends the call with its own status. The exception
// is a loading that fails while unit data is present, which is tried once more without the unit.
Result<NewestLoading> NewestCardLoading(Database& db, const std::string& well) {
  Result<std::map<std::string, JingParam>> params = db.ReadWellParameters();
  if (!params.ok()) return params.status();
  const auto found = params->find(well);
  if (found == params->end()) return Status::NotFound("well " + well + " has no parameters");
  CardFilter newest;
  newest.well = well;
  newest.newest_first = true;
  newest.limit = 1;
  Result<std::vector<StoredFigure>> cards = db.ReadCards(newest);
  if (!cards.ok()) return cards.status();
  if (cards->empty()) return Status::NotFound("well " + well + " has no cards");
  Result<PumpCardInput> input = PumpCardInputFromFigure(cards->front().card, found->second);
  if (!input.ok()) return input.status();
  Result<PumpCardResult> pump = ComputePumpCard(*input);
  if (!pump.ok()) return pump.status();
  LoadingWell data;
  // A row that cannot be read is no error: data keeps its defaults. A row that reads but does not
  // parse fails the call.
  if (Result<LoadingWellText> text = ReadWellLoading(db, well); text.ok()) {
    Result<LoadingWell> w = LoadingWellFromText(*text);
    if (!w.ok()) return w.status();
    data = *w;
  }
  // Set after the row is parsed, since data = *w would overwrite both fields.
  data.tubing_pressure_pa = input->wellhead_pressure_pa;  // the well record's
  data.times_measured = false;  // the decoder's times, not the controller's
  Result<Loading> loading = ComputeLoading(*input, *pump, data);
  if (!loading.ok() && data.unit) {
    // The unit's data does not serve: the rest stands, and says why.
    const std::string why = loading.status().message();
    data.unit.reset();
    loading = ComputeLoading(*input, *pump, data);
    if (loading.ok()) loading->torque_note = "no gearbox torque: " + why;
  }
  if (!loading.ok()) return loading.status();
  return NewestLoading{cards->front().time, std::move(*loading)};
}

}  // namespace tervolin::app
