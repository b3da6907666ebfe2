// A stored card analysed again: StartReanalysis, Reanalyse and
// FinishReanalysis, the steps the command and the fleet's workers share.
#include <utility>

#include "tervolin/card_rules.h"
#include "tervolin/exports.h"
#include "tervolin/gbk.h"
#include "tervolin/reanalysis.h"
#include "tervolin/well_check.h"

namespace tervolin {

// Takes a stored card through a fresh analysis, handing one CardReanalysis from step to step by
// its state. SetReanalysisTerminals fills the field that StartReanalysis looks addresses up in.
// WellsToRead then names the wells whose parameters Reanalyse takes, RowsToUpdate picks the rows
// to write, and FinishReanalysis records how the write went. Reanalyse and FinishReanalysis return
// at once on a card in another state, so a whole batch can go through them with its refused cards
// left as they are.
void SetReanalysisTerminals(const std::vector<WellAddressName>& wells, ReanalysisField* field) {
  field->terminals.clear();
  field->addressed_wells.clear();
  for (const WellAddressName& w : wells) {
    field->terminals.emplace(w.address, w.well);
    field->addressed_wells.insert(w.well);
  }
}

// Early returns add a warning and leave the state as CardReanalysis starts it; a card that passes
// the checks becomes kToAnalyse.
CardReanalysis StartReanalysis(const StoredFigure& stored,
                               const Result<std::optional<GTDATA>>& packet,
                               const ReanalysisField& field) {
  CardReanalysis c;
  c.label = stored.well + " " + stored.time;
  if (!packet.ok()) {
    c.warnings.push_back(c.label + ": " + packet.status().message() + "; not analysed");
    return c;
  }
  if (!*packet) {
    c.warnings.push_back(c.label + ": its packet is not in table dly; not analysed");
    return c;
  }
  // A well whose parameters cannot be would only give impossible figures.
  if (auto w = field.pump_wells.find(stored.well); w != field.pump_wells.end()) {
    // A well missing from pump_wells skips this check and is still analysed; Reanalyse then makes
    // no pump card for it.
    if (Status plausible = CheckWellPlausible(w->second); !plausible.ok()) {
      c.warnings.push_back(c.label + ": its well's parameters cannot be analysed (" +
                           plausible.message() + "); not analysed");
      return c;
    }
  }
  c.state = Reanalysed::kToAnalyse;
  c.row.packet = **packet;
  const auto named = field.terminals.find(c.row.packet.Addr);
  // A single space marks an address no terminal has.
  c.terminal_well = named != field.terminals.end() ? named->second : std::string(" ");
  // A well that came by import has no device address: its cards are its
  // own by name.
  if (c.terminal_well == " " && !field.addressed_wells.count(stored.card.ID.str())) {
    // A well that does have an address keeps the space instead, and Reanalyse then finds the names
    // differ and does not update the card.
    c.terminal_well = stored.card.ID.str();
  }
  return c;
}

// One entry for each card still to analyse, in card order, so a well with two cards is listed
// twice.
std::vector<std::string> WellsToRead(const std::vector<CardReanalysis>& cards) {
  std::vector<std::string> wells;
  for (const CardReanalysis& c : cards) {
    if (c.state == Reanalysed::kToAnalyse) wells.push_back(c.terminal_well);
  }
  return wells;
}

void Reanalyse(const StoredFigure& stored, const Result<std::map<std::string, JingParam>>& params,
               const ReanalysisField& field, bool replace_pump, CardReanalysis* card) {
  CardReanalysis& c = *card;
  if (c.state != Reanalysed::kToAnalyse) return;
  const JingParam* jing = nullptr;
  if (params.ok()) {
    // jing stays null both when the read failed and when the well has no entry; it points into
    // params, which must outlive its use.
    if (auto found = params->find(c.terminal_well); found != params->end()) jing = &found->second;
  }
  c.row.card = stored.card;
  // Cleared so that the stored card's values do not pass for results of this run.
  c.row.card.llcl = 0;
  c.row.card.cl = 0;
  PreparedCard prepared = PrepareCard(c.row.packet, c.terminal_well, jing, &c.row.card);
  // Kept now, because RQ is set back to the stored time before the row is written.
  c.analysed_time = c.row.card.RQ.str();
  // Set ahead of the checks: a return below that names no other state means not updated.
  c.state = Reanalysed::kNotUpdated;
  // The library's notice that it refused the card, in the command's words.
  if (prepared.analysis_refused && !prepared.messages.empty()) {
    prepared.messages.front() = kSurfaceRefused;
  }
  for (const std::string& box : prepared.messages) c.warnings.push_back(c.label + ": " + box);
  if (c.terminal_well != stored.card.ID.str()) {
    c.warnings.push_back(c.label + ": GT.cfg now names the card's terminal " +
                         GbkToUtf8(c.row.card.ID.str()) + "; not updated");
    return;
  }
  if (prepared.no_parameters) {
    const std::string why = params.ok() ? "its well's parameters could not be read"
                                        : params.status().message();
    c.warnings.push_back(c.label + ": " + why + "; not updated");
    return;
  }
  if (!IsAnalysed(c.row.card)) {
    c.state = Reanalysed::kStillUnanalysed;
    return;
  }
  if (auto pump_well = field.pump_wells.find(stored.well); pump_well != field.pump_wells.end()) {
    Result<PumpCardInput> input = PumpCardInputFromFigure(c.row.card, pump_well->second);
    // A failed input is carried on as the pump's status, so one branch warns of both, and
    // pump.ok() also means *input may be read.
    Result<PumpCardResult> pump =
        input.ok() ? ComputePumpCard(*input) : Result<PumpCardResult>(input.status());
    if (pump.ok()) {
      c.row.pump = PumpCardToRow(*pump, stored.well, stored.time);
      c.row.replace_pump = replace_pump;
      // Its loading row is replaced whole with the new analysis.
      const auto loading_well = field.loading_wells.find(stored.well);
      // Must come before the move of *pump below, which it still reads.
      c.row.loading = StoredCardLoading(
          *input, *pump,
          loading_well == field.loading_wells.end() ? nullptr : &loading_well->second,
          stored.well, stored.time);
      c.pump = std::move(*pump);
    } else {
      // Only a warning: the card itself still goes on to be updated.
      c.warnings.push_back(c.label + ": no pump card: " + pump.status().message());
    }
  }
  c.row.card.RQ = stored.card.RQ;  // the row as it is keyed
  // Its rows' values made here, on the caller's worker, not by the
  // updating thread.
  CardWriter::Encode(&c.row);
  c.state = Reanalysed::kToUpdate;
}

// The pointers lead into cards, which must not be resized or destroyed while they are in use.
std::vector<const CardToWrite*> RowsToUpdate(const std::vector<CardReanalysis>& cards) {
  std::vector<const CardToWrite*> rows;
  for (const CardReanalysis& c : cards) {
    if (c.state == Reanalysed::kToUpdate) rows.push_back(&c.row);
  }
  return rows;
}

void FinishReanalysis(const Status& updated, CardReanalysis* card) {
  if (card->state != Reanalysed::kToUpdate) return;
  if (updated.ok()) {
    card->state = Reanalysed::kUpdated;
  } else {
    card->warnings.push_back(card->label + ": " + updated.message());
    card->state = Reanalysed::kUpdateFailed;
  }
}

}  // namespace tervolin
